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

// The self check of a generated method, which carries its class's metatable as upvalue 1
// (kvlua::method): user data with exactly that metatable passes at once; anything else (a derived
// class, a const object, a wrong value) takes tolua's walk of the inheritance chain, which fills
// err as before.
inline bool isSelf(lua_State* L, const char* typeName, tolua_Error* err) {
  if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
    bool exact = lua_rawequal(L, -1, lua_upvalueindex(1)) != 0;
    lua_settop(L, -2);
    if (exact) return true;
  }
  return tolua_isusertype(L, 1, typeName, 0, err) != 0;
}

// The self of a generated method once isSelf passed: what tolua_tousertype reads, without its
// repeated checks for user data.
template <typename T>
T* selfOf(lua_State* L) {
  void** box = static_cast<void**>(lua_touserdata(L, 1));
  return static_cast<T*>(box ? *box : tolua_tousertype(L, 1, nullptr));
}

// Registers a generated method in the class table being built, with the metatable of className
// as its upvalue (see isSelf).
void method(lua_State* L, const char* name, lua_CFunction function, const char* className);

// The self argument of a hand-written method; a Lua error, as generated wrappers raise, when it is wrong.
template <typename T>
T* selfAt(lua_State* L, const char* typeName, const char* function) {
  T* self = typedAt<T>(L, 1, typeName);
  if (!self) luaL_error(L, "invalid 'self' in function '%s'", function);
  return self;
}

// A Lua error for a wrong argument of a hand-written wrapper, worded as generated wrappers word it.
int argumentError(lua_State* L, int index, const char* expected, const char* function);

// A script number as an int, the lax way: absent or no number is 0, out-of-range values clamp.
inline int intAt(lua_State* L, int index) { return clampToInt(lua_tonumber(L, index)); }

// The body length a script asks for (at index) with a body of given bytes: never more than the
// body holds, never negative.
int bodyLengthAt(lua_State* L, int index, size_t given);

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

// An object parameter of a generated wrapper that native code needs (its type already checked, which
// lets nil through): nil or a deleted object, whose user data reads as null, is a Lua error naming
// the function.
void* objectAt(lua_State* L, int index, const char* typeName, const char* function);

// Records that the object a script's new made (at the top of the stack) is the script's to delete.
void adopt(lua_State* L, void* object);

// The object of a collector call (nullptr unless it is user data of typeName); its user data reads
// as null from now on.
void* collected(lua_State* L, const char* typeName);

// The part of a script's delete that does not depend on the type: a Lua error unless the object
// at index 1 is the script's own (made by new, new_local or returned as a copy), so a shared or
// natively held object is never destroyed from a script; then the object leaves the collection
// list and the script's bookkeeping, and its user data reads as null, so a second delete or a
// later call is a Lua error.
void disown(lua_State* L, void* object);

// A script's delete (the object at index 1).
template <typename T>
void destroyFromScript(lua_State* L, T* object) {
  disown(L, object);
  destroy(object);
}

// The references a script holds on a reference-counted object: one for what its new made, one for
// each retain. A script's release or autorelease gives one back, and is refused (false) when the
// script holds none, so no script can free what native code still uses.
void addScriptReference(lua_State* L, void* object);
bool takeScriptReference(lua_State* L, void* object);

// The user data at index reads as null from now on (its object is gone); tolua's box for its address
// forgets it, so an object later made at the same address gets user data of its own.
void forgetUserdata(lua_State* L, int index);

// After a purge freed a shared instance: every user data of exactly typeName that the script did not
// make (with new, new_local or as a copy) reads as null, so a script that kept the old instance gets
// a Lua error, not a freed object.
void forgetShared(lua_State* L, const char* typeName);

// For a class that has only a shared instance: new, new_local, the call form and delete are Lua
// errors naming the accessor. Runs inside the module's registration.
void registerSharedOnly(lua_State* L, const char* className, const char* accessor);

}  // namespace kvlua
