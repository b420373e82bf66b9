// Wrappers whose texts may hold zero bytes, so they go through length-aware Lua strings rather
// than the generated C-string wrappers: Base64Code both ways.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <string>

#include "engine/script/LuaBindingSupport.h"
#include "framework/orvane/utils/Base64Code.h"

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

}  // namespace

void kv_lua_utils_manual(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "Base64Code");
  tolua_function(L, "encode", encode);
  tolua_function(L, "decode", decode);
  tolua_endmodule(L);
  tolua_endmodule(L);
}
