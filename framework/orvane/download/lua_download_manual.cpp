// Base64Code for scripts: both directions carry bytes that may hold zeros, so the texts go through
// length-aware Lua strings rather than the generated C-string wrappers. HttpTools:send likewise takes
// its body as a Lua string, and a length past the string's end is cut to the bytes given.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <string>

#include "engine/script/LuaBindingSupport.h"
#include "framework/orvane/download/Base64Code.h"
#include "framework/orvane/download/HttpTools.h"

namespace {

int encode(lua_State* L) {
  size_t length = 0;
  const char* bytes = luaL_checklstring(L, 2, &length);
  std::string text = Base64Code::encode(reinterpret_cast<const unsigned char*>(bytes), length);
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int decode(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 2, &length);
  std::string bytes = Base64Code::decode(std::string(text, length));
  lua_pushlstring(L, bytes.data(), bytes.size());
  return 1;
}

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
  tolua_beginmodule(L, "Base64Code");
  tolua_function(L, "encode", encode);
  tolua_function(L, "decode", decode);
  tolua_endmodule(L);
  tolua_beginmodule(L, "HttpTools");
  tolua_function(L, "send", send);
  tolua_endmodule(L);
  tolua_endmodule(L);
}
