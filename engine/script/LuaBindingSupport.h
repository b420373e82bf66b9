// Included by every generated binding: the handler parameter type and the helpers that the
// build's post-processing of generated wrappers calls.
#pragma once

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include <type_traits>

#include "engine/base/Object.h"
#include "engine/script/LuaNumber.h"
#include "engine/script/LuaStack.h"

// A Lua function parameter; the wrapper passes the handler number registered for it.
typedef int LUA_FUNCTION;

// True when the value at lo is a function (the check of later overloads).
int kvlua_isfunction(lua_State* L, int lo, tolua_Error* err);
// Registers the function at lo and returns its handler number; 0 when the value is no function.
int kvlua_ref_function(lua_State* L, int lo);

namespace kvlua {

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

}  // namespace kvlua
