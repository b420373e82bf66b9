/*
 * Keeps the text settings and turns them into the sprite's texture through updateTexture(). The
 * setters share one pattern: return early when the value is unchanged, store it, then rebuild at
 * once, so changing several settings of a label with text rasterises once for each. They drop the
 * result of the rebuild, while initWithString() passes it on and so decides whether create()
 * returns a label. While the text is empty the other settings are just stored, ready for
 * setString().
 */
#include "engine/scene/LabelTTF.h"

#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"

namespace engine {

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize) {
  return create(text, fontName, fontSize, Size(), kTextAlignmentCenter, kVerticalTextAlignmentTop);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextAlignment hAlignment,
                           VerticalTextAlignment vAlignment) {
  auto* label = new LabelTTF();
  if (!label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
    label->release();
    return nullptr;
  }
  // Hands the reference from new to the autorelease pool, so a caller that keeps the label must
  // retain it.
  label->autorelease();
  return label;
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextAlignment hAlignment,
                              VerticalTextAlignment vAlignment) {
  if (!Sprite::init()) return false;
  text_ = text;
  fontName_ = fontName;
  fontSize_ = fontSize;
  dimensions_ = dimensions;
  hAlignment_ = hAlignment;
  vAlignment_ = vAlignment;
  return text_.empty() || updateTexture();
}

void LabelTTF::setString(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  updateTexture();
}

void LabelTTF::setFontName(const std::string& fontName) {
  if (fontName == fontName_) return;
  fontName_ = fontName;
  updateTexture();
}

void LabelTTF::setFontSize(float fontSize) {
  if (fontSize == fontSize_) return;
  fontSize_ = fontSize;
  updateTexture();
}

void LabelTTF::setDimensions(const Size& dimensions) {
  if (dimensions.width == dimensions_.width && dimensions.height == dimensions_.height) return;
  dimensions_ = dimensions;
  updateTexture();
}

void LabelTTF::setHorizontalAlignment(TextAlignment alignment) {
  if (alignment == hAlignment_) return;
  hAlignment_ = alignment;
  updateTexture();
}

void LabelTTF::setVerticalAlignment(VerticalTextAlignment alignment) {
  if (alignment == vAlignment_) return;
  vAlignment_ = alignment;
  updateTexture();
}

bool LabelTTF::updateTexture() {
  if (text_.empty()) {
    setTexture(nullptr);
    setTextureRect(Rect());
    return true;
  }
  static const int kHorizontal[] = {1, 3, 2};  // left, centre, right as the rasteriser codes them
  static const int kVertical[] = {1, 3, 2};    // top, centre, bottom
  // The horizontal code sits in the low four bits and the vertical one above them: centre and top
  // give 3 | (1 << 4) = 19. The enum values index the tables, so their orders must match.
  const int align = kHorizontal[static_cast<int>(hAlignment_) % 3] | (kVertical[static_cast<int>(vAlignment_) % 3] << 4);
  Image image;
  // The casts drop fractions of the box, so a width of 100.7 is passed as 100.
  if (!image.initWithString(text_.c_str(), static_cast<int>(dimensions_.width), static_cast<int>(dimensions_.height),
                            static_cast<TextAlign>(align), fontName_.c_str(), fontSize_)) {
    return false;
  }
  auto* texture = new Texture2D();
  const bool made = texture->initWithImage(&image);
  if (made) {
    setTexture(texture);
    setTextureRect(Rect(Point(), texture->getContentSize()));
  }
  // Drops the reference from new on both paths: a texture that failed is freed, and a good one
  // lives on through the sprite.
  texture->release();
  return made;
}

}  // namespace engine
