# kv_add_zpk(<target> OUTPUT <file.zpk> DIR <source dir> [COMPRESS] [MEMBERS <name> <file>...]
#            [PACK_OPTIONS <zpk pack option>...])
# Packs every regular file under DIR into OUTPUT with the zpk tool at build time; OUTPUT is relative to
# the current binary directory, DIR to the current source directory. Repacks when a source file changes.
# MEMBERS adds files made at build time (maps from kv_add_map, say; relative to the binary directory)
# under the given member names. PACK_OPTIONS go to `zpk pack` (versions, say: patches carry them).
# The package is made under a temporary name and renamed into place.
function(kv_add_zpk target)
  cmake_parse_arguments(Z "COMPRESS" "OUTPUT;DIR" "MEMBERS;PACK_OPTIONS" ${ARGN})
  if(NOT Z_OUTPUT OR NOT Z_DIR)
    message(FATAL_ERROR "kv_add_zpk(${target}) needs OUTPUT and DIR")
  endif()
  list(LENGTH Z_MEMBERS member_words)
  math(EXPR odd_words "${member_words} % 2")
  if(odd_words)
    message(FATAL_ERROR "kv_add_zpk(${target}) MEMBERS takes pairs of member name and file")
  endif()
  get_filename_component(dir ${Z_DIR} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(out ${Z_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  get_filename_component(outDir ${out} DIRECTORY)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${dir}/*)
  set(options)
  if(Z_COMPRESS)
    list(APPEND options --compress)
  endif()
  set(adds)
  set(member_files)
  while(Z_MEMBERS)
    list(POP_FRONT Z_MEMBERS member file)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
    list(APPEND adds COMMAND zpk add ${out}.tmp ${member} ${file} ${options})
    list(APPEND member_files ${file})
  endwhile()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outDir}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${out}.tmp
    COMMAND zpk pack ${out}.tmp ${dir} ${options} ${Z_PACK_OPTIONS}
    ${adds}
    COMMAND ${CMAKE_COMMAND} -E rename ${out}.tmp ${out}
    DEPENDS zpk ${inputs} ${member_files}
    COMMENT "Packing ${Z_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()
