// A control that shows mark-up (see KvMiniHtmlParser): coloured runs in several sizes, inline
// images, aligned pieces and touchable, optionally underlined links, wrapped to a width. Scripts
// append piece by piece; glyphs come from the atlas through one batch node per page and flow after
// what came before. The current line lies at Y 0 and finished lines rise above it; the rise is
// carried by the containers' offset, so an append costs the same however long the label is.
// Mark-up is untrusted: parsing and layout are linear in it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/orvane/ui/KvBaseControl.h"
#include "framework/orvane/ui/KvMiniHtmlParser.h"

namespace engine {
class Array;
class Sprite;
class SpriteBatchNode;
class Texture2D;
}  // namespace engine

class KvRichLabel : public KvBaseControl {
 public:
  static KvRichLabel* create();
  KvRichLabel();
  ~KvRichLabel() override;
  bool init() override;

  // Parses and appends; nothing for null.
  void appendFormatText(const char* text);
  // clear(), then content size (0, 0).
  void clearAll();
  // Called with (link data, touch) for every link glyph a touch hits; the label frees it when it is
  // replaced or the label goes.
  void setEventHandler(engine::ScriptHandler handler);
  void setFont(const char* name) { fontName_ = name ? name : ""; }
  void setFontSize(float size);
  void setGaps(float gaps) { gaps_ = gaps; }
  float getGaps() const { return gaps_; }
  void setDimensions(const engine::Size& size) { dimensions_ = size; }
  const engine::Size& getDimensions() const { return dimensions_; }

  void parseText(const char* text);
  void appendText(const std::string& text, int fontSize, const std::string& color, bool isLink, bool underline,
                  const std::string& linkData);
  void appendImage(const std::string& name, const std::string& linkData);
  void appendAlignmentText(const std::string& text, const std::string& type);
  // Places an item at the pen on the current line; wraps first when it does not fit.
  void adjustPosition(engine::Sprite* sprite, engine::Node* parent, bool broken);
  bool breakLine();
  engine::SpriteBatchNode* findTheBatchNodeWithTexture(engine::Texture2D* texture);
  void addLinkToList(engine::Sprite* sprite, const std::string& linkData, bool underline);
  void clear();
  // True for every touch; calls the handler once per link item the touch is on.
  bool onTouch(engine::Touch* touch);

  void onEnter() override;
  void draw() override;
  bool ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) override;
  void registerWithTouchDispatcher() override;

  // Native checks: link items in key order, and the offset the lines' rise is carried in.
  size_t linkCount() const { return links_.size(); }
  float lineOffset() const { return offset_; }

  // What a segment's elements make of it.
  struct Style;
  struct Styles;

 private:
  const Style& styleOf(const KvMiniHtmlParser::Data& segment);
  void setOffset(float offset);
  void keepOnLine(engine::Sprite* sprite);
  engine::Point shownPosition(engine::Sprite* sprite) const;

  engine::Size dimensions_;
  engine::Array* batchNodes_ = nullptr;
  std::string fontName_ = "Arial";
  int defaultFontSize_ = 16;
  std::multimap<std::string, std::pair<engine::Sprite*, bool>> links_;  // sprites retained
  engine::Node* imageNode_ = nullptr;
  engine::Sprite* cursor_ = nullptr;
  float lineHeight_ = 0;
  float finishedHeight_ = 0;
  float penX_ = 0;
  float firstLineWidth_ = 0;
  engine::ScriptHandler eventHandler_;
  float gaps_ = 0;
  int referenceGlyphHeight_ = -1;
  // Containers (batch nodes, image node) sit at (0, offset_); items of the current line at -offset_.
  float offset_ = 0;
  std::vector<engine::Sprite*> currentLine_;
  Styles* styles_ = nullptr;  // during one parse
};
