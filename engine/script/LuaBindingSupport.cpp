#include "engine/script/LuaBindingSupport.h"

int kvlua_isfunction(lua_State* L, int lo, tolua_Error* err) {
  if (lua_gettop(L) >= lo && lua_isfunction(L, lo)) return 1;
  err->index = lo;
  err->array = 0;
  err->type = "LUA_FUNCTION";
  return 0;
}

kvlua::LuaFunction kvlua_ref_function(lua_State* L, int lo) {
  return kvlua::LuaFunction(engine::ScriptHandler(L, lo));
}

namespace kvlua {

void forgetCollection(lua_State* L, void* object) {
  lua_pushstring(L, "tolua_gc");
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
}

}  // namespace kvlua
