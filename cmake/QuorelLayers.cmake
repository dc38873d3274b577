# The core (menu file, rules, platform interface) must build without Qt.
# Refuse the configure step when a Qt header is included there, so the
# layering is enforced by the build and not by review.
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
