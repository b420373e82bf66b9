// A sprite drawn in grey: its own program turns each texel into its luminance (ITU-R 601 weights)
// and keeps the texel's alpha. The sprite's colour and opacity do not tint it.
#pragma once

#include "engine/gl/GLProgram.h"
#include "engine/scene/Sprite.h"

class KvGraySprite : public engine::Sprite {
 public:
  // Null (and the texture cache's log line) when the picture cannot be had.
  static KvGraySprite* create(const char* file);
  KvGraySprite() = default;
  ~KvGraySprite() override;

  bool initWithTexture(engine::Texture2D* texture, const engine::Rect& rect);
  // Builds the grey program and makes it the sprite's; false (and the compiler's log line) on failure.
  bool initProgram();
  // The graphics context was made again: the program is built anew.
  void listenBackToForeground(engine::Object* sender);
  void draw() override;
};
