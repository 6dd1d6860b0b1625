# Import pipeline: one picture, batches of files and folders, conversion,
# previews and the import commands.
add_library(zelvo_cmd_imports STATIC
  ${CMAKE_CURRENT_LIST_DIR}/content_hash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_batch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_result.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_title.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pending_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/previews.cpp
  ${CMAKE_CURRENT_LIST_DIR}/read_image_file.cpp
)
target_include_directories(zelvo_cmd_imports PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zelvo_cmd_imports PUBLIC zelvo_core zelvo_store zelvo_media zelvo_cmd_saves PkgConfig::UUID
                      PkgConfig::GLIB)
zelvo_area_library(zelvo_cmd_imports)
zelvo_register_commands(register_import_commands)
