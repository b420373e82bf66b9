// Frame time of moving 16 x 16 sprites from one sheet over 960 x 640: all in one SpriteBatchNode (one
// draw call), against the same sprites as plain children of a node in the same run (one draw call each,
// same program, texture and blend). Each frame moves every sprite, runs the director's frame step and
// waits for GL with glFinish; the medians of interleaved rounds. One line per size; ratio = baseline /
// batch (above 1: the batch is faster).
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../BenchScene.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"

namespace {

constexpr float kWidth = 960.f;
constexpr float kHeight = 640.f;
constexpr int kFramesPerSide = 4;  // a 64 x 64 sheet of 16 frames

engine::Texture2D* makeSheet() {
  const int side = 16 * kFramesPerSide;
  std::vector<unsigned char> rgba(static_cast<size_t>(side) * side * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      unsigned char* p = &rgba[(static_cast<size_t>(y) * side + x) * 4];
      const int frame = (y / 16) * kFramesPerSide + x / 16;
      // A ring inside each frame, so pixels with and without alpha both blend.
      const int dx = x % 16 - 8, dy = y % 16 - 8;
      const bool ring = dx * dx + dy * dy < 64 && dx * dx + dy * dy > 16;
      p[0] = static_cast<unsigned char>(frame * 16);
      p[1] = static_cast<unsigned char>(255 - frame * 16);
      p[2] = 128;
      p[3] = ring ? 255 : 96;
    }
  }
  engine::Image image;
  if (!image.initWithRawData(rgba.data(), rgba.size(), side, side)) return nullptr;
  return engine::TextureCache::sharedTextureCache()->addImage(&image, "bench-sheet");
}

struct Mover {
  engine::Sprite* sprite;
  float vx, vy;
};

std::vector<Mover> populate(engine::Node* parent, engine::Texture2D* sheet, int count) {
  std::vector<Mover> movers;
  for (int i = 0; i < count; ++i) {
    const int frame = i % (kFramesPerSide * kFramesPerSide);
    engine::Rect rect(static_cast<float>(frame % kFramesPerSide * 16), static_cast<float>(frame / kFramesPerSide * 16),
                      16, 16);
    engine::Sprite* s = engine::Sprite::createWithTexture(sheet, rect);
    s->setPosition(static_cast<float>((i * 37) % 960), static_cast<float>((i * 53) % 640));
    parent->addChild(s);
    movers.push_back({s, static_cast<float>(i % 7) - 3.f, static_cast<float>(i % 5) - 2.f});
  }
  return movers;
}

void move(std::vector<Mover>& movers) {
  for (Mover& m : movers) {
    engine::Point p = m.sprite->getPosition();
    p.x += m.vx;
    p.y += m.vy;
    if (p.x < 0 || p.x > kWidth) m.vx = -m.vx;
    if (p.y < 0 || p.y > kHeight) m.vy = -m.vy;
    m.sprite->setPosition(p);
  }
}

struct Side {
  engine::Node* parent;
  std::vector<Mover> movers;
  std::vector<double> msPerFrame;
  unsigned int drawCalls = 0;
};

// One round of one side: only its parent is visible; frames until at least 0.2 s and 10 frames.
void round(Side& side, Side& other) {
  side.parent->setVisible(true);
  other.parent->setVisible(false);
  engine::Director* director = engine::Director::getInstance();
  auto step = [&] {
    move(side.movers);
    director->mainLoop(1.f / 60.f);
    glFinish();
  };
  for (int i = 0; i < 3; ++i) step();
  engine::GLStateCache::resetCounters();
  step();
  side.drawCalls = engine::GLStateCache::getDrawCalls();
  side.msPerFrame.push_back(benchscene::msPerFrame(step));
}

}  // namespace

int main() {
  engine::Scene* scene = benchscene::start("bench_sprites", kWidth, kHeight);
  if (!scene) return 1;
  engine::Director* director = engine::Director::getInstance();
  engine::Texture2D* sheet = makeSheet();
  if (!sheet) return 1;
  for (int count : {100, 1000, 10000}) {
    Side batch{engine::SpriteBatchNode::createWithTexture(sheet, static_cast<unsigned int>(count)), {}, {}};
    Side plain{engine::Node::create(), {}, {}};
    for (Side* side : {&batch, &plain}) {
      side->movers = populate(side->parent, sheet, count);
      scene->addChild(side->parent);
    }
    // Interleaved rounds, so a busy machine weighs on both sides alike.
    for (int r = 0; r < 5; ++r) {
      round(batch, plain);
      round(plain, batch);
    }
    batch.parent->removeFromParent();
    plain.parent->removeFromParent();
    director->mainLoop(0.f);
    const double batchMs = benchscene::median(batch.msPerFrame), plainMs = benchscene::median(plain.msPerFrame);
    std::printf(
        "sprites %d: batch %.2f ms/frame, draw calls %u; one draw per sprite %.2f ms/frame, draw calls %u; "
        "ratio %.2f\n",
        count, batchMs, batch.drawCalls, plainMs, plain.drawCalls, plainMs / batchMs);
    std::fflush(stdout);
  }
  engine::Director::purgeDirector();
  engine::PoolManager::purgePoolManager();
  engine::GLView::purgeSharedOpenGLView();
  return 0;
}
