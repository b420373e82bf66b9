/*
 * Connects Lua scripts to the engine's text input in both directions. Two of the script functions
 * push text and key presses into the IME dispatcher and return whether something took them; the
 * third wraps a Lua function in a delegate and attaches it, so that typing calls the script. One
 * delegate is held at a time, in a function-level static that the attach call and the shutdown
 * hook share.
 */
#include "host/TextInput.h"

#include <memory>
#include <string>
#include <utility>

extern "C" {
#include <lauxlib.h>
}

#include "engine/base/ShutdownHooks.h"
#include "engine/director/IMEDispatcher.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptHandler.h"

namespace {

// A script's handler as the dispatcher's delegate: handler("insert", text), handler("backspace"),
// handler("return").
class ScriptTextDelegate : public engine::IMEDelegate {
 public:
  explicit ScriptTextDelegate(engine::ScriptHandler handler) : handler_(std::move(handler)) {}

  void insertText(const std::string& text) override { call("insert", &text); }
  void deleteBackward() override { call("backspace", nullptr); }
  void insertReturn() override { call("return", nullptr); }

 private:
  void call(const char* kind, const std::string* text) {
    engine::LuaEngine* lua = handler_.engine();
    if (!lua) return;
    // The lambda pushes the handler's arguments and returns their count: 1 for a key, 2 for text.
    lua->getLuaStack()->callHandler(handler_.get(), [&](engine::LuaStack& s) {
      s.pushString(kind);
      if (!text) return 1;
      s.pushString(text->data(), static_cast<int>(text->size()));
      return 2;
    });
  }

  engine::ScriptHandler handler_;
};

std::unique_ptr<ScriptTextDelegate>& scriptDelegate() {
  static std::unique_ptr<ScriptTextDelegate> delegate;
  return delegate;
}

int hostInput(lua_State* L) {
  size_t length = 0;
  // The length is taken along, so text with zero bytes inside arrives whole.
  const char* text = luaL_checklstring(L, 1, &length);
  lua_pushboolean(L, engine::IMEDispatcher::sharedDispatcher()->dispatchInsertText(std::string(text, length)));
  return 1;
}

int hostKey(lua_State* L) {
  static const char* const kKeys[] = {"backspace", "return", nullptr};
  engine::IMEDispatcher* ime = engine::IMEDispatcher::sharedDispatcher();
  // luaL_checkoption returns the index in kKeys, 0 for backspace and 1 for return, and raises an
  // error for another name.
  const bool taken = luaL_checkoption(L, 1, nullptr, kKeys) == 0 ? ime->dispatchDeleteBackward() : ime->dispatchReturn();
  lua_pushboolean(L, taken);
  return 1;
}

// kvhost.textInput(handler) attaches the handler (replacing an earlier one); nil detaches it.
int hostTextInput(lua_State* L) {
  // Checked before the reset below, so a wrong argument raises an error and leaves the old handler
  // in place.
  if (!lua_isnoneornil(L, 1)) luaL_checktype(L, 1, LUA_TFUNCTION);
  std::unique_ptr<ScriptTextDelegate>& delegate = scriptDelegate();
  // The old handler goes back to the state before the new one is taken.
  delegate.reset();
  if (lua_isnoneornil(L, 1)) return 0;
  engine::ScriptHandler handler(L, 1);
  if (!handler) return luaL_error(L, "textInput: no handler registry in this state");
  delegate = std::make_unique<ScriptTextDelegate>(std::move(handler));
  engine::IMEDispatcher::sharedDispatcher()->attachDelegate(delegate.get());
  // Dropped with the run, while the state it calls is still open.
  static bool hooked = false;
  // One hook per run is enough, as it drops whichever delegate is held by then; clearing the flag
  // inside it lets a later run register again.
  if (!hooked) {
    hooked = true;
    engine::addShutdownHook("kvhost text input", [] {
      scriptDelegate().reset();
      hooked = false;
    });
  }
  return 0;
}

}  // namespace

void openTextInput(lua_State* L) {
  lua_pushcfunction(L, hostInput);
  lua_setfield(L, -2, "input");
  lua_pushcfunction(L, hostKey);
  lua_setfield(L, -2, "key");
  lua_pushcfunction(L, hostTextInput);
  lua_setfield(L, -2, "textInput");
}
