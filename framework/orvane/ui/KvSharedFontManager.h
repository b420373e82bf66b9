// The process-wide glyph cache: each character is rasterised once per font size into 256 x 256
// atlas pages and handed out as sprites cut from a page, so a label draws with one batch node per
// page. On top, the two layouts the labels use: plain single-colour text into batch nodes, and a
// flow of formatted runs after a cursor for the rich box. Engine thread only (pages are render
// textures, drawn into while the context is current). Pages go with destroyKvSharedFontManager,
// at shutdown and when the GL view is purged; sprites handed out keep their page's texture.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/math/Geometry.h"
#include "framework/orvane/ui/fontData.h"
#include "framework/orvane/ui/uFormatData.h"

namespace engine {
class Array;
class Sprite;
class SpriteBatchNode;
class Texture2D;
}  // namespace engine
class FontMapRenderManager;

class KvSharedFontManager {
 public:
  // Sizes outside this range cannot fit a cell in a page; they are clamped (one log line).
  static constexpr int kMinFontSize = 1;
  static constexpr int kMaxFontSize = 171;

  static KvSharedFontManager* sharedKvSharedFontManager();
  static void destroyKvSharedFontManager();
  virtual ~KvSharedFontManager();

  // The glyph's record, rasterising it first if the size has none for the code point. The font
  // name is accepted and ignored: the atlas draws every text with the default faces.
  fontData getFontInfo(const char* fontName, int fontSize, char32_t code, const char* utf8Char);
  engine::Sprite* getSpriteFromMainTexture(const char* fontName, int fontSize, char32_t code, const char* utf8Char);
  // A new autoreleased sprite showing the glyph (flipped: pages store their rows bottom-up).
  engine::Sprite* getSpriteFromMainTextureWithFontData(const fontData& data);
  // One sprite per character except line feed and carriage return.
  engine::Array* getSpriteList(const char* fontName, int fontSize, const char* text);
  // Pages of a size; 1 when the size has none yet.
  unsigned getFontMapRenderManagerSize(int fontSize) const;

  // The batch node of the array that draws the texture, made and appended when none does.
  engine::SpriteBatchNode* findTheBatchNodeWithTexture(engine::Texture2D* texture, engine::Array* batchNodes,
                                                       unsigned capacity);
  // Moves the sprites by offset; with keepLine, only those whose Y differs from lineY.
  void repositionWithArrayOfSprite(engine::Array* sprites, const engine::Point& offset, bool keepLine, float lineY);
  // Plain text into the batch nodes (emptied first): dimensions.width wraps (0: no wrapping),
  // dimensions.height is the box (0: as tall as the lines); lines run down from the box's top.
  engine::Size updateBatchNodeSprite(engine::Array* batchNodes, const char* fontName, int fontSize, const char* text,
                                     const engine::Size& dimensions, const engine::Color3B& color);
  // Flows the runs after the cursor (a caller's node remembering where the last call stopped: its
  // X plus width is where text goes on, its content height the finished lines' height). The
  // current line sits at Y 0 of the caller; finished lines move up. The batch nodes' own Y carries
  // that move, so appending costs the same however much text came before; callers leave the batch
  // nodes' positions to the flow.
  engine::Size updateRichTextBatchNodeSprite(std::vector<uFormatData> runs, engine::Array* batchNodes,
                                             const engine::Size& dimensions, engine::Sprite* cursor);

 private:
  KvSharedFontManager();
  int clampedSize(int fontSize);

  std::map<int, FontMapRenderManager*> pageSets_;  // retained
  std::map<int, bool> clampLogged_;
  unsigned shutdownHook_ = 0;
  unsigned purgeHook_ = 0;
};
