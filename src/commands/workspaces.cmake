# Workspace commands: the libraries the user keeps and switches between.
add_library(zelvo_cmd_workspaces STATIC
  ${CMAKE_CURRENT_LIST_DIR}/workspaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workspaces_trash.cpp
)
target_include_directories(zelvo_cmd_workspaces PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zelvo_cmd_workspaces PUBLIC zelvo_core zelvo_store PkgConfig::UUID)
zelvo_register_commands(register_workspace_commands)
zelvo_area_library(zelvo_cmd_workspaces)
