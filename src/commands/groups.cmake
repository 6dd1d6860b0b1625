# Collections, boards and their summaries, board items and documents, review
# marks and view counts; also the window icon command.
add_library(zelvo_cmd_groups STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app_icon_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_doc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boards_write_order.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/group_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/group_summaries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/group_summaries_rows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/review.cpp
)
target_include_directories(zelvo_cmd_groups PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zelvo_cmd_groups PUBLIC zelvo_core zelvo_store zelvo_cmd_saves)
zelvo_area_library(zelvo_cmd_groups)
zelvo_register_commands(register_group_commands)
zelvo_register_commands(register_app_icon_commands)
