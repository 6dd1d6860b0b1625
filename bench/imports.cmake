# Import pipeline: a whole batch as import_paths runs it (for bench/import_folder.sh).
add_executable(import_folder ${CMAKE_CURRENT_LIST_DIR}/import_folder.cpp)
target_link_libraries(import_folder PRIVATE zelvo_cmd_imports)
