// The nine-slice sprite, slider and table-view cell as game scripts meet them: made and driven under
// the engine's names, a slider's value handler through real touches, and wrong calls that are Lua
// errors naming the function.
#include <gtest/gtest.h>

#include <string>

#include "tests/extensions/ScriptStage.h"

namespace {

using engine::TouchPhase;
using Scripts = kvtest::ScriptStage;

// Each chunk returns one value, compared as text. A cell without a row answers -1, both when new
// and after reset. The slider's maximum is set before its value, so 20 is cut to 10. A picture
// that cannot be found gives nil, not an error.
TEST_F(Scripts, MadeAndDrivenByTheirNames) {
  const struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"local c = TableViewCell:create(); c:setIdx(4); local a = c:getIdx(); c:reset(); return a .. ',' .. c:getIdx()",
       "4,-1"},
      {"local c = TableViewCell:new(); c:setObjectID(9); local id = c:getObjectID(); c:delete(); return id", "9"},
      {"local c = TableViewCell(); return c:getIdx()", "-1"},
      {"local s = Scale9Sprite:create(); s:setPreferredSize(Size(30, 20)); return s:getPreferredSize().width", "30"},
      {"local s = Scale9Sprite:new_local(); s:setCapInsets(Rect(1, 2, 3, 4)); return s:getCapInsets().size.height", "4"},
      {"return tostring(Scale9Sprite:create('no-such.png'))", "nil"},
      {"local s = ControlSlider:new(); s:setMaximumValue(10); s:setValue(20); local v = s:getValue(); s:delete(); "
       "return v",
       "10"},
  };
  for (const auto& c : cases) EXPECT_EQ(resultOf(c.code), c.expected) << c.code;
}

// The slider is 40 long around x = 32, so it runs over 12..52: a touch at 22 is a quarter of the
// way, 25 of 100, and one at 42 gives 75. The release at 42 changes nothing and adds no entry. 256
// is the value-changed event.
TEST_F(Scripts, SliderHandlerSeesTheValues) {
  run(R"(
    got = {}
    slider = ControlSlider:create(Sprite:create(), Sprite:create(), Sprite:create())
    slider:setContentSize(Size(40, 10))
    slider:setPosition(32, 32)
    slider:setMaximumValue(100)
    stage:addChild(slider)
    slider:addTargetWithActionForControlEvents(function(e)
      got[#got + 1] = e .. ':' .. slider:getValue()
    end, kControlEventValueChanged)
  )");
  touch(TouchPhase::Began, 22, 32);
  touch(TouchPhase::Moved, 42, 32);
  touch(TouchPhase::Ended, 42, 32);
  EXPECT_EQ(eval("table.concat(got, ' ')"), "256:25 256:75");
}

// A dot call passes its first argument as the object, which is how a wrong type or nil gets in
// there; a colon call tests the arguments after it.
TEST_F(Scripts, WrongCallsAreErrorsNamingTheFunction) {
  const struct {
    const char* code;
    const char* function;
  } cases[] = {
      {"Scale9Sprite.setPreferredSize(Node:create(), Size(1, 1))", "setPreferredSize"},
      {"Scale9Sprite:create():setCapInsets('wide')", "setCapInsets"},
      {"Scale9Sprite:createWithSpriteFrame(Node:create())", "createWithSpriteFrame"},
      {"ControlSlider.setValue(Scale9Sprite:create(), 1)", "setValue"},
      {"ControlSlider:create(Sprite:create(), nil, Sprite:create())", "create"},
      {"ControlSlider:new_local():setThumbSprite(Node:create())", "setThumbSprite"},
      {"TableViewCell.setIdx(nil, 1)", "setIdx"},
      {"TableViewCell:create():delete()", "delete"},
  };
  for (const auto& c : cases) {
    const std::string error = tryRun(c.code);
    // Only the function's name is looked for, so the wording may change. A call that wrongly
    // succeeds gives no error with that name and fails here too.
    EXPECT_NE(error.find(c.function), std::string::npos) << c.code << " gave: " << error;
  }
}

}  // namespace
