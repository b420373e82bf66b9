#include "engine/script/LuaEngineBindings.h"

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

#include "engine/director/Scheduler.h"
#include "engine/director/Touch.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Layer.h"
#include "engine/script/LuaBindingSupport.h"
#include "engine/script/LuaEngine.h"

TOLUA_API int tolua_Engine_open(lua_State* L);

namespace engine {
namespace {

// Scheduler:scheduleScriptFunc(fn, interval, paused) -> entry id; fn(dt) runs on the engine thread.
int scheduleScriptFunc(lua_State* L) {
  auto* self = kvlua::selfAt<Scheduler>(L, "Scheduler", "scheduleScriptFunc");
  if (!lua_isfunction(L, 2)) return kvlua::argumentError(L, 2, "function", "scheduleScriptFunc");
  int handler = kvlua_ref_function(L, 2);
  float interval = kvlua::numberCast<float>(luaL_optnumber(L, 3, 0));
  bool paused = lua_toboolean(L, 4) != 0;
  unsigned int id = self->scheduleScriptFunc(
      [handler](float dt) { LuaEngine::defaultEngine()->executeSchedule(handler, dt); },
      interval, paused);
  lua_pushnumber(L, id);
  return 1;
}

// FileUtils:getSearchPaths() -> a table of strings.
int getSearchPaths(lua_State* L) {
  auto* self = kvlua::selfAt<FileUtils>(L, "FileUtils", "getSearchPaths");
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
  auto* self = kvlua::selfAt<Layer>(L, "Layer", "registerScriptTouchHandler");
  if (!lua_isfunction(L, 2)) return kvlua::argumentError(L, 2, "function", "registerScriptTouchHandler");
  int handler = kvlua_ref_function(L, 2);
  self->registerScriptTouchHandler([handler](int event, Touch* touch) {
    const Point& at = touch->getLocation();
    return LuaEngine::defaultEngine()->getLuaStack()->callHandler(handler, [&](LuaStack& s) {
      s.pushInt(event);
      s.pushFloat(at.x);
      s.pushFloat(at.y);
      return 3;
    });
  });
  return 0;
}

// Object:retain(): one more reference held by the script.
int objectRetain(lua_State* L) {
  auto* self = kvlua::selfAt<Object>(L, "Object", "retain");
  self->retain();
  kvlua::addScriptReference(L, self);
  return 0;
}

// The self of release or autorelease, once one of the references the script holds on it (its new or
// a retain) is taken back; a Lua error when the script holds none.
Object* referenceGivenBack(lua_State* L, const char* function) {
  auto* self = kvlua::selfAt<Object>(L, "Object", function);
  if (!kvlua::takeScriptReference(L, self)) {
    luaL_error(L, "error in function '%s'.\n     the script holds no reference to this %s (retain it first)", function,
               tolua_typename(L, 1));
  }
  return self;
}

// Object:release(); the user data reads as null once the object is gone.
int objectRelease(lua_State* L) {
  Object* self = referenceGivenBack(L, "release");
  const bool last = self->retainCount() == 1;
  self->release();
  if (last) kvlua::forgetUserdata(L, 1);
  return 0;
}

// Object:autorelease() -> the object: the reference goes to the pool.
int objectAutorelease(lua_State* L) {
  referenceGivenBack(L, "autorelease")->autorelease();
  lua_settop(L, 1);
  return 1;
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
  addFunction(L, "Object", "retain", objectRetain);
  addFunction(L, "Object", "release", objectRelease);
  addFunction(L, "Object", "autorelease", objectAutorelease);
  addFunction(L, "Scheduler", "scheduleScriptFunc", scheduleScriptFunc);
  addFunction(L, "FileUtils", "getSearchPaths", getSearchPaths);
  addFunction(L, "Layer", "registerScriptTouchHandler", registerScriptTouchHandler);
}

}  // namespace engine
