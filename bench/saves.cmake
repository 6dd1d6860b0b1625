# Saves: list_items against a plain sqlite3 -json dump of the same rows.
add_executable(saves_list_items_bench ${CMAKE_CURRENT_LIST_DIR}/saves_list_items.cpp)
target_link_libraries(saves_list_items_bench PRIVATE zelvo_cmd_saves)
