// kvclient's text input for scripts: kvhost.input(text) and kvhost.key(name) feed the engine's IME
// dispatcher as typing would, and kvhost.textInput(handler) lets a script receive what is typed
// until an edit box takes the keyboard.
#pragma once

extern "C" {
#include <lua.h>
}

// Adds input, key and textInput to the table on top of the stack.
void openTextInput(lua_State* L);
