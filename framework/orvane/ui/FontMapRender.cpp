#include "framework/orvane/ui/FontMapRender.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/gl/GLStateCache.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/text/TextRasteriser.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"

FontMapRender* FontMapRender::create(int fontSize) {
  auto* page = new FontMapRender(fontSize);
  page->autorelease();
  return page;
}

FontMapRender::~FontMapRender() {
  if (target_) target_->release();
}

int FontMapRender::cellWidthFor(int fontSize) { return fontSize < 22 ? fontSize + 4 : fontSize + fontSize / 2; }

bool FontMapRender::getFontInfoWithCodePair(char32_t code, fontData& out) const {
  auto found = glyphs_.find(code);
  if (found == glyphs_.end()) return false;
  out = found->second;
  return true;
}

bool FontMapRender::addTextureToMainTexture(const char* utf8Char, char32_t code, unsigned pageIndex, fontData& out) {
  if (!hasFreeSpace()) return false;
  if (!target_) {
    target_ = engine::RenderTexture::create(kPageSide, kPageSide, engine::kTexture2DPixelFormatRGBA8888);
    if (!target_) return false;  // no GL context: RenderTexture logged why
    target_->retain();
    target_->clear(0, 0, 0, 0);
  }
  const int cellWidth = cellWidthFor(fontSize_);
  if (capacity_ < 0) {
    // Every glyph of a size is one line high: the size's line height fixes the cells, so the
    // first glyph (even one that fails) cannot shrink them for the rest.
    int width = 0, lineHeight = 0;
    engine::TextRasteriser::measure(" ", "Arial", static_cast<float>(fontSize_), width, lineHeight);
    cellHeight_ = lineHeight + 4;
    capacity_ = std::max(1, (kPageSide / cellWidth) * (kPageSide / cellHeight_));
  }
  const int columns = kPageSide / cellWidth;
  const int slot = glyphCount_;
  const int x = (slot % columns) * cellWidth, y = (slot / columns) * cellHeight_;

  int glyphWidth = 0, glyphHeight = 0;
  engine::Image image;
  if (image.initWithString(utf8Char, 0, 0, engine::TextAlign::Top, "Arial", static_cast<float>(fontSize_))) {
    auto* texture = new engine::Texture2D();
    if (texture->initWithImage(&image)) {
      // A glyph wider or taller than its cell is cut to it.
      glyphWidth = std::min(image.getWidth(), cellWidth);
      glyphHeight = std::min(image.getHeight(), cellHeight_);
      engine::Sprite* glyph = engine::Sprite::createWithTexture(texture, engine::Rect(0, 0, glyphWidth, glyphHeight));
      glyph->setAnchorPoint(engine::Point(0, 0));
      glyph->setPosition(static_cast<float>(x), static_cast<float>(y));
      glyph->setBlendFunc({GL_ONE, GL_ZERO});  // the cell is empty: copy the glyph in
      target_->begin();
      glyph->visit();
      target_->end();
    }
    texture->release();
  }
  out = fontData{pageIndex, slot, cellWidth, cellHeight_, glyphWidth, glyphHeight, target_->getTexture()};
  ++glyphCount_;
  glyphs_[code] = out;
  return true;
}
