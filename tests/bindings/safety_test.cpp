// What a script's mistakes turn into: a Lua error naming the function (in the log), never a crash,
// a double free or a freed shared object; and what keeps working as scripts were written.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/script/LuaEngine.h"
#include "tests/support/AppModules.h"
#include "tests/support/LuaFixture.h"

namespace {

struct Mistake {
  const char* code;
  const char* logged;  // a fragment of the error
};

class Safety : public kvtest::LuaFixture {
 protected:
  // Each chunk fails, and its error (in the log) holds the fragment.
  template <size_t N>
  void expectErrors(const Mistake (&cases)[N]) {
    for (const Mistake& c : cases) {
      log_.clear();
      EXPECT_NE(tryRun(c.code), 0) << c.code;
      EXPECT_TRUE(log_.contains(c.logged)) << c.code << "\n" << (log_.texts().empty() ? "" : log_.texts().back());
    }
  }
  void SetUp() override {
    kvtest::openAppModules();
    LuaFixture::SetUp();
  }
  void TearDown() override {
    LuaFixture::TearDown();
    engine::PoolManager::purgePoolManager();
  }
};

TEST_F(Safety, WrongCallsAreLuaErrorsNamingTheFunction) {
  const Mistake cases[] = {
      {"Layer:create().setPosition(1, 2)", "error in function 'setPosition'"},
      {"FileUtils.getSearchPaths(Layer:create())", "invalid 'self' in function 'getSearchPaths'"},
      {"Node.getTag(nil)", "in function 'getTag'"},
      {"Node.getTag('text')", "in function 'getTag'"},
      {"Node.getTag({})", "in function 'getTag'"},
      {"Node.getTag(Size(1, 2))", "in function 'getTag'"},
      // A table that carries the class's metatable is still no object.
      {"Node.getTag(setmetatable({}, getmetatable(Node:create())))", "error in function 'getTag'"},
      {"Node:create():addChild(Size(1, 2))", "error in function 'addChild'"},
      {"Node:create():addChild(nil)", "argument #2 is 'nil'; 'Node' expected"},
      {"Layer:create():registerScriptTouchHandler(5)", "error in function 'registerScriptTouchHandler'"},
      {"Director:getInstance():getScheduler():scheduleScriptFunc('f', 1, false)",
       "error in function 'scheduleScriptFunc'"},
      {"KvPackageManager:Instance():getFileData()", "error in function 'getFileData'"},
      {"HttpTools.send(Size(1, 2), 'u', 0, 't', 'body', 4)", "invalid 'self' in function 'send'"},
      {"Point[\".get\"].x(Size(1, 2))", "invalid 'self' in accessing variable 'x'"},
  };
  expectErrors(cases);
}

TEST_F(Safety, DeletedObjectsReadAsNull) {
  const Mistake cases[] = {
      {"local s = KvSize:new(1, 2); s:delete(); s:delete()", "invalid 'self' in function 'delete'"},
      {"local s = KvSize:new(1, 2); s:delete(); s:getWidth()", "invalid 'self' in function 'getWidth'"},
      {"local s = KvSize(1, 2); s:delete(); s:delete()", "invalid 'self' in function 'delete'"},
      {"local m = MemoryStream:new(); m:delete(); m:Open()", "invalid 'self' in function 'Open'"},
      {"local f = LogicFinder:new(); f:delete(); f:delete()", "invalid 'self' in function 'delete'"},
      {"local s = KvGameScene:new(); s:delete(); KvGameSceneMgr:gameSceneMgr():addGameScene(s)",
       "argument #2 is a deleted 'KvGameScene'"},
      {"local d = KvPackgePatchLuaDelegate:new(); d:delete(); d:delete()", "invalid 'self' in function 'delete'"},
      {"local s = KvGameSimulator:sharedGameSimulator(); KvGameSimulator:purgeGameSimulator(); s:tick()",
       "invalid 'self' in function 'tick'"},
      {"local c = KvPriorityNotificationCenter:sharedPriorityNotificationCenter();"
       "KvPriorityNotificationCenter:purgePriorityNotificationCenter(); c:postNotification(1)",
       "invalid 'self' in function 'postNotification'"},
  };
  expectErrors(cases);
  // An object made later at the same address gets user data of its own.
  run("for i = 1, 50 do local s = KvSize:new(i, i); s:delete(); assert(KvSize:new_local(2, 3):getWidth() == 2) end");
}

TEST_F(Safety, WhatTheScriptDidNotMakeIsNeverFreedByIt) {
  const Mistake cases[] = {
      {"GameResource:instance():delete()", "shared or held natively"},
      {"KvGameSimulator:sharedGameSimulator():delete()", "shared or held natively"},
      {"KvGamePresenter:gamePresenter():delete()", "shared or held natively"},
      {"KvLoginManager:getInstance():delete()", "shared or held natively"},
      {"KvPackageManager:Instance():delete()", "KvPackageManager:Instance()"},
      {"KvPackageManager:new()", "KvPackageManager:Instance()"},
      {"Node:create():release()", "holds no reference"},
      {"Node:create():autorelease()", "holds no reference"},
  };
  expectErrors(cases);
  // A collector a script calls itself finds nothing to collect (the sanitizers see a wrong free).
  run("GameResource['.collector'](GameResource:instance())");
  EXPECT_EQ(eval("tolua.type(GameResource:instance())"), "GameResource");
}

TEST_F(Safety, ScriptReferencesBalance) {
  // What new made goes with one release; a retain is given back by a release; the last one leaves
  // the user data null.
  run("t = HttpTools:new(); t:retain(); t:release(); count = t:retainCount(); t:release()");
  EXPECT_EQ(eval("count"), "1");
  EXPECT_NE(tryRun("t:release()"), 0);
  EXPECT_TRUE(log_.contains("invalid 'self' in function 'release'"));
  run("n = Node:create(); n:retain(); n:autorelease()");
  EXPECT_NE(tryRun("n:release()"), 0);
}

TEST_F(Safety, LaxConversionsStay) {
  run("n = Node:create(); n:setTag(); n:setPosition(); n:setVisible()");
  EXPECT_EQ(eval("n:getTag()"), "0");
  EXPECT_EQ(eval("n:getPositionX()"), "0");
  EXPECT_EQ(eval("n:isVisible()"), "false");
  // Extra arguments are ignored, a numeric string is a number.
  run("n:setTag(7, 'extra'); m = Node:create(); m:setTag('8')");
  EXPECT_EQ(eval("n:getTag() + m:getTag()"), "15");
  // A nil where native code takes none: the delegate is cleared.
  run("KvDownload:new_local():setDelegate(nil); KvPackageManager:Instance():setPackageDelegateProtocl()");
}

}  // namespace
