/*
 * Shows plain text by having the shared font manager lay it out into batch nodes, which become
 * this sprite's children. The setters that affect the layout store their value and go through
 * updateShowNode, which passes on the text, font, whole-number size, box and colour, then takes
 * the returned size as the content size. Until initWithString has made the node array,
 * updateShowNode does nothing, so values set earlier are merely stored.
 */
#include "framework/orvane/ui/KvLabelTex.h"

#include "engine/base/Array.h"
#include "engine/gl/ShaderCache.h"
#include "framework/orvane/ui/KvSharedFontManager.h"

KvLabelTex* KvLabelTex::create() { return create("", "Arial", 12); }

KvLabelTex* KvLabelTex::create(const char* text, const char* fontName, float fontSize, const engine::Size& dimensions,
                               int hAlignment, int vAlignment) {
  auto* label = new KvLabelTex();
  if (!label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
    label->release();
    return nullptr;
  }
  label->autorelease();
  return label;
}

KvLabelTex::KvLabelTex() = default;

KvLabelTex::~KvLabelTex() {
  if (batchNodes_) batchNodes_->release();
}

bool KvLabelTex::init() { return initWithString("", "Helvetica", 12); }

bool KvLabelTex::initWithString(const char* text, const char* fontName, float fontSize,
                                const engine::Size& dimensions, int hAlignment, int vAlignment) {
  if (!engine::Sprite::init()) return false;
  setShaderProgram(engine::ShaderCache::sharedShaderCache()->programForKey(engine::kShaderPositionTextureColor));
  dimensions_ = dimensions;
  hAlignment_ = hAlignment;
  vAlignment_ = vAlignment;
  fontName_ = fontName ? fontName : "";
  fontSize_ = fontSize;
  setAnchorPoint(engine::Point(0.5f, 0.5f));
  if (batchNodes_) batchNodes_->release();
  batchNodes_ = engine::Array::create();
  batchNodes_->retain();
  // With the old text forgotten, setString sees a change and lays out even when a second init
  // brings the same text. Empty text still equals the cleared one, so no layout runs for it.
  text_.clear();
  setString(text);
  return true;
}

void KvLabelTex::setString(const char* text) {
  // Null counts as empty. Comparing and storing a copy also lets a caller pass this label's own
  // getString() pointer.
  const std::string value = text ? text : "";
  if (value == text_) return;
  text_ = value;
  updateShowNode();
}

void KvLabelTex::setFontName(const char* fontName) {
  const std::string value = fontName ? fontName : "";
  if (value == fontName_) return;
  fontName_ = value;
  // With no text there is nothing to lay out; the next non-empty setString picks up the new font.
  if (!text_.empty()) updateShowNode();
}

void KvLabelTex::setFontSize(float fontSize) {
  fontSize_ = fontSize;
  updateShowNode();
}

void KvLabelTex::setHorizontalAlignment(int alignment) {
  hAlignment_ = alignment;
  updateShowNode();
}

void KvLabelTex::setColor(const engine::Color3B& color) {
  // The base must hold the new colour first, because updateShowNode reads it back through
  // getColor().
  engine::Sprite::setColor(color);
  updateShowNode();
}

void KvLabelTex::setFontFillColor(const engine::Color3B& color, bool update) {
  fontFillColor_ = color;
  if (update) updateShowNode();
}

void KvLabelTex::setDimensions(const engine::Size& dimensions) {
  if (dimensions.width == dimensions_.width && dimensions.height == dimensions_.height) return;
  dimensions_ = dimensions;
  if (text_.empty()) return;
  updateShowNode();
  // The next comparison is against the measured box, not the requested one: if 200 by 0 measures
  // 180 by 24, asking for 200 by 0 again runs a new layout.
  dimensions_ = getContentSize();
}

void KvLabelTex::updateShowNode() {
  if (!batchNodes_) return;  // constructed, not initialised
  const engine::Size size = KvSharedFontManager::sharedKvSharedFontManager()->updateBatchNodeSprite(
      batchNodes_, fontName_.c_str(), static_cast<int>(fontSize_), text_.c_str(), dimensions_, getColor());
  // The array outlives each layout, so nodes parented by an earlier run are met again and must not
  // be added twice.
  for (engine::Object* o : batchNodes_->data()) {
    auto* node = static_cast<engine::Node*>(o);
    if (!node->getParent()) addChild(node);
  }
  setContentSize(size);
}
