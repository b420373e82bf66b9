// The script state of the application: LuaFramework (which its library opens), the package loader
// and the device bindings the application opens at start-up.
#pragma once

extern "C" {
#include <lua.h>
}

#include "engine/script/LuaEngine.h"
#include "framework/orvane/script/KvScriptManager.h"

void kvlua_open_kv_platform_android_lua(lua_State* L);

namespace kvtest {

// Before the state is built; the device bindings join once per process, as in the application.
inline void openAppModules() {
  KvScriptManager::shareScriptManager();
  static const bool deviceBindings = (engine::LuaEngine::addModuleHook(kvlua_open_kv_platform_android_lua), true);
  (void)deviceBindings;
}

}  // namespace kvtest
