// One 256 x 256 atlas page of one font size: glyphs are rasterised once and drawn into cells of a
// render texture (RGBA8888; textures filter linearly); the map finds a code point's cell again.
#pragma once

#include <map>

#include "engine/base/Object.h"
#include "framework/orvane/ui/fontData.h"

namespace engine {
class RenderTexture;
}

class FontMapRender : public engine::Object {
 public:
  static constexpr int kPageSide = 256;

  static FontMapRender* create(int fontSize);
  ~FontMapRender() override;

  // Rasterises the character into the next cell and records it; false when the page is full. A
  // character the rasteriser cannot draw still takes its cell, as 0 x 0.
  bool addTextureToMainTexture(const char* utf8Char, char32_t code, unsigned pageIndex, fontData& out);
  bool getFontInfoWithCodePair(char32_t code, fontData& out) const;
  bool hasFreeSpace() const { return capacity_ < 0 || glyphCount_ < capacity_; }
  int getGlyphCount() const { return glyphCount_; }
  int getCapacity() const { return capacity_; }
  engine::RenderTexture* getRenderTarget() const { return target_; }

  // Cell width for a size: size + 4 below 22, else size + size / 2.
  static int cellWidthFor(int fontSize);

 private:
  explicit FontMapRender(int fontSize) : fontSize_(fontSize) {}

  int fontSize_;
  engine::RenderTexture* target_ = nullptr;
  int glyphCount_ = 0;
  int capacity_ = -1;
  int cellHeight_ = 0;
  std::map<char32_t, fontData> glyphs_;
};
