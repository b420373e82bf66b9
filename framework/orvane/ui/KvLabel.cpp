/*
 * Wraps a text label in a control and keeps the control's size in step with it. Setters pass their
 * value to the inner label, and those that can change its extent then resize the control through
 * followText() or directly. Until init() has made the inner label, setters do nothing and getters
 * answer with an empty or zero value.
 */
#include "framework/orvane/ui/KvLabel.h"

#include <cstring>

#include "framework/orvane/ui/KvLabelTex.h"
#include "framework/orvane/ui/VisibleRect.h"

KvLabel* KvLabel::create(const char* text, const char* fontName) {
  return create(text, fontName, static_cast<float>(VisibleRect::autoFontSize(24)), engine::Color3B(0, 0, 0),
                engine::Size());
}

KvLabel* KvLabel::create(const char* text, const char* fontName, float fontSize, const engine::Color3B& color,
                         const engine::Size& dimensions) {
  auto* label = new KvLabel();
  if (!label->init(text, fontName, fontSize, color, dimensions)) {
    label->release();
    return nullptr;
  }
  label->autorelease();
  return label;
}

KvLabel::~KvLabel() {
  if (label_) label_->release();
}

bool KvLabel::init(const char* text, const char* fontName, float fontSize, const engine::Color3B& color,
                   const engine::Size&) {
  if (!KvBaseControl::init()) return false;
  if (!label_) {
    label_ = KvLabelTex::create(text, fontName, fontSize);
    if (!label_) return false;
    // The control's own reference, apart from the one it has as parent; the destructor gives it
    // back.
    label_->retain();
    addChild(label_);
  }
  label_->setColor(color);
  place();
  setContentSize(label_->getContentSize());
  return true;
}

// The inner label's lower-left corner on the control's.
void KvLabel::place() { VisibleRect::relativePosition(label_, this, 12, engine::Point(0, 0), true); }

// A box set through setDimensions() decides the control's size; without one, the measured text
// does.
void KvLabel::followText() {
  const engine::Size& box = label_->getDimensions();
  setContentSize(box.width != 0 || box.height != 0 ? box : label_->getContentSize());
}

void KvLabel::setString(const char* text) {
  // Null and unchanged text are dropped here, which spares a new layout when the same string is
  // set again.
  if (!text || !label_ || std::strcmp(text, label_->getString()) == 0) return;
  label_->setString(text);
  place();
  followText();
}

const char* KvLabel::getString() const { return label_ ? label_->getString() : ""; }

void KvLabel::setFontName(const char* fontName) {
  if (!label_) return;
  label_->setFontName(fontName);
  followText();
}

const char* KvLabel::getFontName() const { return label_ ? label_->getFontName() : ""; }

void KvLabel::setFontSize(int fontSize) {
  if (!label_) return;
  label_->setFontSize(static_cast<float>(fontSize));
  followText();
}

// The fraction is cut off, so a size of 18.6 reads as 18.
int KvLabel::getFontSize() const { return label_ ? static_cast<int>(label_->getFontSize()) : 0; }

void KvLabel::setDimensions(const engine::Size& dimensions) {
  if (!label_) return;
  label_->setDimensions(dimensions);
  // A height of zero leaves the height to the text, so the control takes the label's measured
  // size. Otherwise the box is fixed: 200 by 50 makes the control that size, with the label at
  // half its box, (100, 25).
  if (dimensions.height == 0) {
    const engine::Size size = label_->getContentSize();
    setContentSize(size);
    label_->setPosition(size.width / 2, size.height / 2);
  } else {
    setContentSize(dimensions);
    const engine::Size& box = label_->getDimensions();
    label_->setPosition(box.width / 2, box.height / 2);
  }
  setColor(label_->getColor());
}

engine::Size KvLabel::getDimensions() const { return label_ ? label_->getDimensions() : engine::Size(); }

// Alignment leaves the control's size alone, so no resize follows.
void KvLabel::setVerticalTextAlignment(int alignment) {
  if (label_) label_->setVerticalAlignment(alignment);
}

int KvLabel::getVerticalTextAlignment() const { return label_ ? label_->getVerticalAlignment() : 0; }
