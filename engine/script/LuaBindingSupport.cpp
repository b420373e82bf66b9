/*
 * Supports the Lua bindings with argument checks and errors, and tracks which native objects a
 * script owns. Two registry tables keyed by object address hold that: one marks adopted objects,
 * the other counts references a script took; tolua's own collection list is consulted beside them.
 * adopt and addScriptReference make the records, while takeScriptReference, collected and disown
 * use records up. A user data is a box around the object pointer, and nulling the box makes
 * objectAt report a stale handle as an error.
 */
#include "engine/script/LuaBindingSupport.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

// Follows tolua's own type checks: 1 on a match, otherwise 0 with err filled in for the caller to
// report.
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
namespace {

const char* const kOwned = "kvlua_owned";
const char* const kRetained = "kvlua_retained";

// The registry table named name, made when missing, pushed.
void pushTable(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_pushstring(L, name);
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Removes key object from the registry table named table; true when it was there.
bool removeKey(lua_State* L, const char* table, void* object) {
  bool found = false;
  lua_pushstring(L, table);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) {
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    found = !lua_isnil(L, -1);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  return found;
}

// new, new_local, the call form and delete of a class with only a shared instance.
int refuseShared(lua_State* L) {
  const char* cls = lua_tostring(L, lua_upvalueindex(1));
  const char* accessor = lua_tostring(L, lua_upvalueindex(2));
  const char* function = lua_tostring(L, lua_upvalueindex(3));
  if (function[0] == 'd') {
    return luaL_error(L, "error in function 'delete'.\n     %s is shared (%s:%s()) and never deleted from a script",
                      cls, cls, accessor);
  }
  return luaL_error(L, "error in function '%s'.\n     %s has only a shared instance: use %s:%s()", function, cls, cls,
                    accessor);
}

}  // namespace

int argumentError(lua_State* L, int index, const char* expected, const char* function) {
  return luaL_error(L, "error in function '%s'.\n     argument #%d is '%s'; '%s' expected.", function, index,
                    luaL_typename(L, index), expected);
}

// The length a script asks for, held between 0 and what is given: asking 10 of 4 gives 4, asking
// -1 gives 0.
int bodyLengthAt(lua_State* L, int index, size_t given) {
  int asked = intAt(L, index);
  if (asked <= 0) return 0;
  return static_cast<size_t>(asked) < given ? asked : static_cast<int>(std::min<size_t>(given, INT_MAX));
}

// The table that receives the method must be on top of the stack. The class metatable becomes
// upvalue 1 and must be registered before, or the upvalue is nil.
void method(lua_State* L, const char* name, lua_CFunction function, const char* className) {
  lua_pushstring(L, name);
  luaL_getmetatable(L, className);
  lua_pushcclosure(L, function, 1);
  lua_rawset(L, -3);
}

void* objectAt(lua_State* L, int index, const char* typeName, const char* function) {
  void* object = tolua_tousertype(L, index, nullptr);
  // Both error calls leave the function, so a caller never gets null. Nil is reported as a wrong
  // type; an emptied box, as forgetUserdata and forgetShared leave it, as a deleted object.
  if (!object) {
    if (lua_isnil(L, index)) argumentError(L, index, typeName, function);
    luaL_error(L, "error in function '%s'.\n     argument #%d is a deleted '%s'.", function, index, typeName);
  }
  return object;
}

void adopt(lua_State* L, void* object) {
  if (!object) return;
  pushTable(L, kOwned);
  lua_pushlightuserdata(L, object);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void addScriptReference(lua_State* L, void* object) {
  pushTable(L, kRetained);
  lua_pushlightuserdata(L, object);
  lua_pushlightuserdata(L, object);
  lua_rawget(L, -3);
  // A first reference finds nil, which lua_tonumber turns into 0, so the count starts at 1.
  lua_pushnumber(L, lua_tonumber(L, -1) + 1);
  lua_remove(L, -2);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

bool takeScriptReference(lua_State* L, void* object) {
  pushTable(L, kRetained);
  lua_pushlightuserdata(L, object);
  lua_rawget(L, -2);
  lua_Number count = lua_tonumber(L, -1);
  lua_pop(L, 1);
  // Counted references are spent before the ownership mark: an adopted object with two references
  // gives true three times, then false. The last count removes the key, so a later object at the
  // same address does not inherit it.
  if (count >= 1) {
    lua_pushlightuserdata(L, object);
    if (count > 1)
      lua_pushnumber(L, count - 1);
    else
      lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return true;
  }
  lua_pop(L, 1);
  return removeKey(L, kOwned, object);
}

// The index must be absolute, as other values are pushed before it is used again.
void forgetUserdata(lua_State* L, int index) {
  void** box = static_cast<void**>(lua_touserdata(L, index));
  if (!box || !*box) return;
  if (lua_getmetatable(L, index)) {
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
      lua_pushlightuserdata(L, *box);
      lua_rawget(L, -2);
      // The address may already map to a newer user data, whose entry must stay.
      bool same = lua_rawequal(L, -1, index) != 0;
      lua_pop(L, 1);
      if (same) {
        lua_pushlightuserdata(L, *box);
        lua_pushnil(L);
        lua_rawset(L, -3);
      }
    }
    lua_pop(L, 2);
  }
  *box = nullptr;
}

void* collected(lua_State* L, const char* typeName) {
  // Only what tolua's collection list holds (a collector a script calls itself finds nothing).
  void* object = typedAt<void>(L, 1, typeName);
  // Removing the key makes this a claim that works once: a second call for the same object gives
  // null.
  if (!object || !removeKey(L, "tolua_gc", object)) return nullptr;
  forgetUserdata(L, 1);
  return object;
}

void disown(lua_State* L, void* object) {
  // Both marks are removed before the test, so neither outlives the object. With neither present
  // the error leaves the box as it was.
  bool made = removeKey(L, kOwned, object);
  bool collectable = removeKey(L, "tolua_gc", object);
  if (!made && !collectable) {
    luaL_error(L,
               "error in function 'delete'.\n     this %s is shared or held natively: a script deletes only what it "
               "made",
               tolua_typename(L, 1));
  }
  forgetUserdata(L, 1);
}

// Empties the handles to natively held objects of this type, so that a script using one gets an
// error instead of a stale pointer. Objects marked as owned or collectable are left alone. The
// metatable must match exactly, so handles of derived classes are not touched.
void forgetShared(lua_State* L, const char* typeName) {
  int top = lua_gettop(L);
  luaL_getmetatable(L, typeName);
  int type = lua_gettop(L);
  if (!lua_istable(L, type)) {
    lua_settop(L, top);
    return;
  }
  lua_pushstring(L, "tolua_ubox");
  lua_rawget(L, type);
  int ubox = lua_gettop(L);
  pushTable(L, kOwned);
  int owned = lua_gettop(L);
  pushTable(L, "tolua_gc");
  int collectable = lua_gettop(L);
  if (!lua_istable(L, ubox)) {
    lua_settop(L, top);
    return;
  }
  // Fields already present may be cleared while the table is traversed.
  lua_pushnil(L);
  while (lua_next(L, ubox)) {
    void** box = static_cast<void**>(lua_touserdata(L, -1));
    bool ofType = false;
    if (lua_getmetatable(L, -1)) {
      ofType = lua_rawequal(L, -1, type) != 0;
      lua_pop(L, 1);
    }
    // The key is copied for each lookup, since rawget replaces it and lua_next needs the original.
    lua_pushvalue(L, -2);
    lua_rawget(L, owned);
    lua_pushvalue(L, -3);
    lua_rawget(L, collectable);
    bool made = !lua_isnil(L, -1) || !lua_isnil(L, -2);
    lua_pop(L, 3);  // the two flags and the user data: the key is on top
    if (box && ofType && !made) {
      *box = nullptr;
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, ubox);
    }
  }
  lua_settop(L, top);
}

// The class must already be registered with tolua, since its table is opened here to take the
// refusing entries.
void registerSharedOnly(lua_State* L, const char* className, const char* accessor) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, className);
  for (const char* function : {"new", "new_local", ".call", "delete"}) {
    lua_pushstring(L, function);
    lua_pushstring(L, className);
    lua_pushstring(L, accessor);
    lua_pushstring(L, function[0] == '.' ? "new_local" : function);
    lua_pushcclosure(L, refuseShared, 3);
    lua_rawset(L, -3);
  }
  tolua_endmodule(L);
  tolua_endmodule(L);
}

}  // namespace kvlua
