# The web-view shell: GtkApplication, the main window, the page's scheme and
# bridge, events to the page and the program's custom URI schemes.
set(_shell_dir ${CMAKE_CURRENT_LIST_DIR})
# The injected page script becomes a C string at configure time.
file(READ ${_shell_dir}/bridge_script.js _bridge_js)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/bridge_script.cpp
  CONTENT "// Generated from src/platform/linux/bridge_script.js\nextern \"C\" const char zelvo_bridge_script[] = R\"zelvojs(\${_bridge_js})zelvojs\";\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_shell_dir}/bridge_script.js)
target_sources(zelvo_platform PRIVATE
  ${_shell_dir}/answer_store.cpp
  ${_shell_dir}/bridge.cpp
  ${_shell_dir}/handler_scheme.cpp
  ${_shell_dir}/main_window.cpp
  ${_shell_dir}/page_events.cpp
  ${_shell_dir}/page_scheme.cpp
  ${_shell_dir}/push_scripts.cpp
  ${_shell_dir}/shell_gtk.cpp
  ${_shell_dir}/web_painting.cpp
  ${_shell_dir}/web_view.cpp
  ${PROJECT_BINARY_DIR}/generated/bridge_script.cpp
)
