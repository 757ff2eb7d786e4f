# physics_bench: 500 tanks driven through World::Frame beside raw Box2D stepping the same bodies.
file(GLOB physics_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/physics/*.cpp)
add_executable(physics_bench ${physics_bench_sources})
target_include_directories(physics_bench PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(physics_bench PRIVATE zirh_scene zirh_physics box2d::box2d CLI11::CLI11)
