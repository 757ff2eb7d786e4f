# Room server, wire and connection suites: netlink_tests (client side) beside server_tests, and
# room_tests, a private build of only tests/server/room for working on the room server alone.
file(GLOB netlink_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/netlink/*_test.cpp)
if(netlink_test_sources)
  zirh_test_executable(netlink_tests ${netlink_test_sources})
  target_include_directories(netlink_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(netlink_tests PRIVATE zirh_netlink zirh_room GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(netlink_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "net")
endif()

file(GLOB room_test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/server/room/*_test.cpp)
if(room_test_sources)
  add_executable(room_tests EXCLUDE_FROM_ALL ${room_test_sources})
  target_include_directories(room_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(room_tests PRIVATE zirh_room GTest::gtest GTest::gmock GTest::gtest_main)
endif()
