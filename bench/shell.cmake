# The shell: start-up to painted page beside WebKitGTK's MiniBrowser, and the
# page bridge (bench/shell_startup.sh, bench/shell_bridge.mjs).
pkg_check_modules(X11 IMPORTED_TARGET x11)
if(X11_FOUND)
  add_executable(bench_first_paint_probe first_paint_probe.cpp)
  target_link_libraries(bench_first_paint_probe PRIVATE PkgConfig::X11)
endif()
