// KvPackageManager:getFileData(name) for scripts: the member's bytes as one Lua string (zeros kept), or
// nil; the block the manager allocated is freed here. KvPackgePatchLuaDelegate's delete also stops the
// delivery, so a deleted delegate stops calling its handler while the merger still holds it.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "engine/script/LuaBindingSupport.h"
#include "framework/orvane/package/KvPackageManager.h"
#include "framework/orvane/package/KvPackgePatchLuaDelegate.h"

namespace {

int getFileData(lua_State* L) {
  auto* self = kvlua::selfAt<KvPackageManager>(L, "KvPackageManager", "getFileData");
  const char* name = lua_tostring(L, 2);
  if (!name) return kvlua::argumentError(L, 2, "string", "getFileData");
  long size = 0;
  unsigned char* data = self->getFileData(name, &size);
  if (!data) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushlstring(L, reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  delete[] data;
  return 1;
}

// delete: the delegate stops delivering and the script's reference goes. A new_local delegate also
// leaves tolua's collection list, or its collector would release that reference a second time.
int deleteLuaDelegate(lua_State* L) {
  auto* self = kvlua::selfAt<KvPackgePatchLuaDelegate>(L, "KvPackgePatchLuaDelegate", "delete");
  kvlua::disown(L, self);
  self->stop();
  kvlua::destroy(self);
  return 0;
}

}  // namespace

void kv_lua_package_manual(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "KvPackageManager");
  tolua_function(L, "getFileData", getFileData);
  tolua_endmodule(L);
  tolua_beginmodule(L, "KvPackgePatchLuaDelegate");
  tolua_function(L, "delete", deleteLuaDelegate);
  tolua_endmodule(L);
  tolua_endmodule(L);
  kvlua::registerSharedOnly(L, "KvPackageManager", "Instance");
}
