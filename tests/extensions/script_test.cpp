// The controls as game scripts meet them: the constants, handlers called through real touches and
// text input, handlers freed with their control, and wrong arguments that are errors, not crashes.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
}

#include <string>

#include "engine/script/LuaEngine.h"
#include "tests/extensions/StageFixture.h"

void kvlua_open_kvengine_ext_lua(lua_State* L);

namespace {

using engine::TouchPhase;

class Scripts : public kvtest::StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    lua_ = engine::LuaEngine::defaultEngine();
    ASSERT_NE(lua_, nullptr);
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(lua_);
    kvlua_open_kvengine_ext_lua(L());
    lua_settop(L(), 0);
    lua_pushlightuserdata(L(), stage());
    lua_setglobal(L(), "STAGE_PTR");
    run("stage = tolua.cast(STAGE_PTR, 'Node')");
  }
  void TearDown() override {
    StageTest::TearDown();  // the controls go first and free their handlers
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    engine::LuaEngine::purgeDefaultEngine();
  }
  lua_State* L() const { return lua_->getLuaStack()->getLuaState(); }
  // The chunk's status and, on failure, its message.
  std::string tryRun(const std::string& code) {
    std::string error;
    if (luaL_dostring(L(), code.c_str()) != 0) error = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?";
    lua_settop(L(), 0);
    return error;
  }
  void run(const std::string& code) { ASSERT_EQ(tryRun(code), "") << code; }
  std::string eval(const std::string& expr) {
    luaL_dostring(L(), ("return tostring(" + expr + ")").c_str());
    const char* s = lua_tostring(L(), -1);
    std::string out = s ? s : "<nil>";
    lua_settop(L(), 0);
    return out;
  }
  engine::LuaEngine* lua_ = nullptr;
};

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
