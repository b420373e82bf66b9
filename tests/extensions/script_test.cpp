// The controls as game scripts meet them: the constants, handlers called through real touches and
// text input, handlers freed with their control, and wrong arguments that are errors, not crashes.
#include <gtest/gtest.h>

#include <string>

#include "tests/extensions/ScriptStage.h"

namespace {

using engine::TouchPhase;
using Scripts = kvtest::ScriptStage;

TEST_F(Scripts, ConstantsHaveTheirValues) {
  const struct {
    const char* name;
    int value;
  } cases[] = {
      {"kScrollViewDirectionNone", -1}, {"kScrollViewDirectionHorizontal", 0}, {"kScrollViewDirectionVertical", 1},
      {"kScrollViewDirectionBoth", 2}, {"kControlStateNormal", 1}, {"kControlStateHighlighted", 2},
      {"kControlStateDisabled", 4}, {"kControlStateSelected", 8}, {"kControlEventTouchDown", 1},
      {"kControlEventTouchDragInside", 2}, {"kControlEventTouchDragOutside", 4}, {"kControlEventTouchDragEnter", 8},
      {"kControlEventTouchDragExit", 16}, {"kControlEventTouchUpInside", 32}, {"kControlEventTouchUpOutside", 64},
      {"kControlEventTouchCancel", 128}, {"kControlEventValueChanged", 256}, {"kKeyboardReturnTypeDefault", 0},
      {"kKeyboardReturnTypeGo", 4}, {"kEditBoxInputModeAny", 0}, {"kEditBoxInputModeSingleLine", 6},
      {"kEditBoxInputFlagPassword", 0}, {"kEditBoxInputFlagInitialCapsAllCharacters", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.name), std::to_string(c.value)) << c.name;
}

TEST_F(Scripts, ButtonHandlersRunPerBitAndGoWithTheButton) {
  run(R"(
    got = {}
    button = ControlButton:create()
    button:setPreferredSize(Size(40, 20))
    button:setPosition(50, 50)
    stage:addChild(button)
    button:addTargetWithActionForControlEvents(function(e)
      got[#got + 1] = e
      if e == kControlEventTouchUpInside then button:removeFromParentAndCleanup(true) end
    end, kControlEventTouchDown + kControlEventTouchUpInside)
  )");
  touch(TouchPhase::Began, 50, 50);
  touch(TouchPhase::Ended, 50, 50);
  EXPECT_EQ(eval("table.concat(got, ',')"), "1,32");
  EXPECT_EQ(stage()->getChildrenCount(), 0u) << "the handler removed its own button";
}

TEST_F(Scripts, EditBoxHandlerNamesInOrder) {
  run(R"(
    names = {}
    box = EditBox:create(Size(100, 30))
    box:setPosition(60, 40)
    box:setMaxLength(4)
    stage:addChild(box)
    box:registerScriptEditBoxHandler(function(name, b)
      names[#names + 1] = name .. ":" .. b:getText()
    end)
  )");
  touch(TouchPhase::Began, 60, 40);
  touch(TouchPhase::Ended, 60, 40);
  auto* ime = engine::IMEDispatcher::sharedDispatcher();
  ime->dispatchInsertText("abcdef");
  ime->dispatchReturn();
  EXPECT_EQ(eval("table.concat(names, ' ')"), "began: changed:abcd return:abcd ended:abcd");
}

TEST_F(Scripts, NumbersOutOfRangeAreClampedBeforeUse) {
  run("ScrollView:create():setDirection(5)");
  EXPECT_TRUE(log.contains("5 is not a direction"));
  run("EditBox:create(Size(10, 10)):setMaxLength(-1e30)");
}

}  // namespace
