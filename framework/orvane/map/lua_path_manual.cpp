// Path finder wrappers for scripts: cells come as numbers (scripts have no cell objects), ReLoad
// takes the process-wide walkability grid (scripts have no grid objects), and point lists come
// back as Lua arrays of pathPoint objects, valid while the route that holds them lasts.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "engine/base/Array.h"
#include "engine/script/LuaBindingSupport.h"
#include "engine/script/LuaNumber.h"
#include "framework/orvane/map/LogicFinder.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/map/pathPoint.h"

namespace {

// The route owns its points and drops them at the next search: a point a script received holds a
// reference of its own, which its collector gives back (once per point, however often it is pushed).
void pushHeldPoint(lua_State* L, engine::Object* point) {
  tolua_pushusertype(L, point, "pathPoint");
  lua_pushstring(L, "tolua_gc");
  lua_rawget(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, point);
  lua_rawget(L, -2);
  const bool held = !lua_isnil(L, -1);
  lua_pop(L, 2);
  if (held) return;
  point->retain();
  tolua_register_gc(L, lua_gettop(L));
}

void pushPoints(lua_State* L, engine::Array* points) {
  const int n = points ? static_cast<int>(points->count()) : 0;
  lua_createtable(L, n, 0);
  for (int i = 0; i < n; ++i) {
    pushHeldPoint(L, points->objectAtIndex(static_cast<unsigned int>(i)));
    lua_rawseti(L, -2, i + 1);
  }
}

// finder:ReLoad() -> bool: the process-wide grid (false before SpriteMove.Init or while it is empty).
int finderReLoad(lua_State* L) {
  cmap::LogicFinder* finder = kvlua::selfAt<cmap::LogicFinder>(L, "LogicFinder", "ReLoad");
  const bool loaded = cmap::SpriteMove::slogicblock && finder->ReLoad(*cmap::SpriteMove::slogicblock);
  lua_pushboolean(L, loaded);
  return 1;
}

// finder:findPath(startX, startY, endX, endY) -> bool, cells.
int finderFindPath(lua_State* L) {
  cmap::LogicFinder* finder = kvlua::selfAt<cmap::LogicFinder>(L, "LogicFinder", "findPath");
  const cmap::IntPoint start(kvlua::intAt(L, 2), kvlua::intAt(L, 3));
  const cmap::IntPoint end(kvlua::intAt(L, 4), kvlua::intAt(L, 5));
  lua_pushboolean(L, finder->findPath(start, end));
  return 1;
}

// finder:GetPoint() -> bool[, x, y]: the first cell stepped into on the last route.
int finderGetPoint(lua_State* L) {
  cmap::LogicFinder* finder = kvlua::selfAt<cmap::LogicFinder>(L, "LogicFinder", "GetPoint");
  cmap::IntPoint cell;
  if (!finder->GetPoint(&cell)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  lua_pushboolean(L, 1);
  lua_pushinteger(L, cell.x);
  lua_pushinteger(L, cell.y);
  return 3;
}

int finderGetPathPoints(lua_State* L) {
  pushPoints(L, kvlua::selfAt<cmap::LogicFinder>(L, "LogicFinder", "getPathPoints")->getPathPoints());
  return 1;
}

int moverGetMovePoints(lua_State* L) {
  pushPoints(L, kvlua::selfAt<cmap::SpriteMove>(L, "SpriteMove", "getMovePoints")->getMovePoints());
  return 1;
}

}  // namespace

void kv_lua_path_manual(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "LogicFinder");
  tolua_function(L, "ReLoad", finderReLoad);
  tolua_function(L, "findPath", finderFindPath);
  tolua_function(L, "GetPoint", finderGetPoint);
  tolua_function(L, "getPathPoints", finderGetPathPoints);
  tolua_endmodule(L);
  tolua_beginmodule(L, "SpriteMove");
  tolua_function(L, "getMovePoints", moverGetMovePoints);
  tolua_endmodule(L);
  tolua_endmodule(L);
}
