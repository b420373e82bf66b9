# kv_add_zpk(<target> OUTPUT <file.zpk> DIR <source dir> [COMPRESS])
# Packs every regular file under DIR into OUTPUT with the zpk tool at build time; OUTPUT is relative to
# the current binary directory, DIR to the current source directory. Repacks when a source file changes.
function(kv_add_zpk target)
  cmake_parse_arguments(Z "COMPRESS" "OUTPUT;DIR" "" ${ARGN})
  if(NOT Z_OUTPUT OR NOT Z_DIR)
    message(FATAL_ERROR "kv_add_zpk(${target}) needs OUTPUT and DIR")
  endif()
  get_filename_component(dir ${Z_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(out ${Z_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  get_filename_component(outDir ${out} DIRECTORY)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${dir}/*)
  set(options)
  if(Z_COMPRESS)
    list(APPEND options --compress)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outDir}
    COMMAND zpk pack ${out} ${dir} ${options}
    DEPENDS zpk ${inputs}
    COMMENT "Packing ${Z_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()
