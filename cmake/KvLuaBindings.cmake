# Script bindings generated at build time by tolua++ from .pkg files that sit beside the code they bind.
#
# kv_tolua_module(<target> NAME <module> PKGS <a.pkg>... [DIR <build dir>]) generates lua_<module>.cpp
# (with tolua_<module>_open) in the build tree and compiles it into <target>.
function(kv_tolua_module target)
  cmake_parse_arguments(M "" "NAME;DIR" "PKGS" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(master ${M_DIR}/${M_NAME}.pkg)
  set(content "")
  foreach(p ${M_PKGS})
    string(APPEND content "$pfile \"${p}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${master} CONTENT "${content}" @ONLY)
  set(raw ${M_DIR}/lua_${M_NAME}.raw.cpp)
  set(out ${M_DIR}/lua_${M_NAME}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${TOLUA_EXECUTABLE} -n ${M_NAME} -o ${raw} ${master}
    COMMAND python3 ${CMAKE_SOURCE_DIR}/cmake/tolua_post.py ${raw} ${out}
    DEPENDS ${M_PKGS} ${master} ${CMAKE_SOURCE_DIR}/cmake/tolua_post.py
    COMMENT "tolua++ ${M_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  # Generated wrappers: the post-pass keeps the checked mode and loosens it (see tolua_post.py); the
  # generator's unused locals and labels are not ours to fix.
  set_source_files_properties(${out} PROPERTIES
    COMPILE_OPTIONS "-Wno-unused-parameter;-Wno-unused-variable;-Wno-unused-label;-Wno-unused-function;-Wno-unused-but-set-variable")
endfunction()

# kv_lua_bindings(PKG <file.pkg> LIBS <libs> [MANUAL <fn>...]): adds a subsystem's bindings to the
# LuaFramework module. MANUAL names functions `void fn(lua_State*)` (hand-written wrappers in the
# subsystem's library) that run after the generated registration.
function(kv_lua_bindings)
  cmake_parse_arguments(B "" "PKG" "LIBS;MANUAL" ${ARGN})
  get_filename_component(pkg ${B_PKG} ABSOLUTE)
  set_property(GLOBAL APPEND PROPERTY KV_LUA_PKGS ${pkg})
  set_property(GLOBAL APPEND PROPERTY KV_LUA_LIBS ${B_LIBS})
  set_property(GLOBAL APPEND PROPERTY KV_LUA_MANUAL ${B_MANUAL})
endfunction()

# Builds the LuaFramework module (library orvane_luaframework with luaopen_LuaFramework) from every
# kv_lua_bindings call; runs once the whole tree has been read.
function(kv_lua_framework_finish)
  get_property(pkgs GLOBAL PROPERTY KV_LUA_PKGS)
  get_property(libs GLOBAL PROPERTY KV_LUA_LIBS)
  get_property(manual GLOBAL PROPERTY KV_LUA_MANUAL)
  set(opener ${CMAKE_BINARY_DIR}/luaframework/lua_LuaFramework_open.cpp)
  set(decls "")
  set(calls "")
  foreach(fn ${manual})
    string(APPEND decls "void ${fn}(lua_State* L);\n")
    string(APPEND calls "  ${fn}(L);\n")
  endforeach()
  file(CONFIGURE OUTPUT ${opener} CONTENT "// Generated: the LuaFramework module, then the hand-written wrappers.
#include \"framework/orvane/script/LuaFramework.h\"

#include <tolua++.h>

TOLUA_API int tolua_LuaFramework_open(lua_State* L);
@decls@
int luaopen_LuaFramework(lua_State* L) {
  tolua_LuaFramework_open(L);
@calls@  return 1;
}
" @ONLY)
  add_library(orvane_luaframework STATIC ${opener})
  target_include_directories(orvane_luaframework PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(orvane_luaframework PUBLIC ${libs} kvengine_script)
  kv_tolua_module(orvane_luaframework NAME LuaFramework PKGS ${pkgs} DIR ${CMAKE_BINARY_DIR}/luaframework)
endfunction()
