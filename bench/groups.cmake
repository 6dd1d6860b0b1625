# Collections and boards: list_collections and list_boards over a large library.
find_package(benchmark REQUIRED)
add_executable(groups_bench ${CMAKE_CURRENT_LIST_DIR}/groups_bench.cpp)
target_link_libraries(groups_bench PRIVATE zelvo_cmd_groups zelvo_store benchmark::benchmark)
