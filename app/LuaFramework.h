// The LuaFramework binding module: every script-visible class, function and constant of the framework,
// assembled from the subsystems' binding libraries (generated from the .pkg files beside the code they
// bind, plus their hand-written wrappers).
#pragma once

extern "C" {
#include <lua.h>
}

int luaopen_LuaFramework(lua_State* L);
