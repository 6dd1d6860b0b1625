# Library store: opening a large library, serving thumbnails, palette refresh.
find_package(benchmark REQUIRED)
add_executable(store_bench ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp)
target_link_libraries(store_bench PRIVATE zelvo_store benchmark::benchmark)
