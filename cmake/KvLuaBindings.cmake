# Script bindings generated at build time by tolua++ from .pkg files that sit beside the code they bind.
#
# kv_tolua_module(<target> NAME <module> PKGS <a.pkg>...) generates lua_<module>.cpp
# (with tolua_<module>_open) in the build tree and compiles it into <target>.
function(kv_tolua_module target)
  cmake_parse_arguments(M "" "NAME" "PKGS" ${ARGN})
  set(M_DIR ${CMAKE_CURRENT_BINARY_DIR})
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

# kv_lua_bindings(<lib> PKGS <a.pkg>... LIBS <libs> [SOURCES <lua_*_manual.cpp>...] [MANUAL <fn>...] [APART])
# builds a subsystem's binding library <lib>: the wrappers generated from its .pkg files, its hand-written
# wrappers (SOURCES; MANUAL names their registration functions `void fn(lua_State*)`, run after the
# generated ones), and `void kvlua_open_<lib>(lua_State*)`, which registers them all. Unless APART, the
# library is a part of the LuaFramework module that the application assembles (kv_lua_framework).
function(kv_lua_bindings lib)
  cmake_parse_arguments(B "APART" "" "PKGS;LIBS;SOURCES;MANUAL" ${ARGN})
  set(pkgs "")
  foreach(p ${B_PKGS})
    get_filename_component(abs ${p} ABSOLUTE)
    list(APPEND pkgs ${abs})
  endforeach()
  set(opener ${CMAKE_CURRENT_BINARY_DIR}/lua_${lib}_open.cpp)
  set(decls "")
  set(calls "")
  foreach(fn ${B_MANUAL})
    string(APPEND decls "void ${fn}(lua_State* L);\n")
    string(APPEND calls "  ${fn}(L);\n")
  endforeach()
  file(CONFIGURE OUTPUT ${opener} CONTENT "// Generated: the bindings of ${lib}, then its hand-written wrappers.
#include <tolua++.h>

TOLUA_API int tolua_${lib}_open(lua_State* L);
@decls@
void kvlua_open_${lib}(lua_State* L) {
  tolua_${lib}_open(L);
@calls@}
" @ONLY)
  add_library(${lib} STATIC ${opener} ${B_SOURCES})
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${B_LIBS} kvengine_script)
  kv_tolua_module(${lib} NAME ${lib} PKGS ${pkgs})
  if(NOT B_APART)
    set_property(GLOBAL APPEND PROPERTY KV_LUA_FRAMEWORK_PARTS ${lib})
  endif()
endfunction()

# kv_lua_framework(<lib>): the LuaFramework module (luaopen_LuaFramework in <lib>) from every binding
# library that is a part of it, in the order the subsystems were read (app/ is read after framework/).
# Linking <lib> opens the module in every script state the engine makes.
function(kv_lua_framework lib)
  get_property(parts GLOBAL PROPERTY KV_LUA_FRAMEWORK_PARTS)
  set(opener ${CMAKE_CURRENT_BINARY_DIR}/lua_LuaFramework.cpp)
  set(decls "")
  set(calls "")
  foreach(part ${parts})
    string(APPEND decls "void kvlua_open_${part}(lua_State* L);\n")
    string(APPEND calls "  kvlua_open_${part}(L);\n")
  endforeach()
  file(CONFIGURE OUTPUT ${opener} CONTENT "// Generated: the LuaFramework module, one subsystem's bindings after the other.
#include \"app/LuaFramework.h\"

#include \"engine/script/LuaEngine.h\"

@decls@
int luaopen_LuaFramework(lua_State* L) {
@calls@  return 1;
}

// The link keeps this object (see kv_lua_framework), so the module is opened in every state.
extern \"C\" const bool kv_luaframework_opened = (engine::LuaEngine::addModuleHook([](lua_State* L) {
  luaopen_LuaFramework(L);
  lua_settop(L, 0);
}), true);
" @ONLY)
  add_library(${lib} STATIC ${opener})
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${parts} kvengine_script)
  target_link_options(${lib} INTERFACE LINKER:--undefined=kv_luaframework_opened)
endfunction()
