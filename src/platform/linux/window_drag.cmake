# Drags into the window: the page's file-drag events and the drag pasteboard.
target_sources(zelvo_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/window_drag_gtk.cpp)
target_link_libraries(zelvo_platform PUBLIC zelvo_drag)
