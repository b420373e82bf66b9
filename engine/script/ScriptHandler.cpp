/*
 * Each holder pairs a handler number with its engine's serial and looks the engine up by that
 * serial on every use, so a holder that outlives its engine reads as empty instead of following a
 * dangling pointer.
 */
#include "engine/script/ScriptHandler.h"

#include <utility>

#include "engine/script/LuaEngine.h"

namespace engine {

ScriptHandler::ScriptHandler(lua_State* L, int index) {
  unsigned long serial = LuaEngine::serialOf(L);
  if (!serial || !lua_isfunction(L, index)) return;
  handler_ = registerScriptHandler(L, index);
  engineSerial_ = handler_ ? serial : 0;
}

ScriptHandler::ScriptHandler(LuaEngine* engine, int handler) {
  if (!engine || handler <= 0) return;
  handler_ = handler;
  engineSerial_ = engine->serial();
}

ScriptHandler::ScriptHandler(ScriptHandler&& other) noexcept
    : handler_(std::exchange(other.handler_, 0)), engineSerial_(std::exchange(other.engineSerial_, 0)) {}

ScriptHandler& ScriptHandler::operator=(ScriptHandler&& other) noexcept {
  if (this != &other) {
    // The number held so far is freed first; without the self-check above, a self-move would free
    // the very number it should keep.
    reset();
    handler_ = std::exchange(other.handler_, 0);
    engineSerial_ = std::exchange(other.engineSerial_, 0);
  }
  return *this;
}

LuaEngine* ScriptHandler::engine() const { return handler_ ? LuaEngine::liveEngine(engineSerial_) : nullptr; }

int ScriptHandler::get() const { return engine() ? handler_ : 0; }

void ScriptHandler::reset() {
  if (LuaEngine* owner = engine()) owner->removeScriptHandler(handler_);
  handler_ = 0;
  engineSerial_ = 0;
}

}  // namespace engine
