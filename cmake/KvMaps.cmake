# kv_add_map(<target> OUTPUT <file.cm> DESCRIPTION <file>): builds a map file with mapgen at build time.
function(kv_add_map target)
  cmake_parse_arguments(M "" "OUTPUT;DESCRIPTION" "" ${ARGN})
  if(NOT M_OUTPUT OR NOT M_DESCRIPTION)
    message(FATAL_ERROR "kv_add_map(${target}) needs OUTPUT and DESCRIPTION")
  endif()
  get_filename_component(description ${M_DESCRIPTION} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(output ${M_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  get_filename_component(output_dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_dir}
    COMMAND $<TARGET_FILE:mapgen> build ${description} ${output}
    DEPENDS mapgen ${description}
    COMMENT "mapgen ${M_DESCRIPTION}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${output})
endfunction()
