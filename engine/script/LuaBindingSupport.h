// Included by every generated binding: the handler parameter type and the helpers that the
// build's post-processing of generated wrappers calls.
#pragma once

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "engine/script/LuaNumber.h"
#include "engine/script/LuaStack.h"

// A Lua function parameter; the wrapper passes the handler number registered for it.
typedef int LUA_FUNCTION;

// True when the value at lo is a function (the check of later overloads).
int kvlua_isfunction(lua_State* L, int lo, tolua_Error* err);
// Registers the function at lo and returns its handler number; 0 when the value is no function.
int kvlua_ref_function(lua_State* L, int lo);
