// The headless view and a running scene that the drawing benchmarks measure in; null (and a line
// on standard error naming the benchmark) when no GL context can be had.
#pragma once

#include <cstdio>

#include "engine/director/Director.h"
#include "engine/gl/GLView.h"
#include "engine/scene/Scene.h"

namespace benchscene {

inline engine::Scene* start(const char* benchmark, float width, float height) {
  engine::GLView* view = engine::GLView::sharedOpenGLView();
  view->setFrameSize(width, height);
  if (!view->initContext()) {
    std::fprintf(stderr, "%s: no headless GL context\n", benchmark);
    return nullptr;
  }
  engine::Director* director = engine::Director::getInstance();
  director->setOpenGLView(view);
  engine::Scene* scene = engine::Scene::create();
  director->runWithScene(scene);
  director->mainLoop(0.f);
  return scene;
}

}  // namespace benchscene
