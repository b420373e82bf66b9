/*
 * Brings the application up and keeps it in step with the platform's foreground and background
 * changes. Launching works in dependency order: GL view and design resolution, script bindings,
 * search paths and packages, root scene, script engine, and last the entry script, which can then
 * count on all of it. The root scene made on the way goes both to the director and to the
 * simulator's presenter, while the application keeps the reference that its destructor releases.
 */
#include "app/GameApplication.h"

#include <string>

#include "app/KvApp.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/script/LuaEngine.h"
#include "engine/textures/Image.h"
#include "framework/orvane/game/KvGamePresenter.h"
#include "framework/orvane/net/KvGameSimulator.h"
#include "framework/orvane/package/KvPackageManager.h"
#include "framework/orvane/script/KvScriptManager.h"

void kvlua_open_kv_platform_android_lua(lua_State* L);

namespace {

// The package manager's first creation registers it as the engine's file loader, which resets the
// search paths to "zpk/"; extend.zpk is searched before base.zpk.
void mountPackages() {
  KvPackageManager* packages = KvPackageManager::Instance();
  packages->addPackageName("extend.zpk");
  packages->addPackageName("base.zpk");
}

// Scripts reach the root scene through the simulator's presenter, which puts game scenes into it.
void handSceneToPresenter(KvGameApp* scene) {
  KvGameSimulator::sharedGameSimulator()->getGamePresenter()->replaceScene(scene);
}

}  // namespace

GameApplication::~GameApplication() {
  engine::AudioEngine::end();
  // Null when launching never got as far as creating the scene.
  if (rootScene_) rootScene_->release();
}

void GameApplication::designResolutionFor(float frameWidth, float frameHeight, float* width, float* height) {
  float sx = frameWidth / 960.0f;
  float sy = frameHeight / 640.0f;
  // The larger axis ratio over the smaller, so at least 1 for a positive size. A 1920 x 1080 frame
  // gives sx 2, sy 1.6875 and d about 1.185, hence 1138 x 759; NoBorder then scales by 1.6875 and
  // crops the height to 640 visible units.
  float d = sx > sy ? sx / sy : sy / sx;
  *width = 960.0f * d;
  *height = 640.0f * d;
}

bool GameApplication::applicationDidFinishLaunching() {
  engine::Director* director = engine::Director::getInstance();
  engine::GLView* view = engine::GLView::sharedOpenGLView();
  // Has to precede createGameApp, whose init reads the device frame from the director's view.
  director->setOpenGLView(view);

  engine::Image::setPVRImagesHavePremultipliedAlpha(true);

  engine::Size frame = view->getFrameSize();
  float designWidth = 0, designHeight = 0;
  designResolutionFor(frame.width, frame.height, &designWidth, &designHeight);
  view->setDesignResolutionSize(designWidth, designHeight, engine::ResolutionPolicy::NoBorder);

  // The device bindings join LuaFramework (which its library opens) in every script state; once.
  static const bool deviceBindings = (engine::LuaEngine::addModuleHook(kvlua_open_kv_platform_android_lua), true);
  (void)deviceBindings;
  KvScriptManager::shareScriptManager()->setZpkSupport(true);

  engine::FileUtils* files = engine::FileUtils::getInstance();
  std::string base = files->fullPathForFilename("base");
  std::string extend = files->fullPathForFilename("extend");
  files->addSearchPath(extend);
  files->addSearchPath(base);

  mountPackages();

  engine::UserDefault::getInstance()->setStringForKey("PlatForm", "ANDROID");
  engine::UserDefault::getInstance()->flush();

  rootScene_ = KvGameApp::createGameApp();
  director->runWithScene(rootScene_);
  handSceneToPresenter(rootScene_);

  engine::log("GameApplication: native start-up finished");

  engine::LuaEngine* lua = engine::LuaEngine::defaultEngine();
  engine::ScriptEngineManager::sharedManager()->setScriptEngine(lua);

  // A failing script does not fail the launch: the result is only stored, and true is returned
  // either way.
  entryScriptResult_ = KvScriptManager::shareScriptManager()->excuteZpkLua("loginScript/main.lua");
  return true;
}

void GameApplication::applicationDidEnterBackground() {
  engine::Director::getInstance()->stopAnimation();
  engine::AudioEngine::getInstance()->pauseBackgroundMusic();
}

void GameApplication::applicationWillEnterForeground() {
  engine::Director::getInstance()->startAnimation();
  engine::AudioEngine::getInstance()->resumeBackgroundMusic();
}
