# kv_add_pictures(<target> DESCRIPTION <file> OUTPUT_DIR <dir> [NAMES_VAR <var>]): paints the
# description's pictures (<dir>/<NAME>.png for each `picture NAME W H` line) with picgen at build
# time. The names are read from the description when CMake configures, and a changed description
# configures again. NAMES_VAR receives the names, for packing the pictures (kv_add_zpk MEMBERS).
function(kv_add_pictures target)
  cmake_parse_arguments(P "" "DESCRIPTION;OUTPUT_DIR;NAMES_VAR" "" ${ARGN})
  if(NOT P_DESCRIPTION OR NOT P_OUTPUT_DIR)
    message(FATAL_ERROR "kv_add_pictures(${target}) needs DESCRIPTION and OUTPUT_DIR")
  endif()
  get_filename_component(description ${P_DESCRIPTION} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(output_dir ${P_OUTPUT_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${description})
  file(STRINGS ${description} lines REGEX "^[ \t]*picture[ \t]")
  set(outputs)
  set(names)
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*picture[ \t]+([^ \t#]+).*$" "\\1" name "${line}")
    list(APPEND outputs ${output_dir}/${name}.png)
    list(APPEND names ${name})
  endforeach()
  if(P_NAMES_VAR)
    set(${P_NAMES_VAR} ${names} PARENT_SCOPE)
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND $<TARGET_FILE:picgen> ${description} ${output_dir}
    DEPENDS picgen ${description}
    COMMENT "picgen ${P_DESCRIPTION}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()
