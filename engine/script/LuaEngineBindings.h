// The engine's own binding module: the engine classes that game scripts use directly.
#pragma once

extern "C" {
#include <lua.h>
}

namespace engine {
void openEngineBindings(lua_State* L);
}
