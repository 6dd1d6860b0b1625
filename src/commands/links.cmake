# Links, clipboard and drags: link previews, import from a link with its
# progress events, paste and the clipboard link, the drag source and the
# import of dragged picture bytes.
add_library(zelvo_cmd_links STATIC
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_import.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drag_import.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_url.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_preview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_title.cpp
  ${CMAKE_CURRENT_LIST_DIR}/links_register.cpp
)
target_include_directories(zelvo_cmd_links PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zelvo_cmd_links PUBLIC zelvo_core zelvo_store zelvo_media zelvo_web zelvo_drag zelvo_cmd_imports
                      PkgConfig::GLIB)
zelvo_area_library(zelvo_cmd_links)
zelvo_register_commands(register_link_commands)
