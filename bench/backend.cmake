# Backend benchmark: HTTP adds beside bare SQLite UPDATEs, and the ordered query beside the sqlite3 shell.
add_executable(backend_bench ${CMAKE_CURRENT_SOURCE_DIR}/backend/backend_bench.cpp)
target_link_libraries(backend_bench PRIVATE zirh_backend CLI11::CLI11)
target_compile_definitions(backend_bench PRIVATE ZIRH_SERVER_PATH="$<TARGET_FILE:zirh-server>")
add_dependencies(backend_bench zirh-server)
