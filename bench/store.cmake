# Library store: opening a large library, serving thumbnails, palette refresh.
find_package(benchmark REQUIRED)
add_executable(store_bench ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp)
target_link_libraries(store_bench PRIVATE zelvo_store benchmark::benchmark)
# The picture server's TIFF renderings under many requests at once (peak memory, newest answer).
add_executable(store_tiff_renders_bench ${CMAKE_CURRENT_LIST_DIR}/store_tiff_renders.cpp)
target_link_libraries(store_tiff_renders_bench PRIVATE zelvo_store PkgConfig::VIPS)
