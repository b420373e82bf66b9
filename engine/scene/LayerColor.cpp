/*
 * Keeps a four-corner quad ready in two arrays, so that draw() only has to pass them on.
 * setContentSize() maintains the corners and updateColor() the colours, each without touching the
 * other's array. The init variants all lead to the three-argument initWithColor(), which also
 * resets the blend function and splits the given colour into an RGB part and an opacity.
 */
#include "engine/scene/LayerColor.h"

#include <GLES2/gl2.h>

#include "engine/director/Director.h"
#include "engine/gl/GLPrimitives.h"
#include "engine/gl/GLStateCache.h"

namespace engine {

LayerColor* LayerColor::create() { return createInitialized<LayerColor>(); }

LayerColor* LayerColor::create(const Color4B& color) {
  LayerColor* layer = create(color, 0.f, 0.f);
  if (layer) layer->setContentSize(Director::getInstance()->getWinSize());
  return layer;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
  auto* layer = new LayerColor();
  if (!layer->initWithColor(color, width, height)) {
    layer->release();
    return nullptr;
  }
  layer->autorelease();
  return layer;
}

bool LayerColor::init() {
  Size size = Director::getInstance()->getWinSize();
  return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
  Size size = Director::getInstance()->getWinSize();
  return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
  // Names Layer::init() outright: this class's own init() calls initWithColor() and would come
  // back here without end.
  if (!Layer::init()) return false;
  blendFunc_ = BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  setColor(Color3B(color.r, color.g, color.b));
  setOpacity(color.a);
  setContentSize(Size(width, height));
  updateColor();
  return true;
}

void LayerColor::setContentSize(const Size& size) {
  // Writes only the coordinates that depend on the size; the others stay 0. A size of 200 by 100
  // gives (0, 0), (200, 0), (0, 100), (200, 100).
  squareVertices_[2] = size.width;
  squareVertices_[5] = size.height;
  squareVertices_[6] = size.width;
  squareVertices_[7] = size.height;
  LayerRGBA::setContentSize(size);
}

void LayerColor::changeWidth(float width) { setContentSize(Size(width, contentSize_.height)); }

void LayerColor::changeHeight(float height) { setContentSize(Size(contentSize_.width, height)); }

void LayerColor::changeWidthAndHeight(float width, float height) { setContentSize(Size(width, height)); }

void LayerColor::updateColor() {
  float alpha = getDisplayedOpacity() / 255.f;
  // A displayed opacity of 128 gives alpha 0.502; a red of 255 is then stored as 0.502 when
  // opacity modifies RGB and as 1 otherwise.
  float scale = isOpacityModifyRGB() ? alpha : 1.f;
  const Color3B& c = getDisplayedColor();
  for (int i = 0; i < 4; ++i) {
    squareColors_[i * 4 + 0] = c.r / 255.f * scale;
    squareColors_[i * 4 + 1] = c.g / 255.f * scale;
    squareColors_[i * 4 + 2] = c.b / 255.f * scale;
    squareColors_[i * 4 + 3] = alpha;
  }
}

void LayerColor::draw() {
  Director* director = Director::getInstance();
  if (!director->isContextReady()) return;
  GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
  if (useShaderProgram()) {
    drawColorQuad(squareVertices_, squareColors_);
  } else {
    // The corners are in node space, so this path also needs the combined projection and
    // model-view matrix.
    drawSolidQuad(director->getProjectionMatrix() * director->getModelViewStack().top(), squareVertices_,
                  squareColors_);
  }
}

}  // namespace engine
