// Notification wrappers for scripts. A function argument becomes a new handler number each time it
// is passed, so observers are matched by the function behind their handler: registering a function
// twice changes nothing and removing it finds it. The centre's observers own their handlers. Readers
// come as light user data (what handlers receive) or as typed readers; any other object goes to the
// target observers.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "engine/base/Log.h"
#include "engine/script/LuaBindingSupport.h"
#include "engine/script/LuaNumber.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptHandler.h"
#include "framework/orvane/game/KvPriorityNotificationCenter.h"
#include "framework/orvane/stream/iBinaryReader.h"

namespace {

// The handler observing id whose function is the one at index; 0 when there is none.
int observingHandler(lua_State* L, const KvPriorityNotificationCenter* center, int id, int index) {
  for (int handler : center->getScriptHandlers(id)) {
    if (!engine::pushScriptHandler(L, handler)) continue;
    bool same = lua_rawequal(L, -1, index) != 0;
    lua_pop(L, 1);
    if (same) return handler;
  }
  return 0;
}

// What a notification argument is: a reader (light user data, a typed reader, or nil for none) or an
// engine object. False when it is neither.
bool notificationArgument(lua_State* L, int index, iBinaryReader** reader, engine::Object** object) {
  *reader = nullptr;
  *object = nullptr;
  if (lua_isnoneornil(L, index)) return true;
  if (lua_islightuserdata(L, index)) {
    *reader = static_cast<iBinaryReader*>(lua_touserdata(L, index));
    return true;
  }
  if ((*reader = kvlua::typedAt<iBinaryReader>(L, index, "iBinaryReader"))) return true;
  return (*object = kvlua::typedAt<engine::Object>(L, index, "Object")) != nullptr;
}

int centerAddObserver(lua_State* L) {
  auto* center = kvlua::selfAt<KvPriorityNotificationCenter>(L, "KvPriorityNotificationCenter", "addObserver");
  int id = kvlua::intAt(L, 2);
  if (!lua_isfunction(L, 3)) {
    engine::log("KvPriorityNotificationCenter:addObserver: the observer must be a function, got %s",
                luaL_typename(L, 3));
    return 0;
  }
  if (observingHandler(L, center, id, 3)) return 0;
  center->addObserver(id, engine::ScriptHandler(L, 3));
  return 0;
}

// removeObserver(function, id) or removeObserver(target, id).
int centerRemoveObserver(lua_State* L) {
  auto* center = kvlua::selfAt<KvPriorityNotificationCenter>(L, "KvPriorityNotificationCenter", "removeObserver");
  int id = kvlua::intAt(L, 3);
  if (lua_isfunction(L, 2)) {
    int handler = observingHandler(L, center, id, 2);
    if (!handler) return 0;
    center->removeObserver(handler, id);
    return 0;
  }
  if (auto* target = kvlua::typedAt<engine::Object>(L, 2, "Object")) {
    center->removeObserver(target, id);
    return 0;
  }
  engine::log("KvPriorityNotificationCenter:removeObserver: the observer must be a function or an object, got %s",
              luaL_typename(L, 2));
  return 0;
}

int centerPostNotification(lua_State* L) {
  auto* center = kvlua::selfAt<KvPriorityNotificationCenter>(L, "KvPriorityNotificationCenter", "postNotification");
  int id = kvlua::intAt(L, 2);
  iBinaryReader* reader;
  engine::Object* object;
  if (!notificationArgument(L, 3, &reader, &object)) {
    engine::log("KvPriorityNotificationCenter:postNotification: the argument must be a reader or an object, got %s",
                luaL_typename(L, 3));
    return 0;
  }
  if (object)
    center->postNotification(id, object);
  else
    center->postNotification(id, reader);
  return 0;
}

int observerPerformSelector(lua_State* L) {
  auto* observer = kvlua::selfAt<KvPriorityNotificationObserver>(L, "KvPriorityNotificationObserver", "performSelector");
  iBinaryReader* reader;
  engine::Object* object;
  if (!notificationArgument(L, 2, &reader, &object)) {
    engine::log("KvPriorityNotificationObserver:performSelector: the argument must be a reader or an object, got %s",
                luaL_typename(L, 2));
    return 0;
  }
  if (object)
    observer->performSelector(object);
  else
    observer->performSelector(reader);
  return 0;
}

// A member-function pointer has no script form; scripts learn whether the observer has one.
int observerGetSelector(lua_State* L) {
  auto* observer = kvlua::selfAt<KvPriorityNotificationObserver>(L, "KvPriorityNotificationObserver", "getSelector");
  lua_pushboolean(L, observer->getSelector() != nullptr);
  return 1;
}

// KvPriorityNotificationCenter:purgePriorityNotificationCenter(): user data of the purged centre reads as
// null afterwards.
int centerPurge(lua_State* L) {
  KvPriorityNotificationCenter::purgePriorityNotificationCenter();
  kvlua::forgetShared(L, "KvPriorityNotificationCenter");
  return 0;
}

}  // namespace

void kv_lua_game_manual(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "KvPriorityNotificationObserver");
  tolua_function(L, "performSelector", observerPerformSelector);
  tolua_function(L, "getSelector", observerGetSelector);
  tolua_endmodule(L);
  tolua_beginmodule(L, "KvPriorityNotificationCenter");
  tolua_function(L, "addObserver", centerAddObserver);
  tolua_function(L, "removeObserver", centerRemoveObserver);
  tolua_function(L, "postNotification", centerPostNotification);
  tolua_function(L, "purgePriorityNotificationCenter", centerPurge);
  tolua_endmodule(L);
  tolua_endmodule(L);
  kvlua::registerSharedOnly(L, "KvPriorityNotificationCenter", "sharedPriorityNotificationCenter");
  kvlua::registerSharedOnly(L, "KvTimeAxis", "Instance");
}
