# Saves: list_items against a plain sqlite3 -json dump of the same rows.
add_executable(saves_list_items_bench ${CMAKE_CURRENT_LIST_DIR}/saves_list_items.cpp)
target_link_libraries(saves_list_items_bench PRIVATE zelvo_cmd_saves)
# Saves: trash, restore and delete forever of a whole library against sqlite3's one statement.
add_executable(saves_trash_bench ${CMAKE_CURRENT_LIST_DIR}/saves_trash.cpp)
target_link_libraries(saves_trash_bench PRIVATE zelvo_cmd_saves)
