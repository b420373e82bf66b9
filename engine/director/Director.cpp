/*
 * Drives the engine frame by frame: queued tasks, scheduled callbacks, a pending scene switch, the
 * draw, then the pool drain. A new scene is just recorded in nextScene_ and swapped in after the
 * scheduler step, so a scheduled callback that replaces the scene does not tear down the one it
 * runs in. The director holds one reference for the running scene and one for the pending scene.
 * Without a ready GL context the scene is still visited, but the clear and the buffer swap are
 * left out.
 */
#include "engine/director/Director.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/director/Scheduler.h"
#include "engine/director/TouchDispatcher.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/GLView.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
Director* g_director = nullptr;
// Until a view brings its design resolution.
constexpr Size kWinSizeWithoutView(960.f, 640.f);
}  // namespace

Director* Director::getInstance() {
  if (!g_director) {
    g_director = new Director();
    g_director->setProjection2D();
  }
  return g_director;
}

void Director::purgeDirector() {
  if (!g_director) return;
  // The global stays set while scenes and actions are torn down, so exit code that calls
  // getInstance reaches this director instead of creating another.
  Director* director = g_director;
  director->releaseScenes();
  // The action manager is scheduled at exactly this priority and the scheduler tests priority >=
  // minimum, so its update, and the scheduler's reference to it, go too.
  director->scheduler_->unscheduleAllWithMinPriority(kPrioritySystem);
  director->actionManager_->removeAllActions();
  g_director = nullptr;
  director->release();
}

Director::Director() {
  scheduler_ = new Scheduler();
  actionManager_ = new ActionManager();
  touchDispatcher_ = new TouchDispatcher();
  scheduler_->scheduleUpdateForTarget(actionManager_, kPrioritySystem, false);
}

Director::~Director() {
  // The scheduler goes last: if the action manager is still scheduled, the scheduler has its own
  // reference and gives it up in its destructor.
  touchDispatcher_->release();
  actionManager_->release();
  scheduler_->release();
}

void Director::mainLoop(float dt) {
  drainMainThreadQueue();
  if (animating_) {
    // Reset before the scheduler step, so that drawing done by callbacks counts toward this frame.
    GLStateCache::resetCounters();
    // A negative or NaN step becomes 0, since neither compares greater than 0.
    deltaTime_ = dt > 0.f ? dt : 0.f;
    scheduler_->update(deltaTime_);
    if (nextScene_) setNextScene();
    drawScene();
    ++totalFrames_;
    lastDrawCalls_ = GLStateCache::getDrawCalls();
    lastStateChanges_ = GLStateCache::getStateChanges();
  }
  PoolManager::sharedPoolManager()->drain();
}

void Director::runWithScene(Scene* scene) {
  if (!KV_CHECK(scene) || !KV_CHECK(!runningScene_ && !nextScene_)) return;
  replaceScene(scene);
  startAnimation();
}

void Director::replaceScene(Scene* scene) {
  if (!KV_CHECK(scene)) return;
  // Retained before the old pending scene is released: when both are the same scene, the other
  // order could delete it in between.
  scene->retain();
  if (nextScene_) nextScene_->release();
  nextScene_ = scene;
}

void Director::setNextScene() {
  Scene* next = nextScene_;
  // Cleared before the scene callbacks run, so a replaceScene made from onExit or onEnter is kept
  // for the next frame.
  nextScene_ = nullptr;
  // Replacing the running scene with itself gives back the reference replaceScene took and skips
  // exit and enter; the running slot keeps its own reference.
  if (next == runningScene_) {
    next->release();
    return;
  }
  if (runningScene_) {
    runningScene_->onExitTransitionDidStart();
    runningScene_->onExit();
    runningScene_->cleanup();
    runningScene_->release();
  }
  runningScene_ = next;
  runningScene_->onEnter();
  runningScene_->onEnterTransitionDidFinish();
}

void Director::releaseScenes() {
  if (nextScene_) {
    nextScene_->release();
    nextScene_ = nullptr;
  }
  if (runningScene_) {
    Scene* scene = runningScene_;
    // Cleared before the exit calls, so an end() made from one of them finds no running scene and
    // does not exit it twice.
    runningScene_ = nullptr;
    scene->onExitTransitionDidStart();
    scene->onExit();
    scene->cleanup();
    scene->release();
  }
}

void Director::end() {
  // Scenes exit before the hooks run, while the subsystems those hooks shut down are still up. The
  // drain comes last to release what either step autoreleased.
  releaseScenes();
  stopAnimation();
  runShutdownHooks();
  PoolManager::sharedPoolManager()->drain();
}

Size Director::getWinSize() const {
  return openGLView_ ? openGLView_->getDesignResolutionSize() : kWinSizeWithoutView;
}

Size Director::getVisibleSize() const { return openGLView_ ? openGLView_->getVisibleSize() : getWinSize(); }

Point Director::getVisibleOrigin() const { return openGLView_ ? openGLView_->getVisibleOrigin() : Point(); }

void Director::setOpenGLView(GLView* view) {
  openGLView_ = view;
  setProjection2D();
}

bool Director::isContextReady() const { return openGLView_ && openGLView_->isContextReady(); }

float Director::getZEye() const {
  // Half of the 60-degree view angle is 30 degrees, so at this distance the design height just
  // fills the view. For a height of 640: 640 / (2 * 0.577) is about 554.
  return getWinSize().height / (2.f * std::tan(30.f * 3.14159265358979323846f / 180.f));
}

void Director::setProjection(Projection projection) {
  projectionKind_ = projection;
  const Size size = getWinSize();
  if (projection == kProjection2D) {
    projection_ = Mat4::orthographic(0.f, size.width, 0.f, size.height, -1024.f, 1024.f);
    return;
  }
  const float zEye = getZEye();
  const float eye[3] = {size.width / 2.f, size.height / 2.f, zEye};
  const float centre[3] = {size.width / 2.f, size.height / 2.f, 0.f};
  const float up[3] = {0.f, 1.f, 0.f};
  // Far enough for nodes raised or sunk by the design height.
  projection_ = Mat4::perspective(60.f, size.width / size.height, 0.5f, zEye + size.height) *
                Mat4::lookAt(eye, centre, up);
}

unsigned int Director::getTexturesResident() const { return GLStateCache::getTexturesResident(); }

void Director::drawScene() {
  // A render texture a script began and never ended would take the frame; end it first.
  RenderTexture::endUnfinished();
  // The design resolution may change between frames, so the projection follows it.
  setProjection(projectionKind_);
  modelViewStack_.reset();
  const bool gl = isContextReady();
  if (gl) {
    Size win = getWinSize();
    openGLView_->makeCurrent();
    openGLView_->setViewPortInPoints(0.f, 0.f, win.width, win.height);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (runningScene_) runningScene_->visit();
  // Ends a render texture begun during the visit and left open, before the buffers are swapped.
  RenderTexture::endUnfinished();
  if (gl) openGLView_->swapBuffers();
}

}  // namespace engine
