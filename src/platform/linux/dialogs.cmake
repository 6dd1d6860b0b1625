# File dialogs: choose a folder, save a file, open files.
target_sources(zelvo_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/dialogs_gtk.cpp)
