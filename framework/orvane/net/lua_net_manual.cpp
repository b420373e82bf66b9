// KvGameSimulator:sendPostHttpReuqest for scripts: the body is a Lua string that may hold zeros,
// and a length past its end is cut to the bytes given.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <algorithm>
#include <climits>

#include "framework/orvane/net/KvGameSimulator.h"

namespace {

int sendPostHttpReuqest(lua_State* L) {
  tolua_Error error;
  if (!tolua_isusertype(L, 1, "KvGameSimulator", 0, &error)) {
    tolua_error(L, "#ferror in function 'sendPostHttpReuqest'.", &error);
    return 0;
  }
  KvGameSimulator* simulator = static_cast<KvGameSimulator*>(tolua_tousertype(L, 1, nullptr));
  const char* url = lua_tostring(L, 2);
  size_t given = 0;
  const char* data = lua_tolstring(L, 3, &given);
  lua_Number asked = lua_tonumber(L, 4);
  int length = asked > 0 ? static_cast<int>(std::min<lua_Number>({asked, static_cast<lua_Number>(given), static_cast<lua_Number>(INT_MAX)})) : 0;
  const char* tag = lua_tostring(L, 5);
  const char* fallbackUrl = lua_tostring(L, 6);
  if (simulator) simulator->sendPostHttpReuqest(url, data, length, tag, fallbackUrl);
  return 0;
}

}  // namespace

void kv_lua_net_manual(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "KvGameSimulator");
  tolua_function(L, "sendPostHttpReuqest", sendPostHttpReuqest);
  tolua_endmodule(L);
  tolua_endmodule(L);
}
