// Frame costs: an empty Director::mainLoop step, and visiting 10,000 moving nodes (transform, model-view
// push/multiply/pop, draw call) against the same transform arithmetic over a flat std::vector of plain
// structs, measured in the same run; prints the ratio at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int kNodes = 10000;
constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.f;

// Places node i on a grid with a rotation and scale, like sprites on a map.
void place(int i, float& x, float& y, float& rotation, float& scale) {
  x = static_cast<float>(i % 100) * 9.6f;
  y = static_cast<float>(i / 100) * 6.4f;
  rotation = static_cast<float>(i % 360);
  scale = 0.5f + static_cast<float>(i % 3) * 0.25f;
}

void BM_EmptyMainLoop(benchmark::State& state) {
  engine::Director* director = engine::Director::getInstance();
  director->runWithScene(engine::Scene::create());
  director->mainLoop(0.f);
  for (auto _ : state) director->mainLoop(1.f / 60.f);
  engine::Director::purgeDirector();
  engine::PoolManager::purgePoolManager();
}
BENCHMARK(BM_EmptyMainLoop);

void BM_VisitNodes(benchmark::State& state) {
  engine::Scene* scene = engine::Scene::create();
  scene->retain();
  std::vector<engine::Node*> nodes;
  for (int i = 0; i < kNodes; ++i) {
    engine::Node* n = engine::Node::create();
    float x, y, rotation, scale;
    place(i, x, y, rotation, scale);
    n->setContentSize(engine::Size(32, 48));
    n->setAnchorPoint(engine::Point(0.5f, 0.f));
    n->setPosition(x, y);
    n->setRotation(rotation);
    n->setScale(scale);
    scene->addChild(n, i % 7);
    nodes.push_back(n);
  }
  float offset = 0.f;
  for (auto _ : state) {
    offset += 0.5f;
    // Every node moves each frame, so every transform is recomputed.
    for (engine::Node* n : nodes) n->setPositionX(n->getPositionX() + (offset > 100.f ? -0.5f : 0.5f));
    if (offset > 200.f) offset = 0.f;
    engine::Director::getInstance()->getModelViewStack().reset();
    scene->visit();
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
  scene->release();
  engine::Director::purgeDirector();
  engine::PoolManager::purgePoolManager();
}
BENCHMARK(BM_VisitNodes);

// The same data and arithmetic as a node: position, anchor, scale, rotation, to a world matrix.
struct Plain {
  float x, y, anchorX, anchorY, scale, rotation;
  engine::Mat4 world;
};

void BM_FlatTransforms(benchmark::State& state) {
  std::vector<Plain> items(kNodes);
  for (int i = 0; i < kNodes; ++i) {
    Plain& p = items[i];
    place(i, p.x, p.y, p.rotation, p.scale);
    p.anchorX = 16.f;
    p.anchorY = 0.f;
  }
  const engine::Mat4 parent;
  float offset = 0.f;
  for (auto _ : state) {
    offset += 0.5f;
    for (Plain& p : items) {
      p.x += offset > 100.f ? -0.5f : 0.5f;
      float r = -p.rotation * kRadiansPerDegree;
      float c = std::cos(r), s = std::sin(r);
      float tx = p.x + c * -p.anchorX * p.scale + -s * -p.anchorY * p.scale;
      float ty = p.y + s * -p.anchorX * p.scale + c * -p.anchorY * p.scale;
      p.world = parent * engine::Mat4::fromAffineTransform(
                             engine::AffineTransformMake(c * p.scale, s * p.scale, -s * p.scale, c * p.scale, tx, ty));
      benchmark::DoNotOptimize(p.world);
    }
    if (offset > 200.f) offset = 0.f;
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_FlatTransforms);

// Keeps each benchmark's time per iteration for the ratio line.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) nanos[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanos;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto ours = reporter.nanos.find("BM_VisitNodes");
  auto baseline = reporter.nanos.find("BM_FlatTransforms");
  auto loop = reporter.nanos.find("BM_EmptyMainLoop");
  if (loop != reporter.nanos.end()) std::printf("empty mainLoop step: %.1f ns\n", loop->second);
  if (ours != reporter.nanos.end() && baseline != reporter.nanos.end()) {
    std::printf("visit %d nodes: %.1f us, flat vector baseline: %.1f us, ratio %.2f\n", kNodes, ours->second / 1e3,
                baseline->second / 1e3, ours->second / baseline->second);
  }
  return 0;
}
