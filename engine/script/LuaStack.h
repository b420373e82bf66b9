// One Lua state (LuaJIT) with the tolua++ runtime, the handler registry and the handler-call protocol.
// Handler numbers name Lua functions kept in a registry table; native objects store only the number.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace engine {

class LuaStack {
 public:
  // A new state with the standard libraries, the tolua++ runtime and an empty handler registry.
  static LuaStack* create();
  ~LuaStack();
  LuaStack(const LuaStack&) = delete;
  LuaStack& operator=(const LuaStack&) = delete;

  lua_State* getLuaState() const { return L_; }
  // The table behind handler numbers; opened once while the state is prepared.
  void openHandlerRegistry();

  // Registers the function at the given stack index; every call hands out a new positive number.
  int registerHandler(int index);
  // Forgets the function behind the number (later calls with it do nothing).
  void removeHandler(int handler);
  // Pushes the function behind the number; false (nothing pushed) when it names no function.
  bool pushHandler(int handler);

  // Inline: every handler call pushes its arguments through these.
  void pushInt(int v) { lua_pushinteger(L_, v); }
  void pushFloat(float v) { lua_pushnumber(L_, v); }
  void pushNumber(double v) { lua_pushnumber(L_, v); }
  void pushBoolean(bool v) { lua_pushboolean(L_, v ? 1 : 0); }
  void pushString(const char* s);
  void pushString(const char* s, int length);
  void pushNil() { lua_pushnil(L_); }
  void pushLightUserdata(void* p) { lua_pushlightuserdata(L_, p); }
  // Typed tolua++ user data; a null object is pushed as nil, an object of an unbound type as a pointer.
  void pushObject(void* object, const char* typeName);

  // The handler-call algorithm: pushArgs pushes the arguments and returns how many it pushed.
  // Errors go to "__G__TRACKBACK__" when it is a function, else to "error_print". The result is the
  // handler's number (clamped to int), 1/0 for a boolean, 0 otherwise. The stack top found on entry
  // is restored, so a call from inside a wrapper keeps the wrapper's frame. Handler 0, or a number
  // that names no function, calls nothing. Every callback into scripts comes through here, so the
  // function is found with two array lookups and the error handler is looked up only on an error.
  template <typename PushArgs>
  int callHandler(int handler, PushArgs&& pushArgs) {
    if (handler == 0) return 0;
    const int base = lua_gettop(L_);
    if (!pushCallFrame(handler)) return 0;
    return callFrame(pushArgs(*this), base);
  }
  int callHandler(int handler, std::nullptr_t) {
    return callHandler(handler, [](LuaStack&) { return 0; });
  }
  // Calls the function behind the handler with numArgs values already on top of the stack.
  int executeFunctionByHandler(int handler, int numArgs);

  // Runs a chunk of source text; 0 on success, the Lua status otherwise (the error is logged).
  int executeString(const char* code, const char* chunkName = "string");
  // Calls a global function with no arguments; its integer result as in callHandler.
  int executeGlobalFunction(const char* name);
  void addSearchPath(const char* path);
  void clean();
  // Errors that reached native code through the calls above (handlers, chunks); a host that runs a
  // game's scripts as a check reads it at the end.
  int errorCount() const { return errorCount_; }

 private:
  explicit LuaStack(lua_State* L) : L_(L) {}
  int resultOf(int index);
  int callPrepared(int numArgs, int base);
  // Pushes the handler table, the message handler and the handler's function above the top; false
  // (nothing left pushed) when the number names no function.
  bool pushCallFrame(int handler);
  // Calls the function pushed by pushCallFrame with the numArgs values above it.
  int callFrame(int numArgs, int base);
  void reportError(bool traced);

  int handlersRef_ = LUA_NOREF;       // the handler table, by registry slot
  int messageHandlerRef_ = LUA_NOREF; // the message handler used while handlers run

  lua_State* L_;
  int errorCount_ = 0;
};

// Registers the function at the stack index of any state whose handler registry is open (the
// binding layer turns function arguments into handler numbers with it); 0 when it is not open.
int registerScriptHandler(lua_State* L, int index);
// The same state-level access for pushing and forgetting (wrappers that compare or release handlers).
bool pushScriptHandler(lua_State* L, int handler);
void removeScriptHandler(lua_State* L, int handler);

}  // namespace engine
