// The controls from scripts: handlers called with their control (and allowed to remove it), the
// joystick's events, the touch layer's taps as control events, factories by name, wrong selves and
// arguments as errors naming the function, and handlers freed with their control.
#include <gtest/gtest.h>

#include "tests/extensions/ScriptStage.h"
#include "tests/ui_controls/Pictures.h"

// Tests the Lua side of the controls: scripts build them on a stage, C++ sends the touches, and
// eval reads the script's globals back. Results are kept in globals because a script's locals end
// with its chunk. Setup opens the control bindings once the base fixture has made the Lua state,
// then gives scripts their sprite frames and picture paths. The table "held" has weak values, so
// an entry turns nil once nothing else refers to it, which shows whether a control still keeps its
// handler.
void kvlua_open_orvane_ui_lua(lua_State* L);

namespace {

using engine::TouchPhase;

class LuaControls : public kvtest::ScriptStage {
 protected:
  void SetUp() override {
    kvtest::ScriptStage::SetUp();
    kvlua_open_orvane_ui_lua(L());
    // Whatever the opener left on the Lua stack is dropped, so the scripts start with an empty
    // one.
    lua_settop(L(), 0);
    kvtest::solidFrame(env, "box.png", 20, 20, {40, 40, 40, 255});
    kvtest::solidFrame(env, "tick.png", 12, 12, {0, 255, 0, 255});
    run("KNOB = '" + kvtest::solidPicture(env, "knob.png", 20, 20, {255, 255, 255, 255}) + "'\n" +
        "DISC = '" + kvtest::solidPicture(env, "disc.png", 60, 60, {80, 80, 80, 255}) + "'\n" +
        "held = setmetatable({}, {__mode = 'v'})");
  }
};

TEST_F(LuaControls, CheckBoxHandlerGetsTheBoxAndMayRemoveIt) {
  // The function is a local and "box" is set to nil at the end, so after this chunk the box on the
  // stage is what keeps the handler alive. The handler then removes that box during its own call.
  run(R"(
    calls = {}
    box = KvCheckBox:create()
    local fn = function(sender, value)
      local b = tolua.cast(sender, 'KvCheckBox')
      calls[#calls + 1] = tostring(b:getSelect()) .. ':' .. value
      b:removeFromParentAndCleanup(true)
    end
    held.fn = fn
    assert(box:initControl('box.png', 'tick.png', fn))
    box:setPosition(32, 32)
    stage:addChild(box)
    box = nil
  )");
  EXPECT_TRUE(touch(TouchPhase::Began, 32, 32));
  touch(TouchPhase::Ended, 32, 32);
  // The box has already toggled when the handler runs, hence true; the single entry shows it was
  // called once.
  EXPECT_EQ(eval("table.concat(calls, ',')"), "true:0");
  EXPECT_EQ(stage()->getChildrenCount(), 0u);
  frame();
  // The second collection picks up what finalisers let go of during the first.
  run("collectgarbage() collectgarbage()");
  EXPECT_EQ(eval("held.fn"), "nil") << "the handler goes with its box";
}

TEST_F(LuaControls, JoystickEventsReachTheScript) {
  run(R"(
    events = {}
    stick = KvJoyRocker:JoyRockerWithCenter(25, Sprite:create(KNOB), Sprite:create(DISC), false)
    stick:setPosition(30, 30)
    stick:setDelegateHandler(function(event, joystick, direction)
      events[#events + 1] = event .. '/' .. direction
      assert(type(joystick) == 'userdata')
    end)
    stage:addChild(stick)
  )");
  touch(TouchPhase::Began, 30, 30);
  touch(TouchPhase::Moved, 30, 50);
  frame();
  touch(TouchPhase::Ended, 30, 50);
  // The finger is 20 points straight above the centre, inside the radius of 25, so the frame sends
  // event 0 with direction 0, up. The release sends event 1 with 8, the unknown direction, because
  // the direction is already reset by then.
  EXPECT_EQ(eval("table.concat(events, ',')"), "0/0,1/8");
  EXPECT_EQ(eval("eDir_UnKnow .. kRockerFinish .. tab_vertical"), "811");
}

TEST_F(LuaControls, TouchLayerTapsAreControlEvents) {
  run(R"(
    taps = {}
    layer = KvTouchLayer:create()
    layer:setContentSize(Size(40, 40))
    layer:setPosition(32, 32)
    layer:setExpandAction(false)
    layer:addTargetWithActionForControlEvents(function(e) taps[#taps + 1] = e end, KvControlEventTouchEnd)
    stage:addChild(layer)
  )");
  touch(TouchPhase::Began, 32, 32);
  touch(TouchPhase::Ended, 32, 32);
  EXPECT_EQ(eval("table.concat(taps, ',')"), "1");
}

TEST_F(LuaControls, FactoriesByName) {
  // The node goes on the stage first so that DestroyControl has a parent to take it from. A name
  // without a factory reaches the script as nil.
  run(R"(
    local mgr = KvControlFactoryManager:shareControlFactoryMgr()
    local f = mgr:getFactory('CheckButton')
    assert(f:GetTypeName() == 'CheckButton')
    local node = f:CreateControl()
    stage:addChild(node)
    f:DestroyControl(node)
    assert(mgr:getFactory('Nope') == nil)
  )");
}

TEST_F(LuaControls, WrongCallsAreErrorsNamingTheFunction) {
  // The calls use a dot and not a colon, so the self is an ordinary first argument that can be
  // wrong: nil, or a plain Node where a check box is needed. The passHandle case has a proper self
  // and a wrong argument instead.
  const struct {
    const char* code;
    const char* names;
  } cases[] = {
      {"KvTabView.getSelIndex(nil)", "getSelIndex"},
      {"KvCheckBox.setSelect(Node:create(), true)", "setSelect"},
      {"KvJoyRocker.setDelegateHandler(nil, function() end)", "setDelegateHandler"},
      {"KvProgressBar.setPercentage(nil, 5)", "setPercentage"},
      {"KvControlSlider.setValue(nil, 1)", "setValue"},
      {"KvTouchLayer.passHandle(KvTouchLayer:create(), 'x', 3)", "passHandle"},
      {"KvControlFactoryManager.getFactory(nil, 'Label')", "getFactory"},
  };
  for (const auto& c : cases) {
    const std::string error = tryRun(c.code);
    EXPECT_NE(error.find(c.names), std::string::npos) << c.code << ": " << error;
  }
  // The exit handler scripts may call stays harmless when called out of turn.
  run("local l = KvTouchLayer:create() stage:addChild(l) l:onExit() l:onExit() l:removeFromParentAndCleanup(true)");
  frame();
  // Pictures that cannot be had give nil and a log line.
  EXPECT_EQ(eval("KvControlSlider:create('no.png', 'no.png', 'no.png', Size(10, 10))"), "nil");
  EXPECT_EQ(eval("KvGraySprite:create('no.png')"), "nil");
}

}  // namespace
