# Mistakes in remote calls are compile errors: each case builds a target left out of the normal
# build and passes only when the compiler refuses it with the check's own message. The same file
# without a mistake is part of the normal build, so a refusal is never a broken include.
set(zirh_rpc_mistakes ${CMAKE_CURRENT_SOURCE_DIR}/compile_fail/rpc_call_mistakes.cpp)
add_library(rpc_call_correct OBJECT ${zirh_rpc_mistakes})
target_include_directories(rpc_call_correct PRIVATE ${PROJECT_SOURCE_DIR}/src)

foreach(mistake "WRONG_TYPE|an argument does not convert to the handler's parameter type"
                "TOO_MANY|the number of arguments differs from the handler's number of parameters"
                "TOO_FEW|the number of arguments differs from the handler's number of parameters")
  string(REPLACE "|" ";" parts "${mistake}")
  list(GET parts 0 name)
  list(GET parts 1 message)
  string(TOLOWER "rpc_call_${name}" target)
  # Only include paths, no linked targets: building it at test time then builds nothing else.
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${zirh_rpc_mistakes})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PRIVATE ZIRH_MISTAKE_${name})
  add_test(NAME compile_fail.${target} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
  set_tests_properties(compile_fail.${target} PROPERTIES PASS_REGULAR_EXPRESSION "${message}" LABELS compile)
endforeach()
