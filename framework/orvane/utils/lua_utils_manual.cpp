// Wrappers whose texts may hold zero bytes, so they go through length-aware Lua strings rather
// than the generated C-string wrappers: Base64Code both ways and KvEasyMail's attachment data.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <string>

#include "engine/script/LuaBindingSupport.h"
#include "framework/orvane/utils/Base64Code.h"
#include "framework/orvane/utils/KvEasyMail.h"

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

// An absent or non-text argument is an empty text, as in the generated wrappers.
std::string textAt(lua_State* L, int index) {
  size_t length = 0;
  const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
  return text ? std::string(text, length) : std::string();
}

// The result, then copies of the three texts, as every KvEasyMail wrapper gives them back.
int addAttachment(lua_State* L) {
  KvEasyMail* self = kvlua::selfAt<KvEasyMail>(L, "KvEasyMail", "AddAttachment");
  const std::string fileName = textAt(L, 2);
  const std::string contentType = textAt(L, 3);
  const std::string data = textAt(L, 4);
  lua_pushboolean(L, self->AddAttachment(fileName, contentType, data));
  for (const std::string* text : {&fileName, &contentType, &data}) lua_pushlstring(L, text->data(), text->size());
  return 4;
}

}  // namespace

void kv_lua_utils_manual(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "Base64Code");
  tolua_function(L, "encode", encode);
  tolua_function(L, "decode", decode);
  tolua_endmodule(L);
  tolua_beginmodule(L, "KvEasyMail");
  tolua_function(L, "AddAttachment", addAttachment);
  tolua_endmodule(L);
  tolua_endmodule(L);
}
