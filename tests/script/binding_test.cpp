#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <string>

#include <tolua++.h>

#include "tests/script/TestWidget.h"
#include "tests/support/LuaFixture.h"

TOLUA_API int tolua_TestBindings_open(lua_State* L);

namespace {

class Bindings : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    engine::LuaEngine::addModuleHook([](lua_State* L) { tolua_TestBindings_open(L); });
    LuaFixture::SetUp();
  }
  void TearDown() override {
    LuaFixture::TearDown();
    engine::LuaEngine::clearHooks();
  }
  void collect() { run("collectgarbage('collect'); collectgarbage('collect')"); }
};

TEST_F(Bindings, ConstructorsOwnershipFollowsTheirForm) {
  TestWidget::liveCount = 0;
  run("do local a = TestWidget(1, 2); local b = TestWidget:new_local(3, 4); sums = a:sum() + b:sum() end");
  EXPECT_EQ(eval("sums"), "10");
  collect();
  EXPECT_EQ(TestWidget::liveCount, 0);  // call form and new_local are collected

  run("kept = TestWidget:new(5, 6); held = kept; kept = nil");
  collect();
  EXPECT_EQ(TestWidget::liveCount, 1);  // new needs delete
  run("held:delete(); held = nil");
  collect();
  EXPECT_EQ(TestWidget::liveCount, 0);

  run("do local early = TestWidget:new_local(7, 8); early:delete() end");
  EXPECT_EQ(TestWidget::liveCount, 0);
  collect();  // the collector must not destroy it a second time
  EXPECT_EQ(TestWidget::liveCount, 0);
}

TEST_F(Bindings, OverloadsFallBackToTheFirstForm) {
  run("w = TestWidget(0, 0)");
  EXPECT_EQ(eval("w:pick(4)"), "40");
  EXPECT_EQ(eval("w:pick('A', true)"), "1065");
  // A mismatch of the checked form goes to the first one, which does not check.
  EXPECT_EQ(eval("w:pick('7')"), "70");
}

TEST_F(Bindings, ByValueResultsAreCollectedCopies) {
  run("s = TestWidget(3, 4):size(); w, h = s.width, s.height");
  EXPECT_EQ(eval("w .. 'x' .. h"), "3x4");
  EXPECT_EQ(eval("tolua.type(s)"), "TestSize");
}

TEST_F(Bindings, FunctionParametersBecomeHandlers) {
  run("w = TestWidget(0, 0)\n"
      "w:setHandler(function(v) got = v; return v * 2 end)");
  EXPECT_GT(std::stoi(eval("w:handler()")), 0);
  // The handler runs while the wrapper of fire is on the stack; the wrapper still returns its result.
  EXPECT_EQ(eval("w:fire(21)"), "42");
  EXPECT_EQ(eval("got"), "21");
  EXPECT_EQ(eval("select('#', w:fire(1))"), "1");
}

TEST_F(Bindings, NumbersConvertWithoutUndefinedCasts) {
  run("w = TestWidget(0, 0)");
  char floatMax[64];
  std::snprintf(floatMax, sizeof floatMax, "%.14g", static_cast<double>(FLT_MAX));
  struct Case {
    const char* expr;
    std::string expected;
  } cases[] = {
      {"w:asInt(2.9)", "2"},
      {"w:asInt(-2.9)", "-2"},
      {"w:asInt(0/0)", "0"},
      {"w:asInt(1/0)", "-1"},  // clamped to the 64-bit maximum, then truncated to 32 bits
      {"w:asUnsigned(-1)", "4294967295"},
      {"w:asByte(258)", "2"},
      {"w:asFloat(1e300)", floatMax},
      {"w:asFloat(0.5)", "0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.expected) << c.expr;
}

}  // namespace
