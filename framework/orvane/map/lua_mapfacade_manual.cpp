// KvTouchEvent's getters for scripts. A touch handler receives the event as light user data that
// lives only during the call; an event a script kept (cast) past it is refused with a Lua error
// instead of being read.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "engine/script/LuaBindingSupport.h"
#include "framework/orvane/map/KvTouchEvent.h"

namespace {

using Getter = int (KvTouchEvent::*)() const;

struct Field {
    const char* name;
    Getter getter;
};

const Field kFields[] = {
    {"getScreenX", &KvTouchEvent::getScreenX}, {"getScreenY", &KvTouchEvent::getScreenY},
    {"getMapX", &KvTouchEvent::getMapX},       {"getMapY", &KvTouchEvent::getMapY},
    {"getMapCellX", &KvTouchEvent::getMapCellX}, {"getMapCellY", &KvTouchEvent::getMapCellY},
};

int touchEventGet(lua_State* L) {
    const Field& field = kFields[static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(1)))];
    auto* event = kvlua::typedAt<KvTouchEvent>(L, 1, "KvTouchEvent");
    if (!event || !KvTouchEvent::isLive(event)) return luaL_error(L, "invalid 'self' in function '%s'", field.name);
    lua_pushinteger(L, (event->*field.getter)());
    return 1;
}

}  // namespace

void kv_lua_mapfacade_manual(lua_State* L) {
    tolua_beginmodule(L, nullptr);
    tolua_beginmodule(L, "KvTouchEvent");
    for (size_t i = 0; i < sizeof kFields / sizeof kFields[0]; ++i) {
        lua_pushstring(L, kFields[i].name);
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_pushcclosure(L, touchEventGet, 1);
        lua_rawset(L, -3);
    }
    tolua_endmodule(L);
    tolua_endmodule(L);
}
