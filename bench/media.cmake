# Media benchmarks: the import thumbnail as a command (for bench/media_thumbnail.sh)
# and the palette with Google Benchmark.
add_executable(media_thumbnail ${CMAKE_CURRENT_LIST_DIR}/media_thumbnail.cpp)
target_link_libraries(media_thumbnail PRIVATE zelvo_media)

find_package(benchmark REQUIRED)
add_executable(media_palette_bench ${CMAKE_CURRENT_LIST_DIR}/media_palette_bench.cpp)
target_link_libraries(media_palette_bench PRIVATE zelvo_media benchmark::benchmark)
