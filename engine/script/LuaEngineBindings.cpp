#include "engine/script/LuaEngineBindings.h"

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

#include "engine/director/Scheduler.h"
#include "engine/director/Touch.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Layer.h"
#include <memory>

#include "engine/script/LuaBindingSupport.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptHandler.h"

TOLUA_API int tolua_Engine_open(lua_State* L);

namespace engine {
namespace {

// The engine's callbacks are copyable functions; they share the handler, which goes with the last copy
// (the scheduler entry once it ends, the layer's touch handler once it is replaced or the layer goes).
std::shared_ptr<ScriptHandler> sharedHandler(lua_State* L, int index) {
  return std::make_shared<ScriptHandler>(L, index);
}

// Scheduler:scheduleScriptFunc(fn, interval, paused) -> entry id; fn(dt) runs on the engine thread.
int scheduleScriptFunc(lua_State* L) {
  Scheduler* self = static_cast<Scheduler*>(tolua_tousertype(L, 1, nullptr));
  if (!self || !lua_isfunction(L, 2)) return luaL_error(L, "Scheduler:scheduleScriptFunc(fn, interval, paused)");
  float interval = kvlua::numberCast<float>(luaL_optnumber(L, 3, 0));
  bool paused = lua_toboolean(L, 4) != 0;
  auto handler = sharedHandler(L, 2);
  unsigned int id = self->scheduleScriptFunc(
      [handler](float dt) {
        if (LuaEngine* lua = handler->engine()) lua->executeSchedule(handler->get(), dt);
      },
      interval, paused);
  lua_pushnumber(L, id);
  return 1;
}

// FileUtils:getSearchPaths() -> a table of strings.
int getSearchPaths(lua_State* L) {
  FileUtils* self = static_cast<FileUtils*>(tolua_tousertype(L, 1, nullptr));
  if (!self) return luaL_error(L, "FileUtils:getSearchPaths()");
  std::vector<std::string> paths = self->getSearchPaths();
  lua_createtable(L, static_cast<int>(paths.size()), 0);
  for (size_t i = 0; i < paths.size(); ++i) {
    lua_pushlstring(L, paths[i].data(), paths[i].size());
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

// Layer:registerScriptTouchHandler(fn): fn(code, x, y) with code 0 began, 1 moved, 2 ended,
// 3 cancelled and the touch in design points; a true answer at began claims the touch.
int registerScriptTouchHandler(lua_State* L) {
  Layer* self = static_cast<Layer*>(tolua_tousertype(L, 1, nullptr));
  if (!self || !lua_isfunction(L, 2)) return luaL_error(L, "Layer:registerScriptTouchHandler(fn)");
  auto handler = sharedHandler(L, 2);
  self->registerScriptTouchHandler([handler](int event, Touch* touch) {
    LuaEngine* lua = handler->engine();
    if (!lua) return 0;
    const Point& at = touch->getLocation();
    return lua->getLuaStack()->callHandler(handler->get(), [&](LuaStack& s) {
      s.pushInt(event);
      s.pushFloat(at.x);
      s.pushFloat(at.y);
      return 3;
    });
  });
  return 0;
}

void addFunction(lua_State* L, const char* cls, const char* name, lua_CFunction fn) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, cls);
  tolua_function(L, name, fn);
  tolua_endmodule(L);
  tolua_endmodule(L);
}

}  // namespace

void openEngineBindings(lua_State* L) {
  tolua_Engine_open(L);
  addFunction(L, "Scheduler", "scheduleScriptFunc", scheduleScriptFunc);
  addFunction(L, "FileUtils", "getSearchPaths", getSearchPaths);
  addFunction(L, "Layer", "registerScriptTouchHandler", registerScriptTouchHandler);
}

}  // namespace engine
