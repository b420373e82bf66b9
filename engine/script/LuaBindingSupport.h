// Included by every generated binding and the hand-written wrappers beside them: the handler
// parameter type, the helpers that the build's post-processing of generated wrappers calls, and
// the argument checks hand-written wrappers share.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <type_traits>
#include <utility>

#include "engine/base/Object.h"
#include "engine/script/LuaNumber.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptHandler.h"

namespace kvlua {

// A Lua function parameter of a wrapper: the handler registered for it. A callee that keeps the
// handler takes an engine::ScriptHandler, which it moves into; any other callee gets the number for
// the call, and the handler is freed when the wrapper returns.
class LuaFunction {
 public:
  explicit LuaFunction(engine::ScriptHandler handler) : handler_(std::move(handler)) {}
  operator engine::ScriptHandler() { return std::move(handler_); }
  operator int() const { return handler_.get(); }

 private:
  engine::ScriptHandler handler_;
};

}  // namespace kvlua

typedef kvlua::LuaFunction LUA_FUNCTION;

// True when the value at lo is a function (the check of later overloads).
int kvlua_isfunction(lua_State* L, int lo, tolua_Error* err);
// Registers the function at lo; an empty handler when the value is no function.
kvlua::LuaFunction kvlua_ref_function(lua_State* L, int lo);

namespace kvlua {

// Typed tolua++ user data of typeName (or a class derived from it) at index; nullptr for anything else.
template <typename T>
T* typedAt(lua_State* L, int index, const char* typeName) {
  tolua_Error error;
  if (lua_type(L, index) != LUA_TUSERDATA || !tolua_isusertype(L, index, typeName, 0, &error)) return nullptr;
  return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

// The self argument of a hand-written method; a Lua error, as generated wrappers raise, when it is wrong.
template <typename T>
T* selfAt(lua_State* L, const char* typeName, const char* function) {
  T* self = typedAt<T>(L, 1, typeName);
  if (!self) luaL_error(L, "invalid 'self' in function '%s'", function);
  return self;
}

// What a script's delete and the collector of a new_local object do. A reference-counted object
// drops the script's reference instead of being destroyed: native code (a parent node, a pending
// request, a worker) may still hold it, and it goes when the last holder releases it.
template <typename T>
void destroy(T* object) {
  if constexpr (std::is_base_of_v<engine::Object, T>) {
    if (object) object->release();
  } else {
    delete object;
  }
}

// Takes the object off tolua's collection list, so a collector never runs for what a script's
// delete already let go of (new_local, then delete).
void forgetCollection(lua_State* L, void* object);

// A script's delete.
template <typename T>
void destroyFromScript(lua_State* L, T* object) {
  forgetCollection(L, object);
  destroy(object);
}

}  // namespace kvlua
