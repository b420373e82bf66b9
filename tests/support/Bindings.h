// A test executable opens the binding libraries it uses, not the whole LuaFramework module: each
// opener joins every script state the engine makes from then on, once per process.
#pragma once

extern "C" {
#include <lua.h>
}

#include <initializer_list>
#include <set>

#include "engine/script/LuaEngine.h"

// The framework's binding libraries (kv_lua_bindings in cmake/KvLuaBindings.cmake).
void kvlua_open_orvane_utils_lua(lua_State* L);
void kvlua_open_orvane_stream_lua(lua_State* L);
void kvlua_open_orvane_game_lua(lua_State* L);
void kvlua_open_orvane_net_lua(lua_State* L);
void kvlua_open_orvane_package_lua(lua_State* L);
void kvlua_open_orvane_download_lua(lua_State* L);
void kvlua_open_orvane_map_lua(lua_State* L);
void kvlua_open_orvane_script_lua(lua_State* L);
void kvlua_open_orvane_ui_lua(lua_State* L);

namespace kvtest {

inline void openBindings(std::initializer_list<engine::LuaEngine::StateHook> openers) {
  static std::set<engine::LuaEngine::StateHook> opened;
  for (engine::LuaEngine::StateHook open : openers)
    if (opened.insert(open).second) engine::LuaEngine::addModuleHook(open);
}

}  // namespace kvtest
