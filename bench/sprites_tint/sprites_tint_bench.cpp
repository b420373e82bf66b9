// Frame time of 1,000 tinted sprites in one KvSpriteBatchNode (the colour-mix program at half tint)
// against the same batch untinted (the default textured program), in the same run: 16 x 16 sprites
// of a 64 x 64 picture over 960 x 640, every frame ends with glFinish; medians of interleaved rounds.
// ratio = untinted / tinted (below 1: the tint costs time).
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../BenchScene.h"
#include "engine-additions/KvSpriteBatchNode.h"
#include "engine-additions/ShaderColorFadeIn.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/gl/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"

namespace {

constexpr int kSprites = 1000;

engine::Texture2D* makePicture() {
  const int side = 64;
  std::vector<unsigned char> rgba(static_cast<size_t>(side) * side * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const size_t texel = i / 4;
    rgba[i] = static_cast<unsigned char>(texel * 7);
    rgba[i + 1] = static_cast<unsigned char>(texel * 3);
    rgba[i + 2] = 160;
    rgba[i + 3] = texel % 3 ? 255 : 128;  // straight and translucent texels both
  }
  engine::Image image;
  if (!image.initWithRawData(rgba.data(), rgba.size(), side, side)) return nullptr;
  return engine::TextureCache::sharedTextureCache()->addImage(&image, "bench-tint");
}

KvSpriteBatchNode* makeBatch(engine::Texture2D* picture) {
  KvSpriteBatchNode* batch = KvSpriteBatchNode::createWithTexture(picture, kSprites);
  for (int i = 0; i < kSprites; ++i) {
    engine::Sprite* s = engine::Sprite::createWithTexture(picture, engine::Rect((i % 4) * 16.f, (i / 4 % 4) * 16.f, 16, 16));
    s->setPosition(static_cast<float>((i * 37) % 960), static_cast<float>((i * 53) % 640));
    batch->addChild(s);
  }
  return batch;
}

// Frames of one batch (the other hidden) until at least 0.2 s and 10 frames; ms per frame.
double round(engine::Node* shown, engine::Node* hidden) {
  shown->setVisible(true);
  hidden->setVisible(false);
  engine::Director* director = engine::Director::getInstance();
  auto step = [&] {
    director->mainLoop(1.f / 60.f);
    glFinish();
  };
  for (int i = 0; i < 3; ++i) step();
  return benchscene::msPerFrame(step);
}

}  // namespace

int main() {
  engine::Scene* scene = benchscene::start("bench_sprites_tint", 960.f, 640.f);
  if (!scene) return 1;
  engine::Texture2D* picture = makePicture();
  if (!picture) return 1;
  KvSpriteBatchNode* tinted = makeBatch(picture);
  KvSpriteBatchNode* plain = makeBatch(picture);
  scene->addChild(tinted);
  scene->addChild(plain);
  // Held at half tint for the whole run: started and set once, never stepped by the scheduler.
  ShaderColorFadeIn* tint = ShaderColorFadeIn::create(1.f, engine::Color3B(255, 96, 0));
  tint->retain();
  tint->startWithTarget(tinted);
  tint->update(0.5f);
  std::vector<double> tintedMs, plainMs;
  for (int r = 0; r < 5; ++r) {
    tintedMs.push_back(round(tinted, plain));
    plainMs.push_back(round(plain, tinted));
  }
  const double a = benchscene::median(tintedMs), b = benchscene::median(plainMs);
  std::printf("tinted %d: %.2f ms/frame; untinted %.2f ms/frame; ratio %.2f\n", kSprites, a, b, b / a);
  tint->release();
  engine::Director::purgeDirector();
  engine::PoolManager::purgePoolManager();
  engine::GLView::purgeSharedOpenGLView();
  return 0;
}
