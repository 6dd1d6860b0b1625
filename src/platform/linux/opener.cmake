# Opening paths and links, revealing files.
target_sources(zelvo_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/opener_gio.cpp)
