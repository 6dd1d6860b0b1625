# Drags into the window: the page's file-drag events, the drag pasteboard and
# the reading of what a drag offers.
target_sources(zelvo_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/drag_offer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_drag_gtk.cpp
)
