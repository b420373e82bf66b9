/*
 * Turns the engine's scene callbacks into the framework's per-frame work. init records the frame
 * size, schedules update and calls onInit; each update then advances the time axis before onTick
 * runs the simulator's queued work.
 */
#include "app/KvApp.h"

#include <climits>

#include "engine/director/Director.h"
#include "engine/gl/GLView.h"
#include "framework/orvane/game/KvTimeAxis.h"
#include "framework/orvane/net/KvGameSimulator.h"

void KvApp::startRun() {
  engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
  if (view) {
    engine::Size frame = view->getFrameSize();
    screenResolutionX_ = static_cast<int>(frame.width);
    screenResolutionY_ = static_cast<int>(frame.height);
  }
  scheduleUpdateWithPriority(INT_MIN);
  onInit();
}

bool KvApp::init() {
  if (!Scene::init()) return false;
  startRun();
  return true;
}

void KvApp::update(float dt) {
  KvTimeAxis::Instance()->advance(frameMilliseconds(dt));
  onTick(KvTimeAxis::Instance()->getDelayTime());
}

void KvApp::onTick(int) {
  // Work that other threads queued (server frames, network events) reaches the engine thread here.
  KvGameSimulator::sharedGameSimulator()->tick();
}

void KvApp::draw() {
  Scene::draw();
  onDraw();
}

void KvApp::onExit() {
  // Children go first, so onDestory and Scene::onExit run with none left.
  removeAllChildrenWithCleanup(true);
  onDestory();
  Scene::onExit();
}

KvGameApp* KvGameApp::createGameApp() {
  KvGameApp* scene = new KvGameApp();
  if (!scene->init()) {
    // Gives up the creation reference, the only one handed out here, so a failed scene isn't kept.
    scene->release();
    return nullptr;
  }
  return scene;
}
