/*
 * Exercises the script manager's package loader, its search paths and its buffer calls against
 * files held in a TableLoader, so no script has to be on disk. Tests put entries into loader_, add
 * directories to the manager and then let Lua's require or excuteZpkLua look them up. The manager
 * is a shared object, so SetUp turns package support on again for each test. Results come back
 * through eval, return codes and the log.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/FileUtils.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "tests/support/Bindings.h"
#include "tests/support/LuaFixture.h"
#include "tests/support/TableLoader.h"

namespace {

class ScriptManager : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    kvtest::openBindings({kvlua_open_orvane_script_lua});
    manager_ = KvScriptManager::shareScriptManager();  // installs the package loader first
    manager_->setZpkSupport(true);
    LuaFixture::SetUp();
    engine::FileUtils::getInstance()->setFileLoader(&loader_);
  }
  void TearDown() override {
    // FileUtils is shared and would keep a pointer to loader_, which dies with the fixture.
    engine::FileUtils::getInstance()->setFileLoader(nullptr);
    LuaFixture::TearDown();
  }

  KvScriptManager* manager_ = nullptr;
  kvtest::TableLoader loader_;
};

TEST_F(ScriptManager, LoaderSitsSecondAndTriesPathsInByteOrder) {
  // Lua 5.1 starts with four loaders, so the added one makes five.
  EXPECT_EQ(eval("package.loaders[2] ~= nil and #package.loaders"), "5");
  loader_.put("loginScript/ui/login.lua", "return 'login'");
  // A slash is added to each path even when it ends in one: 'base/script/' and 'ui/both.lua' meet
  // in 'base/script//ui/both.lua'.
  loader_.put("base/script//ui/both.lua", "return 'base'");
  loader_.put("loginScript/ui/both.lua", "return 'login'");
  manager_->addSearchPath("loginScript");
  manager_->addSearchPath("base/script/");
  EXPECT_EQ(eval("require('ui.login')"), "login");  // found although base/script/ sorts first
  EXPECT_EQ(eval("require('ui.both')"), "base");    // the "//" candidate names the exact entry
}

TEST_F(ScriptManager, SearchOffZeroByteModuleAndCompileErrors) {
  loader_.put("a/m.lua", "return 1");
  manager_->addSearchPath("a");
  manager_->setZpkSupport(false);
  EXPECT_NE(tryRun("require('m')"), 0);
  EXPECT_TRUE(log_.contains("module 'm' not found"));
  manager_->setZpkSupport(true);
  // The failed require left nothing cached, so the same name loads now.
  EXPECT_EQ(eval("require('m')"), "1");

  // A zero-byte file stops the package loader: the later directory is not tried.
  loader_.put("a/empty.lua", "");
  loader_.put("b/empty.lua", "return 2");
  manager_->addSearchPath("b");
  EXPECT_NE(tryRun("require('empty')"), 0);
  EXPECT_TRUE(log_.contains("module 'empty' not found"));

  loader_.put("a/broken.lua", "return (");
  // Only the start of the message is matched, as the compiler's text follows it.
  EXPECT_EQ(eval("select(2, pcall(require, 'broken')):match(\"^error loading module 'broken' from file 'broken':\")"),
            "error loading module 'broken' from file 'broken':");
}

TEST_F(ScriptManager, ExcuteZpkLuaResultsAndSearchPaths) {
  loader_.put("loginScript/main.lua", "ran = (ran or 0) + 1");
  loader_.put("loginScript/bad.lua", "error('bad start')");
  EXPECT_EQ(manager_->excuteZpkLua("loginScript/main.lua"), 0);
  EXPECT_EQ(eval("ran"), "1");
  EXPECT_TRUE(log_.has("excuteZpkLua path =loginScript/main.lua "));
  EXPECT_TRUE(log_.has("excuteZpkLua name =loginScript/main.lua "));
  // A missing file also gives 0, so 0 does not prove that a script ran.
  EXPECT_EQ(manager_->excuteZpkLua("loginScript/missing.lua"), 0);

  // From native code the failure is logged and reported as 1.
  log_.clear();
  EXPECT_EQ(manager_->excuteZpkLua("loginScript/bad.lua"), 1);
  EXPECT_TRUE(log_.contains("from file 'loginScript/bad.lua':\n\t"));
  EXPECT_TRUE(log_.contains("bad start"));

  // From a script it is raised; the bottom of the stack is the manager object, printed as (null).
  EXPECT_EQ(eval("select(2, pcall(function() return KvScriptManager:shareScriptManager():excuteZpkLua('loginScript/bad.lua') end)):match('^[^\\n]*')"),
            "error loading module '(null)' from file 'loginScript/bad.lua':");

  std::set<std::string> expected = {"base/script/", "loginScript"};
  EXPECT_EQ(manager_->getSearchPath(), expected);
  // A name without a directory ends up whole in the set.
  manager_->excuteZpkLua("main.lua");
  EXPECT_EQ(manager_->getSearchPath().count("main.lua"), 1u);
}

TEST_F(ScriptManager, AddingAPathTwiceKeepsOneEntryButGrowsPackagePath) {
  std::string before = eval("package.path");
  manager_->addSearchPath("dir");
  manager_->addSearchPath("dir");
  EXPECT_EQ(manager_->getSearchPath().count("dir"), 1u);
  // package.path gets its entry on each call, while the set drops the repeat.
  EXPECT_EQ(eval("package.path"), before + ";dir/?.lua;dir/?.lua");
}

TEST_F(ScriptManager, BufferCallsRefuseMissingArguments) {
  struct Case {
    bool load;
    const char* data;
    const char* name;
    const char* line;
  } cases[] = {
      {false, nullptr, "n", "Error!Try do empty buffer"},
      {false, "x=1", nullptr, "Error!Try do buffer empty name"},
      {true, nullptr, "n", "Error!Try load empty buffer"},
      {true, "x=1", nullptr, "Error!Try load buffer empty name"},
  };
  for (const Case& c : cases) {
    log_.clear();
    int r = c.load ? manager_->loadLuaBuffer(c.data, 3, c.name) : manager_->doLuaBuffer(c.data, 3, c.name);
    // -1 lies outside Lua's own status codes, which start at 0.
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(log_.has(c.line)) << c.line;
  }
  // Loading compiles without running, so the chunk stays on the stack and is popped here. Both
  // texts are 8 bytes long.
  EXPECT_EQ(manager_->loadLuaBuffer("return 5", 8, "chunk"), 0);
  EXPECT_TRUE(lua_isfunction(L(), -1));
  lua_pop(L(), 1);
  EXPECT_NE(manager_->loadLuaBuffer("return (", 8, "chunk"), 0);
}

}  // namespace
