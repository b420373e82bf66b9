// KvGameSimulator:sendPostHttpReuqest for scripts: the body is a Lua string that may hold zeros,
// and a length past its end is cut to the bytes given.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "engine/script/LuaBindingSupport.h"
#include "framework/orvane/net/KvGameSimulator.h"

namespace {

int sendPostHttpReuqest(lua_State* L) {
  auto* simulator = kvlua::selfAt<KvGameSimulator>(L, "KvGameSimulator", "sendPostHttpReuqest");
  const char* url = lua_tostring(L, 2);
  size_t given = 0;
  const char* data = lua_tolstring(L, 3, &given);
  simulator->sendPostHttpReuqest(url, data, kvlua::bodyLengthAt(L, 4, given), lua_tostring(L, 5), lua_tostring(L, 6));
  return 0;
}

// KvGameSimulator:purgeGameSimulator(): user data of the purged simulator reads as null afterwards.
int purgeGameSimulator(lua_State* L) {
  KvGameSimulator::purgeGameSimulator();
  kvlua::forgetShared(L, "KvGameSimulator");
  return 0;
}

}  // namespace

void kv_lua_net_manual(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "KvGameSimulator");
  tolua_function(L, "sendPostHttpReuqest", sendPostHttpReuqest);
  tolua_function(L, "purgeGameSimulator", purgeGameSimulator);
  tolua_endmodule(L);
  tolua_endmodule(L);
}
