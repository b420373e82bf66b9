// A script handler that native code keeps: the handler number and the script engine it was registered
// in. It frees the number through that engine when dropped or reassigned, and does nothing once the
// engine is gone (no script state is ever opened to free one). Engine thread only.
#pragma once

extern "C" {
#include <lua.h>
}

namespace engine {

class LuaEngine;

class ScriptHandler {
 public:
  ScriptHandler() = default;
  // Registers the function at index of L (nothing for any other value) in the registry of the engine
  // that owns L; empty when L belongs to no engine.
  ScriptHandler(lua_State* L, int index);
  // Takes over a number already registered in engine (nullptr or 0: empty).
  ScriptHandler(LuaEngine* engine, int handler);
  ~ScriptHandler() { reset(); }

  ScriptHandler(ScriptHandler&& other) noexcept;
  ScriptHandler& operator=(ScriptHandler&& other) noexcept;
  ScriptHandler(const ScriptHandler&) = delete;
  ScriptHandler& operator=(const ScriptHandler&) = delete;

  // The number, 0 when empty or when its engine is gone; what the handler-call operations take.
  int get() const;
  explicit operator bool() const { return get() != 0; }
  // The engine to call it through: null when empty or when its engine is gone.
  LuaEngine* engine() const;
  // Frees the number now (the holder stays, empty).
  void reset();

 private:
  int handler_ = 0;
  unsigned long engineSerial_ = 0;
};

}  // namespace engine
