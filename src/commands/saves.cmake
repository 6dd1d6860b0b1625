# Saves, tags, viewer and export: the item record, the listing query, details,
# counts, tags, trash, export, copy, open and reveal.
add_library(zelvo_cmd_saves STATIC
  ${CMAKE_CURRENT_LIST_DIR}/item_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/items_register.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_clipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_open.cpp
)
target_include_directories(zelvo_cmd_saves PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zelvo_cmd_saves PUBLIC zelvo_core zelvo_store)
if(TARGET zelvo_media)
  # copy_image decodes originals; without the decoder the command is absent.
  target_link_libraries(zelvo_cmd_saves PUBLIC zelvo_media)
  target_compile_definitions(zelvo_cmd_saves PRIVATE ZELVO_HAVE_MEDIA)
endif()
zelvo_area_library(zelvo_cmd_saves)
zelvo_register_commands(register_saves_commands)
