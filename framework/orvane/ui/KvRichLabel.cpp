/*
 * Turns parsed mark-up into sprites and lays them out line by line from a moving pen. parseText()
 * takes the parser's segments in order, lets styleOf() work out what the elements around each one
 * mean, and passes it on to the append methods or to breakLine(). Pen, line height and offset_ are
 * kept between calls, so a later append goes on where the last one stopped. Containers carry the
 * rise of finished lines; an item shows at its own position plus its container's. Link sprites are
 * listed as they are placed, for draw() to underline and onTouch() to test.
 */
#include "framework/orvane/ui/KvRichLabel.h"

#include <algorithm>
#include <deque>
#include <cstdlib>

#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Touch.h"
#include "engine/director/TouchDispatcher.h"
#include "engine/gl/GLPrimitives.h"
#include "engine/gl/ShaderCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/script/LuaEngine.h"
#include "engine/text/TextRasteriser.h"
#include "engine/text/Utf8.h"
#include "engine/textures/Texture2D.h"
#include "framework/orvane/ui/KvRichBoxMarkup.h"
#include "framework/orvane/ui/KvSharedFontManager.h"
#include "framework/orvane/utils/StrConv.h"

// What a segment's elements make of it, outermost first, inner ones winning.
struct KvRichLabel::Style {
  std::string linkData;
  bool underline = false;
  std::string color = "FFFFFF";
  int size = 0;  // 0: the default size
  // Kept apart from the type, because an alignment element without a type still sends its text to
  // appendAlignmentText().
  bool aligned = false;
  std::string alignment;
  // The innermost image element: one image per segment, however deep images nest.
  const KvMiniHtmlParser::Atom* image = nullptr;
  size_t imageAttrs = 0;

  // styleOf() shares the parent's style when this says equal, so every field has to be compared:
  // an element that changed only a left-out field would lose its effect. Images compare by
  // address, so a nested image counts as a change.
  bool operator==(const Style& o) const {
    return linkData == o.linkData && underline == o.underline && color == o.color && size == o.size &&
           aligned == o.aligned && alignment == o.alignment && image == o.image && imageAttrs == o.imageAttrs;
  }
};

// The styles of one parse: each element's, shared with its parent when it changes nothing.
struct KvRichLabel::Styles {
  // A deque, because push_back leaves stored elements where they are; byAtom keeps pointers to
  // them, which a growing vector would break.
  std::deque<Style> store;
  std::unordered_map<const KvMiniHtmlParser::Atom*, const Style*> byAtom;
};

namespace {

// The test is a negation so that NaN fails it too, and the limit comes before the cast, since
// converting a float too large for int is undefined. The cast drops the fraction: 0.4 gives 0,
// which again means the default size.
int sizeFrom(const std::string& text) {
  const float size = StrConv::parseReal(text.c_str(), 0);
  if (!(size > 0)) return 0;  // not a positive number: the default size
  return static_cast<int>(std::min(size, static_cast<float>(KvSharedFontManager::kMaxFontSize)));
}

// Lays one element over the style inherited from its parent. Link and font attributes that are
// absent leave the outer value standing, and an element of another name changes nothing. Where an
// attribute name repeats, the first one counts.
void applyElement(KvRichLabel::Style& style, const KvMiniHtmlParser::Atom& atom, size_t attrCount) {
  auto attr = [&](const char* name) -> const std::string* {
    for (size_t i = 0; i < attrCount && i < atom.attrs.size(); ++i) {
      if (atom.attrs[i].name == name) return &atom.attrs[i].value;
    }
    return nullptr;
  };
  if (atom.name == "img") {
    style.image = &atom;
    style.imageAttrs = attrCount;
  } else if (atom.name == "a") {
    if (const std::string* v = attr("data")) style.linkData = *v;
    if (const std::string* v = attr("line")) style.underline = *v == "true";
  } else if (atom.name == "font") {
    // The expected form is "#RRGGBB"; an empty value has no sign to drop and gives white.
    if (const std::string* v = attr("color")) style.color = v->empty() ? "FFFFFF" : v->substr(1);
    if (const std::string* v = attr("size")) style.size = sizeFrom(*v);
  } else if (atom.name == "alignment") {
    style.aligned = true;
    const std::string* v = attr("type");
    // A missing type does not inherit the outer one; it becomes empty, which is laid out from the
    // left.
    style.alignment = v ? *v : "";
  }
}

}  // namespace

KvRichLabel* KvRichLabel::create() {
  auto* label = new KvRichLabel();
  if (!label->init()) {
    label->release();
    return nullptr;
  }
  label->autorelease();
  return label;
}

KvRichLabel::KvRichLabel() {
  batchNodes_ = engine::Array::create();
  batchNodes_->retain();
  cursor_ = engine::Sprite::create();
  cursor_->retain();
  setOpacityModifyRGB(true);
}

KvRichLabel::~KvRichLabel() {
  for (auto& link : links_) link.second.first->release();
  batchNodes_->release();
  cursor_->release();
  if (imageNode_) imageNode_->release();
}

bool KvRichLabel::init() {
  if (!KvBaseControl::init()) return false;
  setTouchEnabled(true);
  setSwallowsTouches(false);
  setShaderProgram(engine::ShaderCache::sharedShaderCache()->programForKey(engine::kShaderPositionTextureColor));
  if (!imageNode_) {
    imageNode_ = engine::Node::create();
    imageNode_->retain();
  }
  if (!imageNode_->getParent()) addChild(imageNode_);
  return true;
}

void KvRichLabel::onEnter() {
  KvBaseControl::onEnter();
  setTouchEnabled(true);
}

void KvRichLabel::registerWithTouchDispatcher() {
  setTouchPriority(-128);
  KvBaseControl::registerWithTouchDispatcher();
}

void KvRichLabel::setEventHandler(engine::ScriptHandler handler) { eventHandler_ = std::move(handler); }

void KvRichLabel::setFontSize(float size) {
  defaultFontSize_ = static_cast<int>(size);
  // -1 lets the next glyph from appendText() set the height anew; glyphs already placed keep their
  // size.
  referenceGlyphHeight_ = -1;
}

// Moves everything in the containers at once. With offset_ at 20 an item at Y -20 shows at 0;
// after setOffset(50) it shows at 30. To hold the current line at 0, its items must then be put at
// the new -offset_.
void KvRichLabel::setOffset(float offset) {
  offset_ = offset;
  for (engine::Object* o : batchNodes_->data()) static_cast<engine::Node*>(o)->setPosition(0, offset_);
  if (imageNode_) imageNode_->setPosition(0, offset_);
}

// -offset_ cancels the container's own Y, so the item shows at 0 until the next rise. currentLine_
// does not retain its sprites, so it has to be emptied whenever they are removed, as clear() does.
void KvRichLabel::keepOnLine(engine::Sprite* sprite) {
  sprite->setPositionY(-offset_);
  currentLine_.push_back(sprite);
}

engine::Point KvRichLabel::shownPosition(engine::Sprite* sprite) const {
  engine::Node* parent = sprite->getParent();
  return parent ? sprite->getPosition() + parent->getPosition() : sprite->getPosition();
}

// Closes the current line and opens an empty one. On a fresh label whose line is 20 high, the
// first break makes offset_ and finishedHeight_ 20 and returns the pen to X 0. The result is
// always true, so callers can assign it to their broken flag.
bool KvRichLabel::breakLine() {
  setOffset(offset_ + lineHeight_);  // every placed item rises by the line
  finishedHeight_ += lineHeight_;
  penX_ = 0;
  // The new line is a glyph high plus the gaps, as every item's height is; before any glyph, a
  // line of the default size (never a negative height).
  int glyphHeight = referenceGlyphHeight_;
  if (glyphHeight < 0) {
    int width = 0;
    engine::TextRasteriser::measure(" ", fontName_, static_cast<float>(defaultFontSize_), width, glyphHeight);
  }
  lineHeight_ = static_cast<float>(std::max(glyphHeight, 0)) + gaps_;
  currentLine_.clear();
  return true;
}

// The order matters: grow the line, wrap if needed, and only then read the pen, which breakLine()
// resets. A true broken keeps the item's width out of firstLineWidth_ and has no other effect.
void KvRichLabel::adjustPosition(engine::Sprite* sprite, engine::Node* parent, bool broken) {
  if (!sprite || !parent) {
    engine::log("Error!KvRichLabel adjustPosition with error params");
    return;
  }
  const float w = sprite->getContentSize().width;
  const float h = sprite->getContentSize().height + gaps_;
  if (lineHeight_ < h) {
    if (lineHeight_ != 0) {
      // The finished lines rise by the difference; the current line stays at Y 0.
      setOffset(offset_ + h - lineHeight_);
      for (engine::Sprite* placed : currentLine_) placed->setPositionY(-offset_);
    }
    lineHeight_ = h;
  }
  // At width 100, an item 10 wide with the pen at 95 would end at 105, so it starts a new line. An
  // item as wide as the label or wider is not wrapped, as a new line would not make it fit. With
  // no width set, the second test fails and nothing wraps.
  if (dimensions_.width < penX_ + w && dimensions_.width > w) broken = breakLine();
  sprite->setAnchorPoint(engine::Point(0, 0));
  sprite->setPositionX(penX_);
  keepOnLine(sprite);
  parent->addChild(sprite);
  penX_ += w;
  if (!broken) firstLineWidth_ += w;
}

engine::SpriteBatchNode* KvRichLabel::findTheBatchNodeWithTexture(engine::Texture2D* texture) {
  // The atlas's lookup (capacity 0: the default); a new node joins the others at the lines' offset.
  engine::SpriteBatchNode* node =
      KvSharedFontManager::sharedKvSharedFontManager()->findTheBatchNodeWithTexture(texture, batchNodes_, 0);
  if (node) node->setPosition(0, offset_);
  return node;
}

// The list holds its own reference, given back by clear() and the destructor. Each glyph is an
// entry, so a link of five letters has five under the same key.
void KvRichLabel::addLinkToList(engine::Sprite* sprite, const std::string& linkData, bool underline) {
  sprite->retain();
  links_.emplace(linkData, std::make_pair(sprite, underline));
}

// Works through one code point at a time; next() moves pos past what it read, which is what ends
// the loop. A run starts at the pen, so it can begin in the middle of a line and wrap at any
// character. The cursor ends on the last glyph, or at the origin if none was placed.
void KvRichLabel::appendText(const std::string& text, int fontSize, const std::string& color, bool isLink,
                             bool underline, const std::string& linkData) {
  const engine::Color3B colour = KvRichBoxMarkup::stringToColor(color);
  KvSharedFontManager* fonts = KvSharedFontManager::sharedKvSharedFontManager();
  engine::Sprite* last = nullptr;
  bool broken = false;
  for (size_t pos = 0; pos < text.size();) {
    const char32_t code = engine::utf8::next(text.data(), text.size(), pos);
    if (code == '\n') {
      broken = breakLine();
      continue;
    }
    // Dropped, so that a carriage return followed by a newline breaks the line once.
    if (code == '\r') continue;
    std::string bytes;
    engine::utf8::append(bytes, code);
    const fontData data = fonts->getFontInfo(fontName_.c_str(), fontSize, code, bytes.c_str());
    engine::Sprite* sprite = fonts->getSpriteFromMainTextureWithFontData(data);
    if (referenceGlyphHeight_ == -1) referenceGlyphHeight_ = static_cast<int>(sprite->getContentSize().height);
    engine::SpriteBatchNode* batch = findTheBatchNodeWithTexture(data.texture);
    if (!batch) continue;
    sprite->setColor(colour);
    adjustPosition(sprite, batch, broken);
    if (isLink) addLinkToList(sprite, linkData, underline);
    last = sprite;
  }
  if (last) {
    cursor_->setPosition(last->getPosition());
    cursor_->setContentSize(engine::Size(last->getContentSize().width, finishedHeight_));
  } else {
    cursor_->setPosition(engine::Point(0, 0));
    cursor_->setContentSize(engine::Size(0, finishedHeight_));
  }
}

void KvRichLabel::appendImage(const std::string& name, const std::string& linkData) {
  engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(name);
  if (!sprite) {
    engine::log("Error!KvRichLabel::appendImage with unexist image,%s", name.c_str());
    return;
  }
  // clear() lets the node go, so it is made again here, at the offset the other containers have.
  if (!imageNode_) {
    imageNode_ = engine::Node::create();
    imageNode_->retain();
    imageNode_->setPosition(0, offset_);
  }
  if (!imageNode_->getParent()) addChild(imageNode_);
  adjustPosition(sprite, imageNode_, false);
  cursor_->setPosition(sprite->getPosition());
  cursor_->setContentSize(engine::Size(sprite->getContentSize().width, finishedHeight_));
  if (!linkData.empty()) addLinkToList(sprite, linkData, false);
}

// Places glyphs of the default size on the current line from one edge, without wrapping, moving
// the pen or growing the line.
void KvRichLabel::appendAlignmentText(const std::string& text, const std::string& type) {
  KvSharedFontManager* fonts = KvSharedFontManager::sharedKvSharedFontManager();
  std::vector<std::pair<char32_t, std::string>> characters;
  for (size_t pos = 0; pos < text.size();) {
    const char32_t code = engine::utf8::next(text.data(), text.size(), pos);
    std::string bytes;
    engine::utf8::append(bytes, code);
    characters.emplace_back(code, bytes);
  }
  const bool right = type == "right";
  if (right) std::reverse(characters.begin(), characters.end());
  // Right alignment works backwards from the width. For "AB" with glyphs 10 and 12 wide in a width
  // of 200, B is placed first at 188, then A at 178.
  float x = right ? dimensions_.width : 0;
  for (const auto& [code, bytes] : characters) {
    const fontData data = fonts->getFontInfo(fontName_.c_str(), defaultFontSize_, code, bytes.c_str());
    engine::Sprite* sprite = fonts->getSpriteFromMainTextureWithFontData(data);
    engine::SpriteBatchNode* batch = findTheBatchNodeWithTexture(data.texture);
    if (!batch) continue;
    const float w = sprite->getContentSize().width;
    if (right) x -= w;
    sprite->setAnchorPoint(engine::Point(0, 0));
    sprite->setPositionX(x);
    keepOnLine(sprite);
    batch->addChild(sprite);
    if (!batch->getParent()) addChild(batch);
    if (!right) x += w;
  }
}

// Merges the styles of the elements around a segment. Full results are cached in styles_ for the
// whole parse; a partial one lies in a shared scratch object that the next partial call
// overwrites, so the caller must be done with it by then.
const KvRichLabel::Style& KvRichLabel::styleOf(const KvMiniHtmlParser::Data& segment) {
  static const Style kNone;
  const KvMiniHtmlParser::Atom* innermost = segment.innermost;
  if (!innermost) return kNone;
  Styles& styles = *styles_;
  // A segment made inside an attribute value knows only the attributes read before it.
  const bool partial = segment.innermostAttrCount != innermost->attrs.size();
  // A partly read element is not cached, since later segments inside it may see more of its
  // attributes; the cached part ends at its parent.
  const KvMiniHtmlParser::Atom* top = partial ? innermost->parent : innermost;
  // Resolve the chain once per element: walk up to the nearest resolved one, then down. An element
  // that changes nothing shares its parent's style, so deep nesting costs no copies.
  std::vector<const KvMiniHtmlParser::Atom*> chain;
  for (const KvMiniHtmlParser::Atom* a = top; a && !styles.byAtom.count(a); a = a->parent) chain.push_back(a);
  // Outermost first: at() below relies on the parent being in the map already.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const KvMiniHtmlParser::Atom* a = *it;
    const Style* parent = a->parent ? styles.byAtom.at(a->parent) : &kNone;
    Style style = *parent;
    applyElement(style, *a, a->attrs.size());
    if (style == *parent) {
      styles.byAtom.emplace(a, parent);
    } else {
      styles.store.push_back(std::move(style));
      styles.byAtom.emplace(a, &styles.store.back());
    }
  }
  if (!partial) return *styles.byAtom.at(innermost);
  static Style scratch;
  scratch = top ? *styles.byAtom.at(top) : Style{};
  applyElement(scratch, *innermost, segment.innermostAttrCount);
  return scratch;
}

// The style cache is keyed by element address, so each parse makes its own and drops it at the
// end.
void KvRichLabel::parseText(const char* text) {
  KvMiniHtmlParser parser;
  Styles styles;
  styles_ = &styles;
  for (const KvMiniHtmlParser::Data& segment : parser.Parse(text)) {
    if (segment.isBreak) {
      breakLine();
      continue;
    }
    const Style& style = styleOf(segment);
    // An image does not replace the segment's text: it is placed first and the text follows.
    if (style.image) {
      std::string image, data;
      for (size_t i = 0; i < style.imageAttrs && i < style.image->attrs.size(); ++i) {
        if (style.image->attrs[i].name == "image") image = style.image->attrs[i].value;
        if (style.image->attrs[i].name == "data") data = style.image->attrs[i].value;
      }
      appendImage(image, data);
    }
    if (style.aligned) {
      appendAlignmentText(segment.text, style.alignment);
      continue;
    }
    const bool isLink = !style.linkData.empty();
    appendText(segment.text, style.size > 0 ? style.size : defaultFontSize_, style.color, isLink,
               isLink && style.underline, style.linkData);
  }
  styles_ = nullptr;
  // A dimension left at 0 is taken from the contents: one finished line of 20 and a current one of
  // 20 give a height of 40.
  setContentSize(engine::Size(dimensions_.width != 0 ? dimensions_.width : firstLineWidth_,
                              dimensions_.height != 0 ? dimensions_.height : finishedHeight_ + lineHeight_));
  for (engine::Object* o : batchNodes_->data()) {
    auto* node = static_cast<engine::Node*>(o);
    if (!node->getParent()) addChild(node);
  }
}

void KvRichLabel::appendFormatText(const char* text) {
  if (text) parseText(text);
}

// Empties the label for the next append. Font, gaps, dimensions and handler stay as set, and so
// does the content size, which clearAll() resets.
void KvRichLabel::clear() {
  for (auto& link : links_) link.second.first->release();
  links_.clear();
  batchNodes_->removeAllObjects();
  if (imageNode_) {
    imageNode_->release();
    imageNode_ = nullptr;
  }
  removeAllChildrenWithCleanup(true);
  cursor_->setPosition(engine::Point(0, 0));
  cursor_->setContentSize(engine::Size(0, 0));
  lineHeight_ = finishedHeight_ = penX_ = firstLineWidth_ = 0;
  offset_ = 0;
  currentLine_.clear();
  setTouchEnabled(false);
}

void KvRichLabel::clearAll() {
  clear();
  setContentSize(engine::Size(0, 0));
}

// Underlines are drawn glyph by glyph, each as wide as its sprite, so a link that wraps is
// underlined on both lines.
void KvRichLabel::draw() {
  KvBaseControl::draw();
  if (links_.empty()) return;
  engine::Director* director = engine::Director::getInstance();
  const engine::Mat4 mvp = director->getProjectionMatrix() * director->getModelViewStack().top();
  for (const auto& link : links_) {
    if (!link.second.second) continue;
    engine::Sprite* sprite = link.second.first;
    const engine::Point p = shownPosition(sprite);
    const engine::Color3B& c = sprite->getColor();
    const float rgba[4] = {c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f};
    // Half a pixel up, so the one-pixel line covers the row of the glyph's bottom edge.
    const float y = p.y + 0.5f;
    engine::drawLine(mvp, p.x, y, p.x + sprite->getContentSize().width, y, rgba);
  }
}

bool KvRichLabel::ccTouchBegan(engine::Touch* touch, engine::TouchEvent*) { return onTouch(touch); }

bool KvRichLabel::onTouch(engine::Touch* touch) {
  if (!touch) return true;
  const engine::Point p = convertToNodeSpace(touch->getLocation());
  // Hits first, then the calls: a handler may clear the label or drop it from the scene.
  std::vector<std::string> hits;
  for (const auto& link : links_) {
    engine::Sprite* sprite = link.second.first;
    engine::Rect box = sprite->boundingBox();
    // boundingBox() is in the container's space; adding the container's position brings it into
    // the label's, where p is.
    if (engine::Node* parent = sprite->getParent()) box.origin = box.origin + parent->getPosition();
    if (box.containsPoint(p)) hits.push_back(link.first);
  }
  engine::LuaEngine* scripts = eventHandler_.engine();
  if (hits.empty() || !scripts) return true;
  // Keeps the label alive until the last call returns. hits holds copies of the link data, because
  // a clear() in a handler destroys the strings in links_.
  retain();
  const int handler = eventHandler_.get();
  for (const std::string& data : hits) scripts->executeRichBoxTouchEvent(handler, data.c_str(), touch);
  release();
  return true;
}
