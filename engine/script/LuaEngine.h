// The engine's default Lua engine: builds the script state in its fixed order and offers the
// handler-call operations through which native code calls script handlers (on the engine thread only).
#pragma once

extern "C" {
#include <lua.h>
}

#include "engine/script/LuaStack.h"

namespace engine {

class LuaEngine {
 public:
  // Modules that live above the engine (the framework's binding module, a host's table) open after
  // the engine's bindings; loaders are inserted last. Add them before the first defaultEngine().
  using StateHook = void (*)(lua_State*);
  static void addModuleHook(StateHook openModules);
  static void addLoaderHook(StateHook insertLoaders);
  static void clearHooks();

  // Created on first use; the state is prepared in order: libraries, engine bindings, module hook,
  // handler registry, "cjson"/"cjson.safe" preloads, the logging print, loader hook.
  static LuaEngine* defaultEngine();
  // Test reset: closes the state.
  static void purgeDefaultEngine();

  // Each engine gets a serial of its own (never reused), kept in its state's registry, so a handler
  // can tell its engine from a later one at the same address.
  unsigned long serial() const { return serial_; }
  // The serial of the engine whose state L is (or is a thread of); 0 for a state of no engine.
  static unsigned long serialOf(lua_State* L);
  // The engine with that serial while it lives; null once it is gone. Never creates one.
  static LuaEngine* liveEngine(unsigned long serial);

  LuaStack* getLuaStack() const { return stack_; }

  int executeString(const char* code) { return stack_->executeString(code); }
  int executeGlobalFunction(const char* name) { return stack_->executeGlobalFunction(name); }
  void addSearchPath(const char* path) { stack_->addSearchPath(path); }
  void removeScriptHandler(int handler) { stack_->removeHandler(handler); }

  // The engine's own operations.
  int executeSchedule(int handler, float dt);
  // The generic named event: the name and, when given, the object typed as typeName
  // ("Object" when no name is given).
  int executeEvent(int handler, const char* eventName, void* object = nullptr, const char* typeName = nullptr);

  // Object arguments are pushed as light user data.
  int executeControlEvent(int handler, int event);
  int executeFunctionWithObject(int handler, void* object, int value);
  int executeSceneEvent(int handler, void* scene, int event, const char* text);
  int executeTableViewDataSourceEvent(int handler, int event, void* view, unsigned index, void* data);
  int executeTableViewTouchEvent(int handler, void* view, void* cell, float x, float y);
  int executeBagBoxDataSourceEvent(int handler, void* box, int a, float b, float c, void* data);
  int executeGridBoxDataSourceEvent(int handler, void* box, int a, float b, float c, void* node);
  int executeGirdBoxTouchEvent(int handler, int event, void* box, int index, void* touch);
  int executeJoyRockerDelegate(int handler, int event, void* joystick, int value);
  int executeHttpEvent(int handler, int code, const char* text, const char* data, int length);
  int executeKvScrollView(int handler, void* view, int event, float x, float y);
  int executeRichBoxTouchEvent(int handler, const char* text, void* touch);
  int executeSpriteActionEvent(int handler, int a, int b);
  int executeLoadingBackground(int handler, float value, const char* text);
  int executeRenderSprLoad(int handler, void* node, int value);
  int executeLoginCB(int handler, const char* data, int length, int code);
  int executePatchCallBack(int handler, int a, int b, int c, int d);
  int executeDownloadCallBack(int handler, int a, int b, const char* text, float value);

 private:
  LuaEngine(LuaStack* stack, unsigned long serial) : stack_(stack), serial_(serial) {}
  ~LuaEngine();

  LuaStack* stack_;
  unsigned long serial_;
};

// Which script engine the engine's objects report to (set at start-up).
class ScriptEngineManager {
 public:
  static ScriptEngineManager* sharedManager();
  void setScriptEngine(LuaEngine* engine) { engine_ = engine; }
  LuaEngine* getScriptEngine() const { return engine_; }
  void removeScriptEngine() { engine_ = nullptr; }

 private:
  LuaEngine* engine_ = nullptr;
};

}  // namespace engine
