#pragma once

#include "engine/base/Types.h"
#include "engine/scene/LayerRGBA.h"

namespace engine {

// A layer filled with one colour over its content size: a quad in node space drawn with the
// displayed colour and opacity, blended with its blend function.
class LayerColor : public LayerRGBA {
 public:
  // Transparent black, screen-sized.
  static LayerColor* create();
  static LayerColor* create(const Color4B& color);
  static LayerColor* create(const Color4B& color, float width, float height);

  bool init() override;
  bool initWithColor(const Color4B& color);
  bool initWithColor(const Color4B& color, float width, float height);

  void setContentSize(const Size& size) override;
  void changeWidth(float width);
  void changeHeight(float height);
  void changeWidthAndHeight(float width, float height);

  const BlendFunc& getBlendFunc() const { return blendFunc_; }
  void setBlendFunc(const BlendFunc& blendFunc) { blendFunc_ = blendFunc; }

  // Triangle-strip order: bottom-left, bottom-right, top-left, top-right; x, y each.
  const float* getSquareVertices() const { return squareVertices_; }
  // RGBA 0..1 per vertex; the colour is premultiplied by the opacity when opacity modifies RGB.
  const float* getSquareColors() const { return squareColors_; }

  void draw() override;

 protected:
  void updateColor() override;

 private:
  float squareVertices_[8] = {};
  float squareColors_[16] = {};
  BlendFunc blendFunc_{};
};

}  // namespace engine
