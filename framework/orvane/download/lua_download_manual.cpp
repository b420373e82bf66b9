// HttpTools:send takes its body as a length-aware Lua string rather than through the generated
// C-string wrapper, and a length past the string's end is cut to the bytes given.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <string>

#include "engine/script/LuaBindingSupport.h"
#include "framework/orvane/download/HttpTools.h"

namespace {

int send(lua_State* L) {
  HttpTools* self = kvlua::selfAt<HttpTools>(L, "HttpTools", "send");
  const char* url = lua_tostring(L, 2);
  const int type = kvlua::intAt(L, 3);
  const char* tag = lua_tostring(L, 4);
  size_t given = 0;
  const char* data = lua_tolstring(L, 5, &given);
  self->send(url, type, tag, data, kvlua::bodyLengthAt(L, 6, given));
  return 0;
}

}  // namespace

void kv_lua_download_manual(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "HttpTools");
  tolua_function(L, "send", send);
  tolua_endmodule(L);
  tolua_endmodule(L);
}
