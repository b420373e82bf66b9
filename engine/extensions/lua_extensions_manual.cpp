// Hand-written wrappers of the controls: new, new_local and the call form make a ready control
// through its create function (a bare constructor would leave it without its parts) and give the
// script one reference, which delete or the collector gives back.
extern "C" {
#include <lua.h>
}

#include <tolua++.h>

#include "engine/extensions/ControlButton.h"
#include "engine/extensions/EditBox.h"
#include "engine/extensions/ScrollView.h"
#include "engine/script/LuaBindingSupport.h"

namespace {

using namespace engine;

constexpr char kScrollView[] = "ScrollView";
constexpr char kControl[] = "Control";
constexpr char kControlButton[] = "ControlButton";
constexpr char kEditBox[] = "EditBox";

ScrollView* makeScrollView() { return ScrollView::create(); }
Control* makeControl() { return Control::create(); }
ControlButton* makeControlButton() { return ControlButton::create(); }
// A box of no size without a background; initWithSizeAndBackgroundSprite or setPreferredSize sizes it.
EditBox* makeEditBox() { return EditBox::create(Size(), nullptr); }

template <typename T, T* (*Make)(), const char* Type, bool Collected>
int made(lua_State* L) {
  T* object = Make();
  if (!object) {
    lua_pushnil(L);
    return 1;
  }
  object->retain();  // the script's, past the autorelease pool
  tolua_pushusertype(L, static_cast<void*>(object), Type);
  if (Collected) {
    tolua_register_gc(L, lua_gettop(L));
  } else {
    kvlua::adopt(L, object);
  }
  return 1;
}

}  // namespace

void kv_lua_extensions_manual(lua_State* L) {
  tolua_beginmodule(L, nullptr);
  tolua_beginmodule(L, "ScrollView");
  tolua_function(L, "new", (made<ScrollView, makeScrollView, kScrollView, false>));
  tolua_function(L, "new_local", (made<ScrollView, makeScrollView, kScrollView, true>));
  tolua_function(L, ".call", (made<ScrollView, makeScrollView, kScrollView, true>));
  tolua_endmodule(L);
  tolua_beginmodule(L, "Control");
  tolua_function(L, "new", (made<Control, makeControl, kControl, false>));
  tolua_function(L, "new_local", (made<Control, makeControl, kControl, true>));
  tolua_function(L, ".call", (made<Control, makeControl, kControl, true>));
  tolua_endmodule(L);
  tolua_beginmodule(L, "ControlButton");
  tolua_function(L, "new", (made<ControlButton, makeControlButton, kControlButton, false>));
  tolua_function(L, "new_local", (made<ControlButton, makeControlButton, kControlButton, true>));
  tolua_function(L, ".call", (made<ControlButton, makeControlButton, kControlButton, true>));
  tolua_endmodule(L);
  tolua_beginmodule(L, "EditBox");
  tolua_function(L, "new", (made<EditBox, makeEditBox, kEditBox, false>));
  tolua_function(L, "new_local", (made<EditBox, makeEditBox, kEditBox, true>));
  tolua_function(L, ".call", (made<EditBox, makeEditBox, kEditBox, true>));
  tolua_endmodule(L);
  tolua_endmodule(L);
}
