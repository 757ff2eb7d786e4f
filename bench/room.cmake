# room_bench: the room server beside a bare ENet relay (rate, p99 latency) and its clients per process.
file(GLOB room_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/room/*.cpp)
add_executable(room_bench ${room_bench_sources})
target_include_directories(room_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/room)
target_link_libraries(room_bench PRIVATE zirh_room zirh_wire PkgConfig::ENET CLI11::CLI11)
