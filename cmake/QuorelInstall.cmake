# Installs Quorel like any desktop application, and packages it for Debian:
#   cmake --install build --prefix P     P/bin/quorel and the resident program it starts
#                                        (P/lib/quorel), the desktop entry, the icons, the man page
#   (cd build && cpack -G DEB)           quorel_<version>_amd64.deb
include(GNUInstallDirs)

set(quorel_data ${PROJECT_SOURCE_DIR}/data)

install(TARGETS quorel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS quorel_resident RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorel)
install(TARGETS quorel-gio LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/quorel)
install(FILES ${quorel_data}/quorel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${quorel_data}/quorel-32.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME quorel.png)
install(FILES ${quorel_data}/quorel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${quorel_data}/quorel.1.in ${PROJECT_BINARY_DIR}/quorel.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quorel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- the Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quorel developers")
set(CPACK_PACKAGE_CONTACT "Quorel developers <quorel@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "program launcher at the top edge of the screen")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries (Qt 6 Widgets, Gui with its xcb platform, Core, the C++ run-time)
# come from dpkg-shlibdeps; xdg-open opens the menu file in the text editor.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
# Qt reads the desktop's theme (its dark palette among it) through these.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-gtk-platformtheme, qt6-xdgdesktopportal-platformtheme")
# The summary above becomes the first line of the package's description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quorel keeps a strip one pixel high along the top edge of the screen. A
click on it, with the left, middle or right button, drops down one of three
menus of programs; choosing an entry slides the menu away and starts the
program. The menus live in an INI file in ~/.config/quorel and are edited in
place from the open menu, with single keys or a context menu, or reordered
with Shift+drag. Quorel enters itself in the session's autostart.")
include(CPack)

# The install test (tests/unit/install_test.cpp) installs and packages the
# built program; it needs to know where the build and the sources are.
if(TARGET unit_install_test)
  add_dependencies(unit_install_test quorel)
  target_compile_definitions(unit_install_test PRIVATE
    QUOREL_BUILD_DIR="${PROJECT_BINARY_DIR}"
    QUOREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUOREL_VERSION="${PROJECT_VERSION}"
    QUOREL_LIBDIR="${CMAKE_INSTALL_LIBDIR}"
    QUOREL_CMAKE="${CMAKE_COMMAND}"
    QUOREL_LIBDIR="${CMAKE_INSTALL_LIBDIR}"
    QUOREL_CPACK="${CMAKE_CPACK_COMMAND}")
endif()
