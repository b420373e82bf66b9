/*
 * Checks how the engine calls Lua functions by handler number: what arguments they get, what
 * integer comes back and what happens on errors. A test defines a global function with run, turns
 * it into a number with handlerOf and passes that number to an execute call. Results are read from
 * the returned int, from globals the function wrote or from the log. Stack height is checked too,
 * because a handler call must leave the caller's Lua stack as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/script/LuaEngine.h"
#include "tests/support/LuaFixture.h"

namespace {

class Handlers : public kvtest::LuaFixture {};

TEST_F(Handlers, ResultOfTheHandlerBecomesAnInteger) {
  // Fractions drop toward zero, numbers beyond int stop at its limits, and NaN, strings, tables
  // and nothing give 0. The minimum is written as a subtraction because 2147483648 alone does not
  // fit an int.
  struct Case {
    const char* body;
    int expected;
  } cases[] = {
      {"return true", 1},       {"return false", 0},        {"return 7", 7},
      {"return 'x'", 0},        {"return", 0},              {"return nil", 0},
      {"return 2.9", 2},        {"return -2.9", -2},        {"return 1e300", 2147483647},
      {"return -1e300", -2147483647 - 1}, {"return 0/0", 0}, {"return {}", 0},
  };
  for (const Case& c : cases) {
    run(std::string("function h(...) ") + c.body + " end");
    EXPECT_EQ(engine_->executeControlEvent(handlerOf("h"), 0), c.expected) << c.body;
  }
}

TEST_F(Handlers, ErrorsGoToTracebackWhenItIsAFunctionElseToErrorPrint) {
  run("traced, printed = {}, {}\n"
      "function error_print(m) printed[#printed + 1] = m end\n"
      "function bad() error('boom') end");
  int h = handlerOf("bad");

  EXPECT_EQ(engine_->executeControlEvent(h, 1), 0);
  EXPECT_EQ(eval("#printed"), "1");
  EXPECT_NE(eval("printed[1]").find("boom"), std::string::npos);

  // With a traceback function set, the message goes there alone: traced gains one entry and
  // printed stays at one.
  run("function __G__TRACKBACK__(m) traced[#traced + 1] = m end");
  EXPECT_EQ(engine_->executeControlEvent(h, 1), 0);
  EXPECT_EQ(eval("#traced"), "1");
  EXPECT_EQ(eval("#printed"), "1");

  // A traceback that is not a function is ignored; a missing error_print is no crash either.
  run("__G__TRACKBACK__ = 5; error_print = nil");
  EXPECT_EQ(engine_->executeControlEvent(h, 1), 0);
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(Handlers, HandlerZeroAndForgottenHandlersDoNothingAndKeepTheStack) {
  // Two marker values stand for a caller's own data; each check of height 2 shows that nothing was
  // popped or left over.
  lua_pushinteger(L(), 11);
  lua_pushstring(L(), "keep");
  EXPECT_EQ(engine_->executeControlEvent(0, 3), 0);
  EXPECT_EQ(lua_gettop(L()), 2);

  run("function h() return 5 end");
  int h = handlerOf("h");
  EXPECT_EQ(engine_->executeControlEvent(h, 0), 5);
  EXPECT_EQ(lua_gettop(L()), 2);  // the caller's values survive a handler call
  EXPECT_STREQ(lua_tostring(L(), 2), "keep");

  engine_->removeScriptHandler(h);
  EXPECT_EQ(engine_->executeControlEvent(h, 0), 0);
  EXPECT_EQ(engine_->executeControlEvent(987654, 0), 0);
  EXPECT_EQ(lua_gettop(L()), 2);
}

TEST_F(Handlers, SameFunctionRegisteredTwiceGetsTwoNumbers) {
  run("function h() return 1 end");
  int a = handlerOf("h");
  int b = handlerOf("h");
  // 0 means no handler, so a real number has to be above it.
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
}

// Every operation passes its arguments in the documented order and kinds.
TEST_F(Handlers, OperationsPassTheirArgumentsInOrder) {
  // Strings get an s: prefix so that '4' and 4 differ, and pointers print as ptr because addresses
  // change. select('#') also counts nil arguments.
  run("function rec(...)\n"
      "  local n, parts = select('#', ...), {}\n"
      "  for i = 1, n do local v = select(i, ...)\n"
      "    parts[i] = type(v) == 'userdata' and 'ptr' or (type(v) == 'string' and ('s:' .. v) or tostring(v)) end\n"
      "  seen = table.concat(parts, ',')\n"
      "  return n end");
  int h = handlerOf("rec");
  int p = 0;
  void* ptr = &p;
  // 3000000000u exceeds INT_MAX, so it shows an unsigned value arriving whole. The http body has a
  // zero byte within its length 3, which makes the expected text 14 bytes. login passes length 2,
  // cutting 'id=1' to 'id'. The type name 'Node' does not reach the handler.
  struct Case {
    const char* name;
    std::function<int()> call;
    std::string expected;
  } cases[] = {
      {"control", [&] { return engine_->executeControlEvent(h, 4); }, "4"},
      {"object", [&] { return engine_->executeFunctionWithObject(h, ptr, 9); }, "ptr,9"},
      {"scene", [&] { return engine_->executeSceneEvent(h, ptr, 2, "t"); }, "ptr,2,s:t"},
      {"tableSource", [&] { return engine_->executeTableViewDataSourceEvent(h, 1, ptr, 3000000000u, ptr); },
       "1,ptr,3000000000,ptr"},
      {"tableTouch", [&] { return engine_->executeTableViewTouchEvent(h, ptr, ptr, 1.5f, -2.0f); }, "ptr,ptr,1.5,-2"},
      {"bagBox", [&] { return engine_->executeBagBoxDataSourceEvent(h, ptr, 1, 0.5f, 2.0f, ptr); }, "ptr,1,0.5,2,ptr"},
      {"gridBox", [&] { return engine_->executeGridBoxDataSourceEvent(h, ptr, 2, 1.0f, 3.0f, ptr); }, "ptr,2,1,3,ptr"},
      {"gridTouch", [&] { return engine_->executeGirdBoxTouchEvent(h, 5, ptr, 6, ptr); }, "5,ptr,6,ptr"},
      {"joystick", [&] { return engine_->executeJoyRockerDelegate(h, 1, ptr, 7); }, "1,ptr,7"},
      {"http", [&] { return engine_->executeHttpEvent(h, 200, "ok", "a\0b", 3); }, std::string("200,s:ok,s:a\0b", 14)},
      {"scroll", [&] { return engine_->executeKvScrollView(h, ptr, 3, 4.0f, 5.0f); }, "ptr,3,4,5"},
      {"richBox", [&] { return engine_->executeRichBoxTouchEvent(h, "link", ptr); }, "s:link,ptr"},
      {"spriteAction", [&] { return engine_->executeSpriteActionEvent(h, 8, 9); }, "8,9"},
      {"loading", [&] { return engine_->executeLoadingBackground(h, 0.25f, "x"); }, "0.25,s:x"},
      {"renderSpr", [&] { return engine_->executeRenderSprLoad(h, ptr, 1); }, "ptr,1"},
      {"login", [&] { return engine_->executeLoginCB(h, "id=1", 2, 0); }, "s:id,0"},
      {"patch", [&] { return engine_->executePatchCallBack(h, 1, 2, 3, 4); }, "1,2,3,4"},
      {"download", [&] { return engine_->executeDownloadCallBack(h, 1, 2, "f.zpk", 0.5f); }, "1,2,s:f.zpk,0.5"},
      {"schedule", [&] { return engine_->executeSchedule(h, 0.5f); }, "0.5"},
      {"event", [&] { return engine_->executeEvent(h, "enter"); }, "s:enter"},
      {"eventObject", [&] { return engine_->executeEvent(h, "enter", ptr, "Node"); }, "s:enter,ptr"},
  };
  for (const Case& c : cases) {
    // Cleared so that a handler that did not run gives a mismatch instead of the previous case's
    // text.
    run("seen = nil");
    int n = c.call();
    const std::string& expected = c.expected;
    lua_getglobal(L(), "seen");
    size_t len = 0;
    // The length is needed because the http text contains a zero byte.
    const char* s = lua_tolstring(L(), -1, &len);
    EXPECT_EQ(std::string(s ? s : "<nil>", s ? len : 5), expected) << c.name;
    lua_pop(L(), 1);
    // rec returns its argument count; no argument holds a comma, so '1,ptr,7' has two commas and
    // three arguments.
    EXPECT_EQ(n, static_cast<int>(std::count(expected.begin(), expected.end(), ',') + 1)) << c.name;
  }
}

TEST_F(Handlers, PrintWritesOneLogLine) {
  log_.clear();
  run("print('a', 1, nil, true)");
  EXPECT_TRUE(log_.has("a\t1\tnil\ttrue"));
}

TEST_F(Handlers, JsonModulesArePreloaded) {
  // cjson.safe returns nil on bad input where cjson would raise.
  run("local cjson = require('cjson'); encoded = cjson.encode({1, 2})\n"
      "local safe = require('cjson.safe'); bad = safe.decode('{')");
  EXPECT_EQ(eval("encoded"), "[1,2]");
  EXPECT_EQ(eval("bad"), "nil");
}

}  // namespace
