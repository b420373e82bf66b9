/*
 * Turns text into sprites cut from cached glyph pages and lays them out under batch nodes. Both
 * layouts run the same chain for a character: getFontInfo finds or draws the glyph on the pages of
 * its size, getSpriteFromMainTextureWithFontData cuts a sprite from the page, and
 * findTheBatchNodeWithTexture picks the node that draws that page. The plain layout starts afresh
 * on each call, while the rich one carries on from the cursor and the batch nodes' position. The
 * page sets live in one lazily made instance, which the shutdown and purge hooks can destroy; the
 * next request builds a new one.
 */
#include "framework/orvane/ui/KvSharedFontManager.h"

#include <algorithm>
#include <unordered_set>

#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/gl/GLView.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/TextureAtlas.h"
#include "engine/text/Utf8.h"
#include "engine/textures/Texture2D.h"
#include "framework/orvane/ui/FontMapRenderManager.h"

namespace {

// Null before the first use and again after a destroy, so callers fetch the manager anew instead
// of keeping the pointer across a purge.
KvSharedFontManager* instance = nullptr;

// One character of a text: its code point and its bytes (an ill-formed piece reads as U+FFFD).
struct Character {
  char32_t code;
  std::string bytes;
};

// Decodes the text piece by piece; utf8::next moves pos on, which is what ends the loop. The bytes
// are encoded again from the code point, so an ill-formed piece reaches f as a valid U+FFFD
// sequence. A null text calls f not at all.
template <typename F>
void eachCharacter(const char* text, F f) {
  if (!text) return;
  const size_t length = std::char_traits<char>::length(text);
  for (size_t pos = 0; pos < length;) {
    Character c;
    c.code = engine::utf8::next(text, length, pos);
    engine::utf8::append(c.bytes, c.code);
    f(c);
  }
}

// Counts characters rather than bytes, since the layouts use it as the number of quads a new batch
// node should have room for.
size_t characterCount(const char* text) {
  return text ? engine::utf8::count(text, std::char_traits<char>::length(text)) : 0;
}

}  // namespace

KvSharedFontManager* KvSharedFontManager::sharedKvSharedFontManager() {
  if (!instance) instance = new KvSharedFontManager();
  return instance;
}

// Both hooks and outside callers may come here in any order: deleting a null instance does
// nothing.
void KvSharedFontManager::destroyKvSharedFontManager() {
  delete instance;
  instance = nullptr;
}

KvSharedFontManager::KvSharedFontManager() {
  shutdownHook_ = engine::addShutdownHook("KvSharedFontManager", [] { destroyKvSharedFontManager(); });
  purgeHook_ = engine::GLView::addPurgeHook([] { destroyKvSharedFontManager(); });
}

// Taking both hooks back matters when only one of them fired, or when the manager was destroyed by
// hand: the other must not stay registered for an instance that is gone.
KvSharedFontManager::~KvSharedFontManager() {
  engine::removeShutdownHook(shutdownHook_);
  engine::GLView::removePurgeHook(purgeHook_);
  for (auto& entry : pageSets_) entry.second->release();
}

int KvSharedFontManager::clampedSize(int fontSize) {
  if (fontSize >= kMinFontSize && fontSize <= kMaxFontSize) return fontSize;
  const int clamped = std::clamp(fontSize, kMinFontSize, kMaxFontSize);
  // Keyed by the size asked for, not the clamped one, so 200 and 300 are logged once each although
  // both are drawn as 171.
  if (!clampLogged_[fontSize]) {
    clampLogged_[fontSize] = true;
    engine::log("KvSharedFontManager: font size %d drawn as %d", fontSize, clamped);
  }
  return clamped;
}

fontData KvSharedFontManager::getFontInfo(const char*, int fontSize, char32_t code, const char* utf8Char) {
  // Clamping comes before the lookup, so all sizes above the limit share the page set of 171.
  fontSize = clampedSize(fontSize);
  // A reference into the map: the index operator adds a null entry for a new size, and the
  // assignment below fills that same entry.
  FontMapRenderManager*& pages = pageSets_[fontSize];
  if (!pages) {
    pages = FontMapRenderManager::create(fontSize);
    pages->retain();
  }
  fontData data;
  // The first call fills data when the glyph is already on a page; otherwise the second draws it
  // and fills data.
  if (!pages->getFontInfoWithCodePair(code, data)) pages->addTextureToMainTexture(utf8Char ? utf8Char : "", code, data);
  return data;
}

engine::Sprite* KvSharedFontManager::getSpriteFromMainTexture(const char* fontName, int fontSize, char32_t code,
                                                              const char* utf8Char) {
  return getSpriteFromMainTextureWithFontData(getFontInfo(fontName, fontSize, code, utf8Char));
}

engine::Sprite* KvSharedFontManager::getSpriteFromMainTextureWithFontData(const fontData& data) {
  engine::Sprite* sprite = nullptr;
  // Slots run along a row, then on to the next row. With cells 32 wide a page has 8 columns, so
  // slot 10 is column 2, row 1, and its rectangle starts at x 64, y one cell height. The rectangle
  // takes the glyph's own size, not the cell's, so the pen advances by the glyph width.
  if (data.texture && data.slot >= 0 && data.cellWidth > 0) {
    const int columns = 256 / data.cellWidth;
    const engine::Rect rect(static_cast<float>(data.cellWidth * (data.slot % columns)),
                            static_cast<float>(data.cellHeight * (data.slot / columns)),
                            static_cast<float>(data.glyphWidth), static_cast<float>(data.glyphHeight));
    sprite = engine::Sprite::createWithTexture(data.texture, rect);
  }
  if (!sprite) sprite = engine::Sprite::create();  // no page (no GL context): an empty glyph
  sprite->setFlipY(true);
  return sprite;
}

engine::Array* KvSharedFontManager::getSpriteList(const char* fontName, int fontSize, const char* text) {
  engine::Array* sprites = engine::Array::create();
  eachCharacter(text, [&](const Character& c) {
    // A tab does get a sprite here, unlike in the two layouts, which drop it.
    if (c.code == '\n' || c.code == '\r') return;
    sprites->addObject(getSpriteFromMainTexture(fontName, fontSize, c.code, c.bytes.c_str()));
  });
  return sprites;
}

unsigned KvSharedFontManager::getFontMapRenderManagerSize(int fontSize) const {
  // Uses find, because the index operator would add a null entry that the destructor would then
  // call release on.
  auto found = pageSets_.find(fontSize);
  return found == pageSets_.end() ? 1 : found->second->arraySize();
}

engine::SpriteBatchNode* KvSharedFontManager::findTheBatchNodeWithTexture(engine::Texture2D* texture,
                                                                          engine::Array* batchNodes,
                                                                          unsigned capacity) {
  if (!texture || !batchNodes) return nullptr;
  // A batch node draws at most an atlas's worth of quads; long texts fill several on one page.
  for (engine::Object* o : batchNodes->data()) {
    auto* node = static_cast<engine::SpriteBatchNode*>(o);
    // A full node is passed over, so one page's texture can have several nodes in the array.
    if (node->getTexture() == texture && node->getChildrenCount() < engine::TextureAtlas::kMaxQuads) return node;
  }
  capacity = std::min(capacity, engine::TextureAtlas::kMaxQuads);
  // The capacity is a starting size: a text of 25 characters asks for 25, one of 20 or fewer gets
  // 29.
  engine::SpriteBatchNode* node = engine::SpriteBatchNode::createWithTexture(texture, capacity > 20 ? capacity : 29);
  if (!node) return nullptr;
  // This blend takes the source colour as already multiplied by its alpha.
  node->setBlendFunc({GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
  // New pages join the others where the flow has moved them.
  if (batchNodes->count() > 0) node->setPosition(static_cast<engine::Node*>(batchNodes->objectAtIndex(0))->getPosition());
  batchNodes->addObject(node);
  return node;
}

void KvSharedFontManager::repositionWithArrayOfSprite(engine::Array* sprites, const engine::Point& offset,
                                                      bool keepLine, float lineY) {
  if (!sprites) return;
  for (engine::Object* o : sprites->data()) {
    auto* sprite = static_cast<engine::Node*>(o);
    // The comparison is exact, so lineY has to be the very value the sprites were placed with, not
    // one computed another way.
    if (keepLine && sprite->getPositionY() == lineY) continue;
    sprite->setPosition(sprite->getPosition() + offset);
  }
}

// Works in two passes: the first picks each glyph's line and x, the second sets the y, because the
// top of an unbounded box depends on the final number of lines.
engine::Size KvSharedFontManager::updateBatchNodeSprite(engine::Array* batchNodes, const char* fontName, int fontSize,
                                                        const char* text, const engine::Size& dimensions,
                                                        const engine::Color3B& color) {
  if (!batchNodes) return {};
  // Emptied before the text is checked, so an empty text clears the label. The nodes themselves
  // stay in the array and are used again.
  for (engine::Object* o : batchNodes->data()) static_cast<engine::Node*>(o)->removeAllChildrenWithCleanup(true);
  if (!text || !*text) return {};
  const unsigned count = static_cast<unsigned>(characterCount(text));
  const float wrap = dimensions.width;
  struct Placed {
    engine::Sprite* sprite;
    int line;
    float x;
  };
  std::vector<Placed> placed;
  int line = 0;
  float penX = 0, firstLineWidth = 0;
  engine::Size last;
  bool first = true;
  eachCharacter(text, [&](const Character& c) {
    // A byte order mark is dropped only as the very first character; later on it is treated as a
    // glyph.
    const bool bom = first && c.code == 0xFEFF;
    first = false;
    if (bom || c.code == '\t' || c.code == '\r') return;
    if (c.code == '\n') {
      ++line;
      penX = 0;
      return;
    }
    const fontData data = getFontInfo(fontName, fontSize, c.code, c.bytes.c_str());
    engine::Sprite* sprite = getSpriteFromMainTextureWithFontData(data);
    engine::SpriteBatchNode* batch = findTheBatchNodeWithTexture(data.texture, batchNodes, count);
    // A glyph without a texture gets no batch node; it is left out and the pen stays where it was.
    if (!batch) return;
    sprite->setAnchorPoint(engine::Point(0, 0));
    sprite->setColor(color);
    const engine::Size size = sprite->getContentSize();
    // With a width of 100, a glyph 20 wide at pen 90 would end at 110, so it starts the next line
    // at 0. The second test keeps a glyph that could not fit on an empty line from breaking, and
    // also turns wrapping off when the width is 0.
    if (penX + size.width > wrap && wrap > size.width) {
      ++line;
      penX = 0;
    }
    placed.push_back({sprite, line, penX});
    batch->addChild(sprite);
    penX += size.width;
    if (line == 0) firstLineWidth += size.width;
    last = size;
  });
  // Lines run down from the top of the box; without a box height the box is as tall as the lines.
  const float top = dimensions.height != 0 ? dimensions.height : (line + 1) * last.height;
  for (const Placed& p : placed) {
    p.sprite->setPosition(p.x, top - (p.line + 1) * p.sprite->getContentSize().height);
  }
  // A wrapping text reports the full box width even when its lines are shorter.
  const float width = (wrap != 0 && wrap > last.width) ? wrap : firstLineWidth;
  const float height = line != 0 ? (line + 1) * last.height : last.height;
  return {width, height};
}

engine::Size KvSharedFontManager::updateRichTextBatchNodeSprite(std::vector<uFormatData> runs,
                                                                engine::Array* batchNodes,
                                                                const engine::Size& dimensions,
                                                                engine::Sprite* cursor) {
  if (runs.empty() || !batchNodes || !cursor) return {};
  const float wrap = dimensions.width;
  float finished = cursor->getContentSize().height;
  float penX = cursor->getPositionX() + cursor->getContentSize().width;
  float width = penX;
  float lineHeight = 0;
  bool broken = false;
  engine::Point lastPosition;
  engine::Size lastSize;

  // Every batch node sits at (0, offset); a sprite's Y inside them is its line's Y minus the offset,
  // so moving all placed text up is one change of the offset.
  float offset = batchNodes->count() ? static_cast<engine::Node*>(batchNodes->objectAtIndex(0))->getPositionY() : 0;
  auto setOffset = [&](float value) {
    offset = value;
    for (engine::Object* o : batchNodes->data()) static_cast<engine::Node*>(o)->setPosition(0, offset);
  };
  // The current line's sprites. Those an earlier call left on it are looked up only when a taller
  // glyph has to keep the line in place: the last children of each batch node at the cursor's Y.
  std::vector<engine::Sprite*> line;
  std::unordered_set<engine::Sprite*> inLine;
  bool earlierLooked = false;
  auto currentLine = [&]() -> std::vector<engine::Sprite*>& {
    if (!earlierLooked) {
      earlierLooked = true;
      const float y = cursor->getPositionY();
      for (engine::Object* o : batchNodes->data()) {
        engine::Array* children = static_cast<engine::Node*>(o)->getChildren();
        if (!children) continue;
        // Children are in the order they were placed, so walking back from the end can stop at the
        // first sprite on another line; older text is not visited.
        for (auto it = children->data().rbegin(); it != children->data().rend(); ++it) {
          auto* sprite = static_cast<engine::Sprite*>(*it);
          if (inLine.count(sprite)) continue;
          if (sprite->getPositionY() != y) break;
          line.push_back(sprite);
        }
      }
    }
    return line;
  };
  auto breakLine = [&](float newLineHeight) {
    setOffset(offset + lineHeight);
    finished += lineHeight;
    lineHeight = newLineHeight;
    penX = 0;
    broken = true;
    line.clear();
    inLine.clear();
    earlierLooked = true;  // a new line has nothing from earlier calls
  };

  // The line the cursor is on goes on with its height, so a line feed at the start of this call
  // moves the earlier text up by it instead of drawing over it.
  for (engine::Sprite* placed : currentLine()) lineHeight = std::max(lineHeight, placed->getContentSize().height);

  for (const uFormatData& run : runs) {
    if (!run.text || run.text->text.empty()) continue;
    const textFormat& t = *run.text;
    const int size = t.fontSize != 0 ? t.fontSize : 12;
    const unsigned count = static_cast<unsigned>(characterCount(t.text.c_str()));
    eachCharacter(t.text.c_str(), [&](const Character& c) {
      if (c.code == '\t' || c.code == '\r') return;
      if (c.code == '\n') {
        breakLine(0);
        return;
      }
      const fontData data = getFontInfo(t.fontName.c_str(), size, c.code, c.bytes.c_str());
      engine::Sprite* sprite = getSpriteFromMainTextureWithFontData(data);
      engine::SpriteBatchNode* batch = findTheBatchNodeWithTexture(data.texture, batchNodes, count);
      if (!batch) return;
      sprite->setAnchorPoint(engine::Point(0, 0));
      sprite->setColor(t.color);
      const engine::Size s = sprite->getContentSize();
      if (s.height > lineHeight) {
        if (lineHeight != 0) {
          // Finished lines go up by the difference; the current line stays at Y 0.
          const float rise = s.height - lineHeight;
          std::vector<engine::Sprite*>& current = currentLine();
          setOffset(offset + rise);
          for (engine::Sprite* placed : current) placed->setPositionY(-offset);
        }
        lineHeight = s.height;
      }
      // Tested after the height step, so lineHeight is already at least this glyph's height and
      // the break lifts the old line clear of it.
      if (penX + s.width > wrap && wrap > s.width) breakLine(s.height);
      sprite->setPosition(penX, -offset);
      batch->addChild(sprite);
      line.push_back(sprite);
      inLine.insert(sprite);
      penX += s.width;
      if (!broken) width += s.width;
      lastPosition = sprite->getPosition();
      lastSize = s;
    });
  }
  // The y kept here is the sprite's own inside its batch node; the next call compares children
  // with it to find the line it continues.
  cursor->setPosition(lastPosition);
  cursor->setContentSize(engine::Size(lastSize.width, finished));
  const float resultWidth = (wrap != 0 && wrap > lastSize.width) ? wrap : width;
  // The result includes the line in progress, but the cursor's height does not, or the next call
  // would count that line twice.
  return {resultWidth, finished + lineHeight};
}
