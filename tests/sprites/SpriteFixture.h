// A running scene on the 64 x 64 headless frame, pictures composed on the CPU, and read-back helpers
// for the sprite tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/gl/GLStateCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"
#include "tests/support/GLContext.h"

namespace spritetest {

using Pixel = kvtest::GLContext::Pixel;

// RGBA8 straight alpha, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;

  Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  void set(int x, int y, const Pixel& p) {
    for (int i = 0; i < 4; ++i) rgba[(static_cast<size_t>(y) * width + x) * 4 + i] = static_cast<unsigned char>(p[i]);
  }
  Pixel at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
  void fill(int x0, int y0, int w, int h, const Pixel& p) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) set(x, y, p);
  }
  // Copies src turned a quarter clockwise to (x0, y0), as a sheet stores a rotated frame.
  void pasteTurnedClockwise(const Picture& src, int x0, int y0) {
    for (int y = 0; y < src.height; ++y)
      for (int x = 0; x < src.width; ++x) set(x0 + src.height - 1 - y, y0 + x, src.at(x, y));
  }
  void paste(const Picture& src, int x0, int y0) {
    for (int y = 0; y < src.height; ++y)
      for (int x = 0; x < src.width; ++x) set(x0 + x, y0 + y, src.at(x, y));
  }
  std::vector<unsigned char> png() const {
    engine::Image image;
    std::vector<unsigned char> out;
    if (image.initWithRawData(rgba.data(), rgba.size(), width, height)) image.encodePNG(out);
    return out;
  }
};

constexpr Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};

// 4 x 4 texels: red top left, green top right, blue bottom left, white bottom right (2 x 2 each).
inline Picture quadrants() {
  Picture p(4, 4);
  p.fill(0, 0, 2, 2, kRed);
  p.fill(2, 0, 2, 2, kGreen);
  p.fill(0, 2, 2, 2, kBlue);
  p.fill(2, 2, 2, 2, kWhite);
  return p;
}

// 8 x 4: the quadrants upright at (0, 0) and stored turned clockwise at (4, 0).
inline Picture quadrantSheet() {
  Picture sheet(8, 4);
  sheet.paste(quadrants(), 0, 0);
  sheet.pasteTurnedClockwise(quadrants(), 4, 0);
  return sheet;
}

inline ::testing::AssertionResult near(const Pixel& got, const Pixel& want, int tolerance = 1) {
  for (int i = 0; i < 4; ++i) {
    if (std::abs(got[i] - want[i]) > tolerance) {
      return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(got) << ", want "
                                           << ::testing::PrintToString(want) << " (within " << tolerance << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

class SpriteTest : public kvtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    engine::Director::getInstance()->setOpenGLView(gl.view());
    scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    engine::Director::getInstance()->mainLoop(0.f);
  }
  void TearDown() override {
    engine::Texture2D::setMaxTextureSizeCap(0);
    engine::SpriteFrameCache::purgeSharedSpriteFrameCache();
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }

  engine::Texture2D* texture(const Picture& picture, const std::string& key,
                             engine::Texture2DPixelFormat format = engine::kTexture2DPixelFormatRGBA8888) {
    engine::Image image;
    if (!image.initWithRawData(picture.rgba.data(), picture.rgba.size(), picture.width, picture.height)) return nullptr;
    engine::Texture2D::setDefaultAlphaPixelFormat(format);
    engine::Texture2D* t = engine::TextureCache::sharedTextureCache()->addImage(&image, key);
    engine::Texture2D::setDefaultAlphaPixelFormat(engine::kTexture2DPixelFormatRGBA8888);
    return t;
  }

  // One frame; the draw calls it made.
  unsigned int frame() {
    engine::GLStateCache::resetCounters();
    engine::Director::getInstance()->mainLoop(1.f / 60.f);
    return engine::GLStateCache::getDrawCalls();
  }
  // y counted from the bottom, like the scene's points.
  Pixel pixel(int x, int y) const { return gl.pixelAt(x, static_cast<int>(kHeight) - 1 - y); }
  std::vector<unsigned char> frameRGBA() const {
    std::vector<unsigned char> rgba;
    gl.view()->readPixels(rgba);
    return rgba;
  }

  engine::Scene* scene = nullptr;
};

}  // namespace spritetest
