#include "engine/script/LuaEngineBindings.h"

#include <tolua++.h>

TOLUA_API int tolua_Engine_open(lua_State* L);

namespace engine {

void openEngineBindings(lua_State* L) { tolua_Engine_open(L); }

}  // namespace engine
