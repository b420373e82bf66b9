// The frame loop and what it drives: one scheduler (which also steps the action manager), the
// running scene, the 2D or 3D projection over the design size and the model-view stack, and the
// figures of the last frame step (draw calls, state changes); draws through the GL view when its
// context is ready and runs everything else without one. Engine thread only.
#pragma once

#include "engine/base/Object.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/math/MatrixStack.h"

namespace engine {

class ActionManager;
class GLView;
class Scene;
class Scheduler;
class TouchDispatcher;

class Director : public Object {
 public:
  enum Projection { kProjection2D, kProjection3D };

  static Director* getInstance();
  // Test reset hook: the running scene exits and is released, everything scheduled is dropped and
  // the director destroyed; the next getInstance makes a fresh one. Shutdown hooks are not run.
  static void purgeDirector();

  // One frame: run the tasks handed to the engine thread, then (while animating) the scheduler
  // (updates, actions, timers), the switch to a scene set since the last frame, the visit and draw
  // of the running scene (GL only with a ready context) and the autorelease pool. A stopped director
  // still runs the handed-over tasks and drains the pool, so work queued by other threads and its
  // garbage do not pile up in the background.
  void mainLoop(float dt);

  // The first scene; refused (failed check) when a scene is already set. It becomes the running scene
  // at the next frame, like replaceScene.
  void runWithScene(Scene* scene);
  // At the next frame the running scene exits and is cleaned up, and this one enters.
  void replaceScene(Scene* scene);
  Scene* getRunningScene() const { return runningScene_; }

  void stopAnimation() { animating_ = false; }
  void startAnimation() { animating_ = true; }
  bool isAnimating() const { return animating_; }
  // Ends the game: the running scene exits and is released, the loop stops and the shutdown hooks run.
  void end();

  Scheduler* getScheduler() const { return scheduler_; }
  ActionManager* getActionManager() const { return actionManager_; }
  TouchDispatcher* getTouchDispatcher() const { return touchDispatcher_; }

  // The design size (the view's, or 960 x 640 without a view).
  Size getWinSize() const;
  Size getVisibleSize() const;
  Point getVisibleOrigin() const;

  // Not owned; the view outlives the director (it is the process-wide view). Sets the projection up
  // over the design size.
  void setOpenGLView(GLView* view);
  GLView* getOpenGLView() const { return openGLView_; }
  // True when there is a view whose GL context can be drawn with.
  bool isContextReady() const;

  // Both put one point on one design pixel at z = 0, origin bottom-left. 2D is orthographic; 3D is a
  // 60-degree perspective from getZEye() above the centre of the design size. Applied at once and
  // again at every frame (the design size may change).
  void setProjection(Projection projection);
  Projection getProjection() const { return projectionKind_; }
  void setProjection2D() { setProjection(kProjection2D); }
  // The distance from the eye to z = 0 in 3D: design height / (2 tan 30 degrees).
  float getZEye() const;
  const Mat4& getProjectionMatrix() const { return projection_; }
  // For drawing elsewhere for a while (a render texture); the next frame applies the projection again.
  void setProjectionMatrix(const Mat4& projection) { projection_ = projection; }
  MatrixStack& getModelViewStack() { return modelViewStack_; }

  // The last finished frame step's figures (everything one mainLoop call drew, render textures
  // included), and the textures resident now.
  unsigned int getDrawCalls() const { return lastDrawCalls_; }
  unsigned int getStateChanges() const { return lastStateChanges_; }
  unsigned int getTexturesResident() const;

  unsigned int getTotalFrames() const { return totalFrames_; }
  float getDeltaTime() const { return deltaTime_; }

 private:
  Director();
  ~Director() override;
  void setNextScene();
  void releaseScenes();
  void drawScene();

  Scheduler* scheduler_ = nullptr;
  ActionManager* actionManager_ = nullptr;
  TouchDispatcher* touchDispatcher_ = nullptr;
  Scene* runningScene_ = nullptr;
  Scene* nextScene_ = nullptr;
  GLView* openGLView_ = nullptr;
  bool animating_ = true;
  unsigned int totalFrames_ = 0;
  unsigned int lastDrawCalls_ = 0;
  unsigned int lastStateChanges_ = 0;
  Projection projectionKind_ = kProjection2D;
  float deltaTime_ = 0.f;
  Mat4 projection_;
  MatrixStack modelViewStack_;
};

}  // namespace engine
