# presentation_bench: a frame of 1000 sprites and 200 texts, and of the War map with 16 tanks,
# beside an empty frame (clear and present), headless, and the peak memory of a client showing the
# Demo scene.
file(GLOB presentation_bench_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/presentation/*.cpp)
add_executable(presentation_bench ${presentation_bench_sources})
target_link_libraries(presentation_bench PRIVATE ${ZIRH_PLATFORM_LIBS} zirh_game CLI11::CLI11)
target_compile_definitions(presentation_bench PRIVATE ZIRH_DEFAULT_CONTENT="${PROJECT_SOURCE_DIR}/content")
