/*
 * Runs Lua chunks against the bindings for the geometry types and Base64, then reads globals or
 * expressions back as text to compare them. The fixture opens the bindings before each test.
 */
#include <gtest/gtest.h>

#include "framework/orvane/script/KvScriptManager.h"
#include "tests/support/Bindings.h"
#include "tests/support/LuaFixture.h"

namespace {

class UtilsScripts : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    kvtest::openBindings({kvlua_open_orvane_utils_lua});
    KvScriptManager::shareScriptManager();
    LuaFixture::SetUp();
  }
};

// Leak checking in this build tells collected objects from the ones only delete frees.
TEST_F(UtilsScripts, GeometryValuesAndTheirOwnership) {
  // The area is 3 * 4 + 5 = 17. The first two values are left to the collector, while the one from
  // new is freed by its delete call.
  run("do local a, b = KvSize(3, 4), KvSize:new_local(5, 6); area = a:getWidth() * a:getHeight() + b:getWidth() end\n"
      "collectgarbage('collect')\n"
      "local owned = KvSize:new(3, 4); owned:setSize(7, 8); ownedW = owned:getWidth(); owned:delete()");
  EXPECT_EQ(eval("area"), "17");
  EXPECT_EQ(eval("ownedW"), "7");

  // Fractions are cut toward zero, so 2.9 and -2.9 arrive as 2 and -2. A far edge beyond int
  // reaches Lua whole, as 4294967294.
  struct Case {
    const char* expr;
    const char* expected;
  } cases[] = {
      {"KvRect(0, 0, 10, 10):containsPoint(10, 10)", "true"},
      {"KvRect(0, 0, 10, 10):containsPoint(KvPoint(11, 0))", "false"},
      {"KvRect(0, 0, 10, 10):intersectsRect(KvRect(10, 10, 5, 5))", "true"},
      {"KvRect(0, 0, -5, 0):getMidX()", "-2"},
      {"(function() local r = KvRect(1, 2, 3, 4); r:setRect(20, 30); return r:getMinX() .. ',' .. r:getMaxY() end)()",
       "1,32"},
      {"KvRect(2147483647, 0, 2147483647, 1):getMaxX()", "4294967294"},
      {"KvPoint(2.9, -2.9):getX() .. ',' .. KvPoint(2.9, -2.9):getY()", "2,-2"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.expected) << c.expr;
}

TEST_F(UtilsScripts, Base64KeepsZeroBytes) {
  // The backslashes are doubled so that Lua makes the zero byte; a real one would end the C++ text
  // early.
  run("encoded = Base64Code:encode('a\\0b\\255')\n"
      "decoded = Base64Code:decode(encoded)");
  EXPECT_EQ(eval("encoded"), "YQBi/w==");
  // A length of 4 with 0 second and 255 last shows that neither direction stops at the zero byte.
  EXPECT_EQ(eval("#decoded .. ':' .. decoded:byte(2) .. ':' .. decoded:byte(4)"), "4:0:255");
  EXPECT_EQ(eval("Base64Code:encode('')"), "");
}

}  // namespace
