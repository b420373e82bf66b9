// The LuaFramework binding module: every script-visible class, function and constant of the framework,
// generated from the .pkg files beside the code they bind.
#pragma once

extern "C" {
#include <lua.h>
}

int luaopen_LuaFramework(lua_State* L);
