# Client code for Wayland protocols, made by wayland-scanner at build time
# from the protocols' descriptions as Debian installs them: the wlroots
# protocols (layer shell, virtual pointer) come with
# librust-wayland-protocols-dev on Debian 12 and with
# librust-wayland-protocols-wlr-dev on 13; xdg-shell with the former.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET wayland-client)
pkg_get_variable(WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT WAYLAND_SCANNER)
  find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
endif()
file(GLOB QUOREL_PROTOCOL_DIRS /usr/share/cargo/registry/wayland-protocols-*)

# Finds a protocol's description under the installed protocol folders.
function(quorel_wayland_protocol_xml relative out)
  find_file(${out} ${relative} PATHS ${QUOREL_PROTOCOL_DIRS} ${ARGN} NO_DEFAULT_PATH REQUIRED)
  set(${out} "${${out}}" PARENT_SCOPE)
endfunction()

# Makes <name>-client-protocol.h and <name>-protocol.c in the build folder
# from `xml`, and appends the C file to the list `sources`.
function(quorel_wayland_client_code xml name sources)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/wayland)
  set(header ${dir}/${name}-client-protocol.h)
  set(code ${dir}/${name}-protocol.c)
  add_custom_command(
    OUTPUT ${header} ${code}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml}
    COMMENT "wayland-scanner: ${name}")
  set(${sources} ${${sources}} ${header} ${code} PARENT_SCOPE)
endfunction()
