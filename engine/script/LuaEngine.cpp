/*
 * Builds the one default Lua engine and carries native events into script handlers. Hooks added
 * beforehand wait in two lists until the first defaultEngine() call runs them against the new
 * state, then the engine stamps that state with its serial. The same serial later leads from a Lua
 * state or a stored handler back to the engine, or to null once that engine is gone. The execute
 * operations share one shape: each hands callHandler a function that pushes the arguments in the
 * order the script receives them and returns how many it pushed.
 */
#include "engine/script/LuaEngine.h"

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
}

#include "engine/base/Log.h"
#include "engine/script/LuaEngineBindings.h"

namespace engine {
namespace {

// A function-local static is constructed on the first call, so a hook can be added even while
// other files' static objects are still being initialised.
std::vector<LuaEngine::StateHook>& moduleHooks() {
  static std::vector<LuaEngine::StateHook> hooks;
  return hooks;
}
std::vector<LuaEngine::StateHook>& loaderHooks() {
  static std::vector<LuaEngine::StateHook> hooks;
  return hooks;
}
LuaEngine* g_default = nullptr;
// Incremented before use, so the first engine gets 1 and 0 stays free to mean no engine.
unsigned long g_lastSerial = 0;
// Registry key of the owning engine's serial.
const char kEngineSerial[] = "kv.engine.serial";

// print writes one log line: its arguments through tostring, separated by tabs.
int logPrint(lua_State* L) {
  // Counted before tostring is pushed; that function then sits at n + 1, outside the range the
  // loop prints.
  int n = lua_gettop(L);
  std::string line;
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (!s) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) line += '\t';
    line.append(s, len);
    lua_pop(L, 1);
  }
  // The text goes through "%s" because a script may print percent signs, which would otherwise be
  // read as format directives.
  log("%s", line.c_str());
  return 0;
}

// Makes require(name) find a built-in module: open runs at the first require, not here. The
// package library must already be loaded, and both tables are popped, so the stack ends as it
// began.
void preload(lua_State* L, const char* name, lua_CFunction open) {
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "preload");
  lua_pushcfunction(L, open);
  lua_setfield(L, -2, name);
  lua_pop(L, 2);
}

const char* orEmpty(const char* s) { return s ? s : ""; }

}  // namespace

void LuaEngine::addModuleHook(StateHook openModules) { moduleHooks().push_back(openModules); }
void LuaEngine::addLoaderHook(StateHook insertLoaders) { loaderHooks().push_back(insertLoaders); }
void LuaEngine::clearHooks() {
  moduleHooks().clear();
  loaderHooks().clear();
}

LuaEngine* LuaEngine::defaultEngine() {
  if (g_default) return g_default;
  LuaStack* stack = LuaStack::create();
  if (!stack) return nullptr;
  // g_default is still null and the serial not yet stored while the hooks below run. A hook must
  // work on the L it receives: calling defaultEngine() would start another build, and serialOf(L)
  // still gives 0.
  lua_State* L = stack->getLuaState();
  openEngineBindings(L);
  for (StateHook hook : moduleHooks()) hook(L);
  stack->openHandlerRegistry();
  preload(L, "cjson", luaopen_cjson);
  preload(L, "cjson.safe", luaopen_cjson_safe);
  // Replaces the global print of the standard library, so it has to come after the libraries are
  // open.
  lua_register(L, "print", logPrint);
  for (StateHook hook : loaderHooks()) hook(L);
  // Drops whatever the bindings or hooks left on the stack.
  lua_settop(L, 0);
  unsigned long serial = ++g_lastSerial;
  lua_pushnumber(L, static_cast<lua_Number>(serial));
  lua_setfield(L, LUA_REGISTRYINDEX, kEngineSerial);
  g_default = new LuaEngine(stack, serial);
  return g_default;
}

void LuaEngine::purgeDefaultEngine() {
  // Uninstalls the default engine only; a different installed engine stays in place.
  if (ScriptEngineManager::sharedManager()->getScriptEngine() == g_default)
    ScriptEngineManager::sharedManager()->removeScriptEngine();
  // Objects the closing state collects free their handlers through no engine: it is already gone.
  LuaEngine* closing = g_default;
  // From here liveEngine() no longer matches this serial, even while the delete below is still
  // closing the state.
  g_default = nullptr;
  delete closing;
}

// The engine owns the stack it was constructed with.
LuaEngine::~LuaEngine() { delete stack_; }

// Coroutines share the registry of their main state, so L may be either one. A missing entry reads
// as nil and gives 0.
unsigned long LuaEngine::serialOf(lua_State* L) {
  if (!L) return 0;
  lua_getfield(L, LUA_REGISTRYINDEX, kEngineSerial);
  unsigned long serial = lua_type(L, -1) == LUA_TNUMBER ? static_cast<unsigned long>(lua_tonumber(L, -1)) : 0;
  lua_pop(L, 1);
  return serial;
}

// Looks at the installed engine first, then at the default one, which may exist without being
// installed. After a purge and a rebuild, a handler holding serial 1 gets null although engine 2
// is running.
LuaEngine* LuaEngine::liveEngine(unsigned long serial) {
  if (!serial) return nullptr;
  LuaEngine* installed = ScriptEngineManager::sharedManager()->getScriptEngine();
  if (installed && installed->serial_ == serial) return installed;
  return g_default && g_default->serial_ == serial ? g_default : nullptr;
}

int LuaEngine::executeSchedule(int handler, float dt) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushFloat(dt);
    return 1;
  });
}

// Without an object the handler receives one argument, the name alone. With one it receives two,
// the second typed, so the script can call the bound methods on it.
int LuaEngine::executeEvent(int handler, const char* eventName, void* object, const char* typeName) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushString(orEmpty(eventName));
    if (!object) return 1;
    s.pushObject(object, typeName ? typeName : "Object");
    return 2;
  });
}

int LuaEngine::executeControlEvent(int handler, int event) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushInt(event);
    return 1;
  });
}

int LuaEngine::executeFunctionWithObject(int handler, void* object, int value) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushLightUserdata(object);
    s.pushInt(value);
    return 2;
  });
}

int LuaEngine::executeSceneEvent(int handler, void* scene, int event, const char* text) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushLightUserdata(scene);
    s.pushInt(event);
    s.pushString(orEmpty(text));
    return 3;
  });
}

int LuaEngine::executeTableViewDataSourceEvent(int handler, int event, void* view, unsigned index, void* data) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushInt(event);
    s.pushLightUserdata(view);
    // Pushed as a number, not an int, because an unsigned index can exceed the int range.
    s.pushNumber(index);
    s.pushLightUserdata(data);
    return 4;
  });
}

int LuaEngine::executeTableViewTouchEvent(int handler, void* view, void* cell, float x, float y) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushLightUserdata(view);
    s.pushLightUserdata(cell);
    s.pushFloat(x);
    s.pushFloat(y);
    return 4;
  });
}

int LuaEngine::executeBagBoxDataSourceEvent(int handler, void* box, int a, float b, float c, void* data) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushLightUserdata(box);
    s.pushInt(a);
    s.pushFloat(b);
    s.pushFloat(c);
    s.pushLightUserdata(data);
    return 5;
  });
}

// Same five arguments in the same order; node takes the place of data.
int LuaEngine::executeGridBoxDataSourceEvent(int handler, void* box, int a, float b, float c, void* node) {
  return executeBagBoxDataSourceEvent(handler, box, a, b, c, node);
}

// The event precedes the box here, whereas executeKvScrollView passes its view first; scripts
// depend on each order.
int LuaEngine::executeGirdBoxTouchEvent(int handler, int event, void* box, int index, void* touch) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushInt(event);
    s.pushLightUserdata(box);
    s.pushInt(index);
    s.pushLightUserdata(touch);
    return 4;
  });
}

int LuaEngine::executeJoyRockerDelegate(int handler, int event, void* joystick, int value) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushInt(event);
    s.pushLightUserdata(joystick);
    s.pushInt(value);
    return 3;
  });
}

int LuaEngine::executeHttpEvent(int handler, int code, const char* text, const char* data, int length) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushInt(code);
    s.pushString(orEmpty(text));
    // The explicit length lets the body contain zero bytes. Null data, or a length of 0 or below,
    // such as -1, arrives as an empty string.
    s.pushString(data ? data : "", data && length > 0 ? length : 0);
    return 3;
  });
}

int LuaEngine::executeKvScrollView(int handler, void* view, int event, float x, float y) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushLightUserdata(view);
    s.pushInt(event);
    s.pushFloat(x);
    s.pushFloat(y);
    return 4;
  });
}

int LuaEngine::executeRichBoxTouchEvent(int handler, const char* text, void* touch) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushString(orEmpty(text));
    s.pushLightUserdata(touch);
    return 2;
  });
}

int LuaEngine::executeSpriteActionEvent(int handler, int a, int b) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushInt(a);
    s.pushInt(b);
    return 2;
  });
}

int LuaEngine::executeLoadingBackground(int handler, float value, const char* text) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushFloat(value);
    s.pushString(orEmpty(text));
    return 2;
  });
}

int LuaEngine::executeRenderSprLoad(int handler, void* node, int value) {
  return executeFunctionWithObject(handler, node, value);
}

// The data comes before the code, the reverse of executeHttpEvent; null data or a non-positive
// length again becomes an empty string.
int LuaEngine::executeLoginCB(int handler, const char* data, int length, int code) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushString(data ? data : "", data && length > 0 ? length : 0);
    s.pushInt(code);
    return 2;
  });
}

int LuaEngine::executePatchCallBack(int handler, int a, int b, int c, int d) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushInt(a);
    s.pushInt(b);
    s.pushInt(c);
    s.pushInt(d);
    return 4;
  });
}

int LuaEngine::executeDownloadCallBack(int handler, int a, int b, const char* text, float value) {
  return stack_->callHandler(handler, [&](LuaStack& s) {
    s.pushInt(a);
    s.pushInt(b);
    s.pushString(orEmpty(text));
    s.pushFloat(value);
    return 4;
  });
}

// Created on first use with no engine installed. The manager only points at an engine: removing
// one clears the pointer and leaves its deletion to purgeDefaultEngine().
ScriptEngineManager* ScriptEngineManager::sharedManager() {
  static ScriptEngineManager manager;
  return &manager;
}

}  // namespace engine
