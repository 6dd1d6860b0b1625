# Link readers: preview and import-from-link of hostile pages against a plain
# page of the same size, served from a local test server.
if(TARGET zelvo_http_test_server)
  add_executable(links_bench ${CMAKE_CURRENT_LIST_DIR}/links_bench.cpp)
  target_link_libraries(links_bench PRIVATE zelvo_cmd_links zelvo_http_test_server zelvo_link_fixtures)
endif()
