// The headless view and a running scene that the drawing benchmarks measure in; null (and a line
// on standard error naming the benchmark) when no GL context can be had.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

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

// Runs frame steps until at least 10 frames and 0.2 s have passed; the milliseconds per frame.
template <typename Step>
double msPerFrame(Step step) {
  int frames = 0;
  double elapsed = 0;
  const auto start = std::chrono::steady_clock::now();
  while (frames < 10 || elapsed < 0.2) {
    step();
    ++frames;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return elapsed * 1e3 / frames;
}

// The middle value of a round's figures.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace benchscene
