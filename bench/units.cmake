# units_bench: a real map with N enemy tanks, N doubling, in ms per frame and the ratio of each step.
file(GLOB units_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/units/*.cpp)
add_executable(units_bench ${units_bench_sources})
target_link_libraries(units_bench PRIVATE ${ZIRH_COMPONENT_LIBS} CLI11::CLI11)
target_compile_definitions(units_bench PRIVATE ZIRH_DEFAULT_CONTENT="${PROJECT_SOURCE_DIR}/content")
