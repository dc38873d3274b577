# The layers of src/, from the bottom up. Each folder is one layer; a file may
# include only headers of its own layer and of the layers its row names, so
# every include points down and no two rooms lean on each other. The configure
# step stops at the first include that breaks this, naming both files.
# A file's layer is the longest folder of the table that holds it.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
endif()
set(QUOREL_LAYERS
    "platform="
    "platform/linux=platform"
    "menufile=platform"
    "strip/rules=menufile platform"
    "panel/rules=menufile platform"
    "strip/start_up=strip/rules menufile platform platform/linux"
    "platform/gio=platform platform/linux"
    "platform/x11=platform platform/linux"
    "platform/wayland=platform platform/linux"
    "platform/qt=platform platform/linux platform/gio"
    "panel=panel/rules menufile platform platform/linux platform/gio platform/qt"
    "strip=panel strip/rules strip/start_up panel/rules menufile platform platform/linux platform/gio platform/qt"
    "app=strip panel strip/rules strip/start_up panel/rules menufile platform platform/linux platform/gio platform/x11 platform/wayland platform/qt")

# The layer (a folder of the table) that holds the path, relative to src/.
function(quorel_layer_of path out)
  set(best "")
  string(LENGTH "" bestLength)
  foreach(row IN LISTS QUOREL_LAYERS)
    string(REGEX REPLACE "=.*" "" folder "${row}")
    string(FIND "${path}" "${folder}/" at)
    if(at EQUAL 0)
      string(LENGTH "${folder}" length)
      if(length GREATER bestLength)
        set(best "${folder}")
        set(bestLength ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Refuses (FATAL_ERROR) an include of a higher or unrelated layer in the
# sources under root (the src/ folder), and a source in a folder that is no layer.
function(quorel_check_layers root)
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*.h" "${root}/*.cpp")
  foreach(row IN LISTS QUOREL_LAYERS)
    string(REGEX REPLACE "=.*" "" folder "${row}")
    string(REGEX REPLACE "^[^=]*=" "" allowed "${row}")
    string(REPLACE " " ";" allowed "${allowed}")
    set(allowed_${folder} ${folder} ${allowed})
  endforeach()
  foreach(f IN LISTS files)
    quorel_layer_of("${f}" layer)
    if(layer STREQUAL "")
      message(FATAL_ERROR "src/${f} lies in no layer: add its folder to QUOREL_LAYERS")
    endif()
    file(STRINGS "${root}/${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      if(NOT EXISTS "${root}/${header}")
        continue()  # a generated header or one beside the file
      endif()
      quorel_layer_of("${header}" target)
      if(NOT target IN_LIST allowed_${layer})
        list(JOIN allowed_${layer} ", " named)
        # NOTICE prints the line as it is, so scripts and tests can read it whole.
        message(NOTICE "src/${f} includes src/${header}: the layer ${layer}/ may not "
                       "include ${target}/ (it may include: ${named})")
        message(FATAL_ERROR "An include goes up a layer (see the line above).")
      endif()
    endforeach()
  endforeach()
endfunction()

# The core (menu file, rules, platform interface) must build without Qt.
# Refuse the configure step when a Qt header is included there.
function(quorel_refuse_qt_includes)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS
         "${PROJECT_SOURCE_DIR}/${dir}/*.h" "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    foreach(f IN LISTS files)
      file(STRINGS "${f}" hits REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q[A-Za-z]|qt)")
      if(hits)
        message(FATAL_ERROR "${f} includes Qt, but ${dir} must build without Qt: ${hits}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Run as a script (cmake -DQUOREL_SRC=dir -P QuorelLayers.cmake): the same check
# on any tree, for the test that shows it refuses an upward include.
if(CMAKE_SCRIPT_MODE_FILE AND QUOREL_SRC)
  get_filename_component(root "${QUOREL_SRC}" ABSOLUTE)
  quorel_check_layers("${root}")
endif()
