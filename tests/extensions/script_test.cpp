// The controls as game scripts meet them: the constants, handlers called through real touches and
// text input, handlers freed with their control, and wrong arguments that are errors, not crashes.
#include <gtest/gtest.h>

#include <string>

#include "engine/extensions/ControlButton.h"
#include "tests/extensions/ScriptStage.h"

namespace {

using engine::TouchPhase;
using Scripts = kvtest::ScriptStage;

// The names form families that number from their own start, so 0, 1 and 4 each occur in several of
// them. The control states and control events are single bits, which lets a script add them into
// one mask, while directions, return types and input modes are plain numbers.
// kScrollViewDirectionNone is -1, so a script must not treat a direction as a bit.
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
  // eval gives its result as text, so the number has to print as a plain integer: "32", not
  // "32.0".
  for (const auto& c : cases) EXPECT_EQ(eval(c.name), std::to_string(c.value)) << c.name;
}

// The mask is 1 + 32 = 33, yet the handler gets one bit per call: 1 for the press, then 32 for the
// release. In that second call it removes the button that is still dispatching to it. The list it
// fills belongs to the script and outlives the button.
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

// Each entry joins the event's name to the box's text at that moment, so the test checks the order
// and also that the text is already up to date when the handler runs.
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
  // Typed text goes to the shared dispatcher, not to the box, so the tap has to come first to
  // start the editing.
  touch(TouchPhase::Began, 60, 40);
  touch(TouchPhase::Ended, 60, 40);
  auto* ime = engine::IMEDispatcher::sharedDispatcher();
  // Six characters against a limit of four leave "abcd", and the whole insert is reported as one
  // change.
  ime->dispatchInsertText("abcdef");
  // Return alone gives two calls, "return" and then "ended".
  ime->dispatchReturn();
  EXPECT_EQ(eval("table.concat(names, ' ')"), "began: changed:abcd return:abcd ended:abcd");
}

// A script's own controls: new, new_local and the call form give ready controls that delete (or
// the collector) gives back; what create made is not the script's to delete.
TEST_F(Scripts, ScriptMadeControlsAndTheirLifecycle) {
  // Each code is a chunk whose returned value is compared as text. Chunks that use new read their
  // values before delete, because the script's object is unusable afterwards.
  const struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"local v = ScrollView:new(); local s = v:getViewSize().width; v:delete(); return s", "200"},
      {"local v = ScrollView(); return tostring(v:getContainer() ~= nil) .. tostring(v:init())", "truetrue"},
      {"local c = Control:new_local(); return c:getState()", "1"},
      {"local b = ControlButton:new(); b:setEnable(false); local on = b:isEnabled(); b:delete(); return tostring(on)",
       "false"},
      {"local b = ControlButton(); return tostring(b:initWithTitleAndFontNameAndFontSize('Go', 'Arial', 12)) .. "
       "b:getTitleLabel():getString()",
       "trueGo"},
      {"local e = EditBox:new(); e:initWithSizeAndBackgroundSprite(Size(40, 20)); e:setText('hi'); "
       "local t = e:getText() .. e:getPreferredSize().width; e:delete(); return t",
       "hi40"},
      {"return tostring(EditBox:new_local().__IMEDelegate__ ~= nil)", "true"},
      {"local ok, err = pcall(function() ControlButton:create():delete() end); return tostring(ok) .. "
       "tostring(string.find(err, 'a script deletes only what it made', 1, true) ~= nil)",
       "falsetrue"},
  };
  for (const auto& c : cases) EXPECT_EQ(resultOf(c.code), c.expected) << c.code;
  // Made, added, given back: the stage keeps the button until it leaves.
  run("b = ControlButton:new(); b:setPreferredSize(Size(20, 20)); b:setPosition(30, 30); stage:addChild(b); "
      "b:delete()");
  // The script has given its reference back, so the stage's own is what keeps the button through
  // this frame.
  frame();
  EXPECT_EQ(stage()->getChildrenCount(), 1u);
  EXPECT_NE(tryRun("b:isEnabled()").find("isEnabled"), std::string::npos) << "the script's b is gone";
  // From a script a nil frame is an error that names the function. The same call from C++ further
  // down returns normally and leaves a line in the log.
  EXPECT_NE(tryRun("ControlButton:create():setBackgroundSpriteFrameForState(nil, kControlStateNormal)")
                .find("function 'setBackgroundSpriteFrameForState'"),
            std::string::npos);
  // A label another node holds stays that node's.
  log.clear();
  // The label is already a child of the stage, so the button refuses it and the script gets false
  // rather than an error.
  EXPECT_EQ(resultOf("local l = LabelTTF:create('x', 'Arial', 12); stage:addChild(l); "
                     "return ControlButton:create():initWithLabelAndBackgroundSprite(l, Node:create())"),
            "false");
  EXPECT_TRUE(log.contains("ControlButton::initWithLabelAndBackgroundSprite: the label has a parent"));
  log.clear();
  engine::ControlButton::create()->setBackgroundSpriteFrameForState(nullptr, engine::kControlStateNormal);
  EXPECT_TRUE(log.contains("ControlButton::setBackgroundSpriteFrameForState: no frame"));
}

TEST_F(Scripts, NumbersOutOfRangeAreClampedBeforeUse) {
  // Directions run from -1 to 2. The call with 5 goes through for the script, and the log says
  // what was wrong.
  run("ScrollView:create():setDirection(5)");
  EXPECT_TRUE(log.contains("5 is not a direction"));
  // Converting a float as large as -1e30 to int is undefined in C++, so the limit has to be
  // applied while the number is still a float.
  run("EditBox:create(Size(10, 10)):setMaxLength(-1e30)");
}

}  // namespace
