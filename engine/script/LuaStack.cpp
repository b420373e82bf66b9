/*
 * Runs Lua code and script functions from native code, and keeps the functions native code calls
 * later in a registry table under integer ids. openHandlerRegistry has to run first, or
 * registration yields 0 and no handler is found. A handler call takes one of two routes:
 * pushCallFrame, then the arguments, then callFrame; or arguments first, then
 * executeFunctionByHandler, which slips the function beneath them. Both end in a protected call,
 * turn the single result into an int and cut the stack back to its height before the call.
 */
#include "engine/script/LuaStack.h"

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "engine/base/Log.h"
#include "engine/script/LuaNumber.h"

namespace engine {
namespace {

// Registry keys of the handler table and of its counter.
const char kHandlers[] = "kv.handlers";
const char kHandlerCounter[] = "kv.handlers.next";

// The message handler of handler calls: the script's "__G__TRACKBACK__" when it is a function (looked
// up only now, when an error happened), else the message as it is.
int messageHandler(lua_State* L) {
  lua_getglobal(L, "__G__TRACKBACK__");
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return 1;
  }
  // Puts the traceback function beneath the message, so [message, function] becomes [function,
  // message] and the call passes one argument.
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

}  // namespace

LuaStack* LuaStack::create() {
  lua_State* L = luaL_newstate();
  if (!L) {
    log("LuaStack: cannot create a Lua state");
    return nullptr;
  }
  luaL_openlibs(L);
  tolua_open(L);
  return new LuaStack(L);
}

// A second call returns early, so ids already handed out stay valid. The named registry field and
// handlersRef_ lead to the same table; the integer reference spares pushCallFrame the lookup by
// name.
void LuaStack::openHandlerRegistry() {
  lua_getfield(L_, LUA_REGISTRYINDEX, kHandlers);
  bool open = lua_istable(L_, -1);
  lua_pop(L_, 1);
  if (open) return;
  lua_newtable(L_);
  lua_pushvalue(L_, -1);
  lua_setfield(L_, LUA_REGISTRYINDEX, kHandlers);
  handlersRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
  lua_pushinteger(L_, 0);
  lua_setfield(L_, LUA_REGISTRYINDEX, kHandlerCounter);
  lua_pushcfunction(L_, messageHandler);
  messageHandlerRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
}

// On success three slots are added: table, message handler, function. On failure nothing stays on
// the stack, so the caller must not go on to callFrame.
bool LuaStack::pushCallFrame(int handler) {
  if (handlersRef_ == LUA_NOREF) return false;
  // The table stays below the message handler until the frame is dropped: nothing is moved.
  lua_rawgeti(L_, LUA_REGISTRYINDEX, handlersRef_);
  lua_rawgeti(L_, LUA_REGISTRYINDEX, messageHandlerRef_);
  lua_rawgeti(L_, -2, handler);
  if (!lua_isfunction(L_, -1)) {
    lua_pop(L_, 3);
    return false;
  }
  return true;
}

// base is the stack top before pushCallFrame. With base 5 the table is at 6, the message handler
// at 7 (base + 2) and the function at 8, with the arguments above it.
int LuaStack::callFrame(int numArgs, int base) {
  int result = 0;
  if (lua_pcall(L_, numArgs, 1, base + 2) != 0) {
    lua_getglobal(L_, "__G__TRACKBACK__");
    const bool traced = lua_isfunction(L_, -1);
    lua_pop(L_, 1);
    reportError(traced);
  } else {
    result = resultOf(-1);
  }
  lua_settop(L_, base);
  return result;
}

// The error object is on top; a script's traceback function has already seen it. Every error
// counts (a host's --strict reads the count).
void LuaStack::reportError(bool traced) {
  ++errorCount_;
  if (traced) return;
  const char* msg = lua_tostring(L_, -1);
  // Copied before the pop, because Lua may collect the string once it has left the stack.
  std::string text = msg ? msg : "(error object is not a string)";
  lua_pop(L_, 1);
  lua_getglobal(L_, "error_print");
  if (lua_isfunction(L_, -1)) {
    lua_pushstring(L_, text.c_str());
    lua_pcall(L_, 1, 0, 0);
  } else {
    log("[LUA ERROR] %s", text.c_str());
  }
}

LuaStack::~LuaStack() { lua_close(L_); }

int LuaStack::registerHandler(int index) { return registerScriptHandler(L_, index); }

int registerScriptHandler(lua_State* L, int index) {
  // The pushes below would shift a relative index, so it is made absolute: -1 with three values on
  // the stack becomes 3. Pseudo-indices such as upvalues are left as they are.
  index = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
  lua_getfield(L, LUA_REGISTRYINDEX, kHandlers);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    log("LuaStack: the handler registry is not open");
    return 0;
  }
  lua_getfield(L, LUA_REGISTRYINDEX, kHandlerCounter);
  // The counter starts at 0, so the first id is 1 and 0 can stand for failure. Removing a handler
  // does not give its id back.
  int id = static_cast<int>(lua_tointeger(L, -1)) + 1;
  lua_pop(L, 1);
  lua_pushinteger(L, id);
  lua_setfield(L, LUA_REGISTRYINDEX, kHandlerCounter);
  lua_pushvalue(L, index);
  lua_rawseti(L, -2, id);
  lua_pop(L, 1);
  return id;
}

void LuaStack::removeHandler(int handler) { removeScriptHandler(L_, handler); }

void removeScriptHandler(lua_State* L, int handler) {
  if (handler <= 0) return;
  lua_getfield(L, LUA_REGISTRYINDEX, kHandlers);
  if (lua_istable(L, -1)) {
    // Setting the slot to nil lets Lua collect the function; an id that is already gone does no
    // harm.
    lua_pushnil(L);
    lua_rawseti(L, -2, handler);
  }
  lua_pop(L, 1);
}

bool LuaStack::pushHandler(int handler) { return pushScriptHandler(L_, handler); }

bool pushScriptHandler(lua_State* L, int handler) {
  lua_getfield(L, LUA_REGISTRYINDEX, kHandlers);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_rawgeti(L, -1, handler);
  lua_remove(L, -2);
  if (lua_isfunction(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

void LuaStack::pushString(const char* s) {
  if (s) lua_pushstring(L_, s);
  else lua_pushnil(L_);
}
void LuaStack::pushString(const char* s, int length) {
  // The explicit length keeps zero bytes inside the data.
  if (s && length >= 0) lua_pushlstring(L_, s, static_cast<size_t>(length));
  else lua_pushnil(L_);
}
void LuaStack::pushObject(void* object, const char* typeName) {
  if (!object) {
    lua_pushnil(L_);
    return;
  }
  // tolua++ cannot push a type it never registered; such an object goes as a bare pointer.
  luaL_getmetatable(L_, typeName);
  bool known = lua_istable(L_, -1);
  lua_pop(L_, 1);
  if (known) {
    tolua_pushusertype(L_, object, typeName);
  } else {
    log("LuaStack: type '%s' is not bound; pushed as a pointer", typeName);
    lua_pushlightuserdata(L_, object);
  }
}

// Numbers are clamped and truncated (3.7 gives 3, 3e9 gives 2147483647) and true gives 1. Strings,
// even numeric ones, nil and tables give 0.
int LuaStack::resultOf(int index) {
  switch (lua_type(L_, index)) {
    case LUA_TNUMBER: return kvlua::clampToInt(lua_tonumber(L_, index));
    case LUA_TBOOLEAN: return lua_toboolean(L_, index) ? 1 : 0;
    default: return 0;
  }
}

// The function sits below its numArgs arguments; base is the stack top before the call began.
int LuaStack::callPrepared(int numArgs, int base) {
  lua_getglobal(L_, "__G__TRACKBACK__");
  int handlerIndex = 0;
  if (lua_isfunction(L_, -1)) {
    // With base 0 and two arguments the traceback lands at 4 and moves to 1, below the function;
    // handlerIndex is then 4 - 2 - 1 = 1.
    lua_insert(L_, -(numArgs + 2));
    handlerIndex = lua_gettop(L_) - numArgs - 1;
  } else {
    lua_pop(L_, 1);
  }
  int result = 0;
  if (lua_pcall(L_, numArgs, 1, handlerIndex) != 0) {
    reportError(handlerIndex != 0);
  } else {
    result = resultOf(-1);
  }
  lua_settop(L_, base);
  return result;
}

// The numArgs values on top of the stack are consumed even when the handler is not found.
int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
  int base = lua_gettop(L_) - numArgs;
  if (handler == 0 || !pushHandler(handler)) {
    lua_settop(L_, base);
    return 0;
  }
  lua_insert(L_, -(numArgs + 1));
  return callPrepared(numArgs, base);
}

// Returns Lua's status, 0 for success, not a value from the chunk. Load and run errors both count,
// and go straight to the log without the script's traceback or error_print.
int LuaStack::executeString(const char* code, const char* chunkName) {
  int base = lua_gettop(L_);
  int status = luaL_loadbuffer(L_, code, std::strlen(code), chunkName);
  if (status == 0) status = lua_pcall(L_, 0, 0, 0);
  if (status != 0) {
    ++errorCount_;
    const char* msg = lua_tostring(L_, -1);
    log("[LUA ERROR] %s", msg ? msg : "(error object is not a string)");
  }
  lua_settop(L_, base);
  return status;
}

int LuaStack::executeGlobalFunction(const char* name) {
  int base = lua_gettop(L_);
  lua_getglobal(L_, name);
  if (!lua_isfunction(L_, -1)) {
    log("[LUA ERROR] name '%s' does not represent a Lua function", name);
    lua_settop(L_, base);
    return 0;
  }
  return callPrepared(0, base);
}

void LuaStack::addSearchPath(const char* path) {
  lua_getglobal(L_, "package");
  lua_getfield(L_, -1, "path");
  const char* current = lua_tostring(L_, -1);
  // Appended, so earlier entries win: "a/?.lua" with path "b" becomes "a/?.lua;b/?.lua".
  lua_pushfstring(L_, "%s;%s/?.lua", current ? current : "", path);
  lua_setfield(L_, -3, "path");
  lua_pop(L_, 2);
}

void LuaStack::clean() { lua_settop(L_, 0); }

}  // namespace engine
