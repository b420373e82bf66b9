// The armature bindings tolua++ cannot express.
extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "engine/armature/ArmatureDataManager.h"
#include "engine/script/LuaBindingSupport.h"

namespace {

// ArmatureDataManager:destroyInstance(): user data of the destroyed manager reads as null afterwards.
int destroyInstance(lua_State* L) {
  engine::ArmatureDataManager::destroyInstance();
  kvlua::forgetShared(L, "ArmatureDataManager");
  return 0;
}

}  // namespace

void kvlua_open_armature_manual(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "ArmatureDataManager");
  tolua_function(L, "destroyInstance", destroyInstance);
  tolua_endmodule(L);
  tolua_endmodule(L);
}
