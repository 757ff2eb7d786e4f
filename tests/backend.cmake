# Backend test wiring: a throwaway PostgreSQL cluster as a ctest fixture for the tests that need
# it, the zirh-server binary for the durability test, the keyring-backed credential store test,
# and the soaks run on their own.
set(zirh_pg_state ${CMAKE_BINARY_DIR}/pg-test-cluster)
add_test(NAME backend_pg_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-test-cluster start ${zirh_pg_state})
set_tests_properties(backend_pg_start PROPERTIES FIXTURES_SETUP backend_pg LABELS server)
add_test(NAME backend_pg_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/pg-test-cluster stop ${zirh_pg_state})
set_tests_properties(backend_pg_stop PROPERTIES FIXTURES_CLEANUP backend_pg LABELS server)

if(TARGET server_tests)
  add_dependencies(server_tests zirh-server)
  # The tests are discovered at ctest time; this file runs after the discovery's and gives every
  # test that needs PostgreSQL (or the real server) the fixture and the file holding the URL.
  set(zirh_backend_props ${CMAKE_CURRENT_BINARY_DIR}/server_tests_backend_props.cmake)
  file(WRITE ${zirh_backend_props} "
foreach(t \${server_tests_TESTS})
  if(t MATCHES \"Postgres|Durability\")
    set_tests_properties(\${t} PROPERTIES FIXTURES_REQUIRED backend_pg
      ENVIRONMENT \"ZIRH_CONTENT=${PROJECT_SOURCE_DIR}/content;ZIRH_PG_URL_FILE=${zirh_pg_state}/url\")
  endif()
  # A soak measures latencies: it runs alone, so other suites do not load the machine under it.
  if(t MATCHES \"Soak\")
    set_tests_properties(\${t} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${zirh_backend_props})
endif()

if(TARGET cloud_tests)
  add_test(NAME credential_store_keyring
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-keyring $<TARGET_FILE:cloud_tests> --gtest_filter=CredentialStoreTest.*)
  set_tests_properties(credential_store_keyring PROPERTIES LABELS cloud TIMEOUT 120)
endif()

if(TARGET game_tests)
  add_test(NAME remembered_sign_in_keyring
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-keyring $<TARGET_FILE:game_tests> --gtest_filter=AccountSignInTest.RememberMe*)
  set_tests_properties(remembered_sign_in_keyring PROPERTIES LABELS game TIMEOUT 120)
endif()
