# Tags: list_tags over synthetic libraries, whole and in parts.
add_executable(saves_list_tags_bench ${CMAKE_CURRENT_LIST_DIR}/saves_list_tags.cpp)
target_link_libraries(saves_list_tags_bench PRIVATE zelvo_cmd_saves)
