# Saves, tags, viewer and export: the item record, the listing query, details,
# counts, tags, trash, export, copy, open and reveal.
add_library(zelvo_cmd_saves STATIC
  ${CMAKE_CURRENT_LIST_DIR}/item_record.cpp
  ${CMAKE_CURRENT_LIST_DIR}/item_record_text.cpp
)
target_include_directories(zelvo_cmd_saves PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zelvo_cmd_saves PUBLIC zelvo_core zelvo_store)
zelvo_area_library(zelvo_cmd_saves)
