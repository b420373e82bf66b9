// Solid-colour pictures written as PNG files for the control tests, and the sprites made of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "tests/support/EngineEnv.h"

namespace kvtest {

// Writes a w x h picture of one colour under dir and answers its path ("" when it cannot be written).
inline std::string solidPicture(const EngineEnv& env, const std::string& name, int w, int h,
                                std::array<unsigned char, 4> rgba) {
  std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = rgba[i % 4];
  auto* image = new engine::Image();
  const std::string path = env.writablePath() + name;
  const bool ok = image->initWithRawData(pixels.data(), pixels.size(), w, h) && image->saveToFile(path);
  image->release();
  return ok ? path : "";
}

// The same picture registered as a sprite frame under name.
inline void solidFrame(const EngineEnv& env, const std::string& name, int w, int h, std::array<unsigned char, 4> rgba) {
  engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(solidPicture(env, name, w, h, rgba));
  ASSERT_NE(texture, nullptr);
  engine::SpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
      engine::SpriteFrame::createWithTexture(texture, engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h))),
      name);
}

}  // namespace kvtest
