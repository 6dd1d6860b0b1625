# The window icon and the five alternate pictures from icons/, carried in the
# executable (scripts/draw-icons.sh draws them).
set(_zelvo_icons blur flower-light flower-dark text-light text-dark)
list(TRANSFORM _zelvo_icons PREPEND ${PROJECT_SOURCE_DIR}/icons/)
list(TRANSFORM _zelvo_icons APPEND .png)
target_sources(zelvo_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/app_icon_gtk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/app_icon_pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_icon.cpp
)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/app_icon_pictures.cpp PROPERTIES
  COMPILE_DEFINITIONS "ZELVO_ICONS_DIR=\"${PROJECT_SOURCE_DIR}/icons\""
  OBJECT_DEPENDS "${_zelvo_icons}")
