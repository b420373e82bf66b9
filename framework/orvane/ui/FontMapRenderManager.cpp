/*
 * Spreads the glyphs of one font size over a growing list of atlas pages. A lookup asks the pages
 * one by one, while an insertion goes to the page at currentIndex_, which moves on once that page
 * has no room.
 */
#include "framework/orvane/ui/FontMapRenderManager.h"

#include "framework/orvane/ui/FontMapRender.h"

FontMapRenderManager* FontMapRenderManager::create(int fontSize) {
  auto* manager = new FontMapRenderManager(fontSize);
  manager->addNewFontMapRender();
  manager->currentIndex_ = 0;
  manager->autorelease();
  return manager;
}

FontMapRenderManager::~FontMapRenderManager() {
  for (FontMapRender* page : pages_) page->release();
}

void FontMapRenderManager::addNewFontMapRender() {
  FontMapRender* page = FontMapRender::create(fontSize_);
  // The created page is autoreleased, so this reference is what keeps it alive until the
  // destructor gives it back.
  page->retain();
  pages_.push_back(page);
  currentIndex_ = static_cast<unsigned>(pages_.size() - 1);
}

FontMapRender* FontMapRenderManager::getCurrentRender() const { return pages_[currentIndex_]; }

bool FontMapRenderManager::hasFreeSpaceInCurrentIndex() const { return getCurrentRender()->hasFreeSpace(); }

bool FontMapRenderManager::getFontInfoWithCodePair(char32_t code, fontData& out) const {
  for (FontMapRender* page : pages_) {
    if (page->getFontInfoWithCodePair(code, out)) return true;
  }
  return false;
}

bool FontMapRenderManager::addTextureToMainTexture(const char* utf8Char, char32_t code, fontData& out) {
  if (!hasFreeSpaceInCurrentIndex()) addNewFontMapRender();
  // currentIndex_ is read after a page may have been added, so the glyph's record names the page
  // it is drawn on.
  return getCurrentRender()->addTextureToMainTexture(utf8Char, code, currentIndex_, out);
}
