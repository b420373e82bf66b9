// The atlas pages of one font size, in creation order; only the last page takes new glyphs.
#pragma once

#include <vector>

#include "engine/base/Object.h"
#include "framework/orvane/ui/fontData.h"

class FontMapRender;

class FontMapRenderManager : public engine::Object {
 public:
  // Starts with one empty page.
  static FontMapRenderManager* create(int fontSize);
  ~FontMapRenderManager() override;

  // Places the glyph on the current page, opening a new one when it is full.
  bool addTextureToMainTexture(const char* utf8Char, char32_t code, fontData& out);
  // The glyph's record from the first page that has it.
  bool getFontInfoWithCodePair(char32_t code, fontData& out) const;
  void addNewFontMapRender();
  FontMapRender* getCurrentRender() const;
  bool hasFreeSpaceInCurrentIndex() const;
  unsigned arraySize() const { return static_cast<unsigned>(pages_.size()); }

 private:
  explicit FontMapRenderManager(int fontSize) : fontSize_(fontSize) {}

  int fontSize_;
  std::vector<FontMapRender*> pages_;  // retained
  unsigned currentIndex_ = 0;
};
