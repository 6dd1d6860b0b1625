# The general clipboard.
target_sources(zelvo_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/clipboard_gtk.cpp)
