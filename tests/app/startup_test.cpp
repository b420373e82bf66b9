/*
 * Runs the application's start-up and checks what it leaves behind, besides checking its sizing
 * and frame-time arithmetic on their own. The fixture writes a Lua entry script into the bundle
 * and calls kvRendererInit, which runs that script before it returns, so the file has to be there
 * first. Scripts put their findings into Lua globals, which the tests read back as text. Frames
 * advance only when a test calls the Director's mainLoop by hand. Director, simulator and Lua
 * engine are process-wide, so each fixture test shuts them down for the next one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppEntries.h"
#include "app/GameApplication.h"
#include "app/KvApp.h"
#include "engine/audio/AudioEngine.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/gl/GLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/script/LuaEngine.h"
#include "framework/orvane/game/KvTimeAxis.h"
#include "framework/orvane/net/KvGameSimulator.h"
#include "tests/support/EngineEnv.h"

namespace {

// Start-up as the phone runs it, with the entry script served from the bundle.
class Startup : public kvtest::EngineTest {
 protected:
  // The fixture owns the application that kvRendererInit returned. A test that never starts one
  // leaves app_ null, and deleting null does nothing.
  void TearDown() override {
    engine::Director::getInstance()->end();
    KvGameSimulator::purgeGameSimulator();
    engine::LuaEngine::purgeDefaultEngine();
    delete app_;
  }
  // A fatal assertion leaves only the function it stands in, so a null app_ marks the test as
  // failed and returns to the caller.
  void start(int width, int height, const std::string& mainLua) {
    env.writeBundle("loginScript/main.lua", mainLua);
    app_ = kvRendererInit(width, height);
    ASSERT_NE(app_, nullptr);
  }
  // lua_tostring gives null for nil, booleans and tables, which come back here as "<nil>"; a
  // script must pass a boolean through tostring() first. The text is copied before the pop because
  // Lua may free a string that has left the stack.
  std::string global(const char* name) {
    lua_State* L = engine::LuaEngine::defaultEngine()->getLuaStack()->getLuaState();
    lua_getglobal(L, name);
    const char* s = lua_tostring(L, -1);
    std::string out = s ? s : "<nil>";
    lua_pop(L, 1);
    return out;
  }
  GameApplication* app_ = nullptr;
};

// Every expected size keeps the 3:2 shape. For 1280 x 720 the ratio is 1.7778, so the width is 640
// * 1.7778 = 1137.78 and the height 1137.78 / 1.5 = 758.52. For 1024 x 768 the height is 960 *
// 0.75 = 720 and the width 720 * 1.5 = 1080.
TEST(DesignResolution, StretchesTheDesignAreaAlongOneAxis) {
  struct Case {
    float frameW, frameH, designW, designH;
  } cases[] = {
      {1280, 720, 1137.78f, 758.52f},  // wider than 3:2
      {1024, 768, 1080.0f, 720.0f},    // narrower
      {960, 640, 960.0f, 640.0f},      // 3:2
      {1440, 960, 960.0f, 640.0f},
      {720, 1280, 2560.0f, 1706.67f},  // portrait: the second branch
  };
  for (const Case& c : cases) {
    float w = 0, h = 0;
    GameApplication::designResolutionFor(c.frameW, c.frameH, &w, &h);
    EXPECT_NEAR(w, c.designW, 0.01f) << c.frameW << "x" << c.frameH;
    EXPECT_NEAR(h, c.designH, 0.01f) << c.frameW << "x" << c.frameH;
  }
}

// Both 16.6 ms and 16.67 ms must give 16, where rounding would give 17.
TEST(FrameClock, TruncatesTheFrameTimeToMilliseconds) {
  EXPECT_EQ(frameMilliseconds(0.0166f), 16);
  EXPECT_EQ(frameMilliseconds(0.0f), 0);
  EXPECT_EQ(frameMilliseconds(1.0f / 60.0f), 16);
  EXPECT_EQ(frameMilliseconds(0.1f), 100);
}

TEST_F(Startup, VisibleAreaKeepsTheWholeDesignArea) {
  struct Case {
    int w, h;
    float visibleW, visibleH;
  } cases[] = {{1280, 720, 1137.78f, 640.0f}, {1024, 768, 960.0f, 720.0f}, {960, 640, 960.0f, 640.0f},
               {640, 960, 960.0f, 1440.0f}};
  for (const Case& c : cases) {
    engine::GLView* view = engine::GLView::sharedOpenGLView();
    view->setFrameSize(static_cast<float>(c.w), static_cast<float>(c.h));
    float dw = 0, dh = 0;
    GameApplication::designResolutionFor(static_cast<float>(c.w), static_cast<float>(c.h), &dw, &dh);
    // NoBorder scales by the larger axis ratio and crops the other axis. At 1280 x 720 the ratios
    // are 1.125 and 0.949, so the visible height is 720 / 1.125 = 640 while the full width of
    // 1137.78 shows.
    view->setDesignResolutionSize(dw, dh, engine::ResolutionPolicy::NoBorder);
    EXPECT_NEAR(view->getVisibleSize().width, c.visibleW, 0.01f) << c.w << "x" << c.h;
    EXPECT_NEAR(view->getVisibleSize().height, c.visibleH, 0.01f) << c.w << "x" << c.h;
  }
}

TEST_F(Startup, RunsTheEntryScriptAfterStoringThePlatform) {
  start(1280, 720,
        "local s = Director:getInstance():getVisibleSize()\n"
        "visible = string.format('%.2f x %.2f', s.width, s.height)\n"
        "platform = UserDefault:getInstance():getStringForKey('PlatForm')\n");
  EXPECT_EQ(app_->entryScriptResult(), 0);
  EXPECT_EQ(global("visible"), "1137.78 x 640.00");
  EXPECT_EQ(global("platform"), "ANDROID");
  // Reading the file from disk shows that the value was written out, not just held in memory.
  std::ifstream stored(env.writablePath() + "UserDefault.xml");
  std::stringstream text;
  text << stored.rdbuf();
  EXPECT_NE(text.str().find("PlatForm"), std::string::npos);
  EXPECT_TRUE(log.has("excuteZpkLua path =loginScript/main.lua "));
}

TEST_F(Startup, RootSceneAdvancesTheTimeAxisFirstInEachFrame) {
  start(960, 640, "");
  engine::Director* director = engine::Director::getInstance();
  // -1 tells a callback that never ran from one that saw a delay of 0.
  int seen = -1;
  director->getScheduler()->scheduleScriptFunc([&](float) { seen = KvTimeAxis::Instance()->getDelayTime(); }, 0,
                                               false);
  director->mainLoop(0.0166f);
  director->mainLoop(0.0166f);
  // After two frames the value is 16 and not 32: it is the latest frame's time, not a running
  // total.
  EXPECT_EQ(KvTimeAxis::Instance()->getDelayTime(), 16);
  EXPECT_EQ(seen, 16);  // a later update of the same frame already sees the advanced clock
  auto* root = dynamic_cast<KvGameApp*>(director->getRunningScene());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getScreenResolutionX(), 960);
  EXPECT_EQ(root->getScreenResolutionY(), 640);
}

TEST_F(Startup, TheEntryScriptFindsTheRootSceneWithThePresenter) {
  start(960, 640,
        "local simulator = KvGameSimulator:sharedGameSimulator()\n"
        "handed = tostring(simulator:getPresenterScene() == simulator:getGamePresenter():scene())\n"
        "local login = simulator:getGamePresenter():addAndGetScene('login')\n"
        "simulator:getGamePresenter():switchTo(login)\n");
  EXPECT_EQ(global("handed"), "true");
  engine::Director* director = engine::Director::getInstance();
  director->mainLoop(0.0166f);
  engine::Scene* root = director->getRunningScene();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(KvGameSimulator::sharedGameSimulator()->getPresenterScene(), root);
  // switchTo hangs the login scene below the running scene instead of replacing it.
  EXPECT_EQ(root->getChildrenCount(), 1u) << "the login scene went into the root scene";
}

TEST_F(Startup, PackagesAnswerFirstAndExtendShadowsBase) {
  for (const char* name : {"extend.zpk", "base.zpk"}) {
    std::ifstream in(std::string(APP_PACKAGES) + "/" + name, std::ios::binary);
    std::ofstream(env.writablePath() + name, std::ios::binary) << in.rdbuf();
  }
  env.writeBundle("loginScript/main.lua", "source = 'bundle'");  // shadowed by the packages
  app_ = kvRendererInit(960, 640);
  ASSERT_NE(app_, nullptr);
  EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), std::vector<std::string>{"zpk/"});
  EXPECT_EQ(global("source"), "base-login+extend-shared");
  lua_State* L = engine::LuaEngine::defaultEngine()->getLuaStack()->getLuaState();
  lua_getglobal(L, "blob");
  size_t len = 0;
  // The length is asked for because the value holds zero bytes; global() would stop at the first
  // one and return "a".
  const char* blob = lua_tolstring(L, -1, &len);
  EXPECT_EQ(std::string(blob ? blob : "", len), std::string("a\0b\0c", 5));
  lua_pop(L, 1);
  EXPECT_EQ(global("versionType"), "KvPackageVersion:0.0.0");
  // Upper case and backslashes must still find the packaged file.
  EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist("zpk/LOGINSCRIPT\\UI\\LOGIN.LUA"));
}

TEST_F(Startup, AFailingEntryScriptIsLoggedAndReported) {
  start(960, 640, "this is not lua");
  EXPECT_EQ(app_->entryScriptResult(), 1);
  EXPECT_TRUE(log.contains("error loading module"));
}

// The second round would show state that the first return to the foreground failed to restore.
TEST_F(Startup, BackgroundAndForegroundTwiceLeaveTheLoopRunning) {
  start(960, 640, "");
  engine::AudioEngine::getInstance()->playBackgroundMusic("music/theme.ogg", true);
  for (int i = 0; i < 2; ++i) {
    app_->applicationDidEnterBackground();
    EXPECT_FALSE(engine::Director::getInstance()->isAnimating());
    EXPECT_TRUE(engine::AudioEngine::getInstance()->isBackgroundMusicPaused());
    app_->applicationWillEnterForeground();
  }
  EXPECT_TRUE(engine::Director::getInstance()->isAnimating());
  EXPECT_TRUE(engine::AudioEngine::getInstance()->isBackgroundMusicPlaying());
}

}  // namespace
