/*
 * Turns touches into highlight, zoom and control events, and fits a title and a background to the
 * current state. Titles, fonts, colours and backgrounds are stored per state, and needsLayout
 * picks those for the state in force, updates the label, swaps the background child and sizes the
 * button around them. The touch callbacks follow a single press through pushed_: began sets it,
 * moved reports crossings of the edge, and ended or cancelled clears it. The backgrounds_ map
 * holds a reference to each sprite, shown or not, whereas the label is kept only as a child.
 */
#include "engine/extensions/ControlButton.h"

#include "engine/base/Log.h"
#include "engine/extensions/Scale9Sprite.h"

namespace engine {

namespace {
constexpr float kPushedScale = 1.1f;

// A state's value, else the normal state's, else fallback.
template <typename T>
T forState(const std::map<int, T>& values, int state, const T& fallback) {
  auto found = values.find(state);
  if (found == values.end()) found = values.find(kControlStateNormal);
  return found == values.end() ? fallback : found->second;
}
}  // namespace

ControlButton* ControlButton::create() { return createInitialized<ControlButton>(); }

ControlButton* ControlButton::create(Node* label, Node* backgroundSprite) {
  // Stricter than the init below, which accepts null for either part.
  if (!label || !backgroundSprite) {
    logWithPriority(LogPriority::Error, "ControlButton::create: a label and a background are needed");
    return nullptr;
  }
  return createInitializedWith<ControlButton>(
      [&](ControlButton* b) { return b->initWithLabelAndBackgroundSprite(label, backgroundSprite); });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
  return createInitializedWith<ControlButton>(
      [&](ControlButton* b) { return b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize); });
}

ControlButton::~ControlButton() {
  // One release per state: a sprite registered for two states was retained twice.
  for (auto& entry : backgrounds_) entry.second->release();
}

bool ControlButton::init() {
  if (!Control::init()) return false;
  needsLayout();
  return true;
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, Node* backgroundSprite) {
  // The button keeps its label as a child it does not retain otherwise: one with a parent would be
  // another's to free.
  if (label && label->getParent()) {
    logWithPriority(LogPriority::Error, "ControlButton::initWithLabelAndBackgroundSprite: the label has a parent");
    return false;
  }
  if (!Control::init()) return false;
  // A LabelTTF becomes the managed title, and its text, font and size are stored so that lookups
  // by state find them. Another kind of node is just a child that layout leaves alone; a title set
  // later gets a label of its own.
  if (auto* ttf = dynamic_cast<LabelTTF*>(label)) {
    titleLabel_ = ttf;
    addChild(titleLabel_, 1);
    titles_[kControlStateNormal] = ttf->getString();
    fontName_ = ttf->getFontName();
    fontSize_ = ttf->getFontSize();
  } else if (label) {
    addChild(label, 1);
  }
  if (backgroundSprite) setBackgroundSpriteForState(backgroundSprite, kControlStateNormal);
  needsLayout();
  return true;
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                         float fontSize) {
  if (!Control::init()) return false;
  // Set before the title, since a label made for it takes these as its fallback font and size.
  fontName_ = fontName;
  fontSize_ = fontSize;
  setTitleForState(title, kControlStateNormal);
  return true;
}

bool ControlButton::initWithBackgroundSprite(Node* backgroundSprite) {
  return initWithLabelAndBackgroundSprite(nullptr, backgroundSprite);
}

void ControlButton::setEnabled(bool enabled) {
  // Ends the press: the ended or cancelled callback that follows finds pushed_ false and sends no
  // event.
  if (!enabled) pushed_ = false;
  Control::setEnabled(enabled);
}

void ControlButton::setSelected(bool selected) { Control::setSelected(selected); }

void ControlButton::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  // Comes after the base call because showScale reads the new highlight.
  showScale();
}

void ControlButton::showScale() {
  // Highlighting from code does not zoom, as that needs a press. With scaleDef_ 2 a pressed button
  // shows at 2.2. A scale given straight to setScale lasts only until the next call here, so
  // lasting ones belong in setScaleDef.
  const bool grown = pushed_ && zoomOnTouchDown_ && isHighlighted();
  setScale(grown ? kPushedScale * scaleDef_ : scaleDef_);
}

void ControlButton::setScaleDef(float scale) {
  scaleDef_ = scale;
  showScale();
}

void ControlButton::setTitleForState(const std::string& title, int state) { setForState(&titles_, title, state); }

std::string ControlButton::getTitleForState(int state) const { return forState(titles_, state, std::string()); }

void ControlButton::setTitleColorForState(const Color3B& color, int state) {
  setForState(&titleColors_, color, state);
}

Color3B ControlButton::getTitleColorForState(int state) const {
  return forState(titleColors_, state, Color3B(255, 255, 255));
}

void ControlButton::setTitleTTFForState(const std::string& fontName, int state) {
  setForState(&titleFonts_, fontName, state);
}

std::string ControlButton::getTitleTTFForState(int state) const {
  // The order is the state's font, the normal state's, the one given at init, then Arial.
  return forState(titleFonts_, state, fontName_.empty() ? std::string("Arial") : fontName_);
}

void ControlButton::setTitleTTFSizeForState(float size, int state) {
  // A size that is no positive number would give the label no glyphs.
  if (!(size > 0.f)) {
    logWithPriority(LogPriority::Warn, "ControlButton::setTitleTTFSizeForState: size %g refused", size);
    return;
  }
  setForState(&titleFontSizes_, size, state);
}

float ControlButton::getTitleTTFSizeForState(int state) const { return forState(titleFontSizes_, state, fontSize_); }

void ControlButton::setLabelAnchorPoint(const Point& anchor) {
  labelAnchor_ = anchor;
  needsLayout();
}

void ControlButton::setBackgroundSpriteForState(Node* sprite, int state) {
  auto found = backgrounds_.find(state);
  // Setting the same sprite again changes nothing. A null sprite removes the state's own entry,
  // after which the state falls back to the normal background.
  if (found != backgrounds_.end() && found->second == sprite) return;
  if (sprite) sprite->retain();
  if (found != backgrounds_.end()) {
    // Detached while the map still holds its reference, and forgotten so that no stale pointer
    // remains. If the sprite also serves the state in force through another entry, the layout
    // below adds it back.
    if (found->second == shownBackground_) {
      shownBackground_->removeFromParentAndCleanup(true);
      shownBackground_ = nullptr;
    }
    found->second->release();
    backgrounds_.erase(found);
  }
  if (sprite) backgrounds_[state] = sprite;
  needsLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* frame, int state) {
  Scale9Sprite* sprite = frame ? Scale9Sprite::createWithSpriteFrame(frame) : nullptr;
  // A null frame is refused, so this cannot clear a state; setBackgroundSpriteForState with null
  // does.
  if (!sprite) {
    logWithPriority(LogPriority::Error, "ControlButton::setBackgroundSpriteFrameForState: no frame");
    return;
  }
  setBackgroundSpriteForState(sprite, state);
}

Node* ControlButton::getBackgroundSpriteForState(int state) const {
  auto found = backgrounds_.find(state);
  if (found == backgrounds_.end()) found = backgrounds_.find(kControlStateNormal);
  return found == backgrounds_.end() ? nullptr : found->second;
}

void ControlButton::setPreferredSize(const Size& size) {
  // Negative sizes become 0, which the layout reads as not set. Both sides must be positive: (200,
  // 0) is ignored as a whole.
  preferredSize_ = Size(std::max(0.f, size.width), std::max(0.f, size.height));
  needsLayout();
}

void ControlButton::setMargins(float horizontal, float vertical) {
  marginH_ = horizontal;
  marginV_ = vertical;
  needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool adjust) {
  adjustBackground_ = adjust;
  needsLayout();
}

void ControlButton::needsLayout() {
  if (layingOut_) return;  // the parts' setters below may come back here
  layingOut_ = true;
  const std::string title = getCurrentTitle();
  // The label is made on the first non-empty title and then reused; an empty title only hides it.
  if (!title.empty() && !titleLabel_) {
    titleLabel_ = LabelTTF::create(title, getTitleTTFForState(getState()), getTitleTTFSizeForState(getState()));
    if (titleLabel_) addChild(titleLabel_, 1);
  }
  Size titleSize;
  if (titleLabel_) {
    const std::string font = getTitleTTFForState(getState());
    // Font, size and text are settled before the label is measured below, and set only where they
    // differ.
    if (titleLabel_->getFontName() != font) titleLabel_->setFontName(font);
    const float fontSize = getTitleTTFSizeForState(getState());
    if (titleLabel_->getFontSize() != fontSize) titleLabel_->setFontSize(fontSize);
    if (titleLabel_->getString() != title) titleLabel_->setString(title);
    titleLabel_->setColor(getCurrentTitleColor());
    titleLabel_->setVisible(!title.empty());
    if (!title.empty()) titleSize = titleLabel_->getContentSize();
  }
  Node* background = getBackgroundSprite();
  if (background != shownBackground_) {
    if (shownBackground_) shownBackground_->removeFromParentAndCleanup(true);
    shownBackground_ = background;
    if (background) {
      // The sprite may still sit under another parent, so it is detached first; the reference in
      // backgrounds_ keeps it alive meanwhile. At -1 it draws behind the label at 1.
      background->removeFromParentAndCleanup(true);
      addChild(background, -1);
    }
  }
  Size size = preferredSize_;
  // Without a preferred size, a visible title decides if adjusting is on: 80 by 20 with margins 10
  // and 5 gives 100 by 30. Otherwise the background's own size is used, and with neither the unset
  // preferred size stands.
  if (size.width <= 0 || size.height <= 0) {
    if (adjustBackground_ && titleSize.width > 0) {
      size = Size(titleSize.width + 2 * marginH_, titleSize.height + 2 * marginV_);
    } else if (background) {
      size = background->getContentSize();
    }
  }
  setContentSize(size);
  const Point centre(size.width / 2, size.height / 2);
  if (titleLabel_) {
    titleLabel_->setAnchorPoint(labelAnchor_);
    // The anchor serves as the place in the button as well: x 0 lines up the left edges, 0.5
    // centres the title and 1 lines up the right edges.
    titleLabel_->setPosition(Point(size.width * labelAnchor_.x, size.height * labelAnchor_.y));
  }
  if (background) {
    // With adjusting off, the background keeps its own size even when the button's differs.
    if (adjustBackground_) background->setContentSize(size);
    background->setPosition(centre);
  }
  // Reached on every path after the guard is set; a return added in between would block all later
  // layouts.
  layingOut_ = false;
}

bool ControlButton::acceptsTouch(Touch* touch) const {
  // hasVisibleParents is needed besides the area test, which checks the visibility of the button
  // itself but not that of its ancestors.
  return isEnabled() && hasVisibleParents() && isTouchInside(touch);
}

bool ControlButton::ccTouchBegan(Touch* touch, TouchEvent*) {
  // A second finger is refused while one is down, which leaves its touch to the delegates after
  // this one.
  if (pushed_ || !acceptsTouch(touch)) return false;
  // Set before the highlight, because showScale zooms only when both hold.
  pushed_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(kControlEventTouchDown);
  return true;
}

void ControlButton::ccTouchMoved(Touch* touch, TouchEvent*) {
  // A button disabled or selected during the press only loses its highlight and sends no drag
  // events. If merely selected it is still pushed, so the release is reported.
  if (!isEnabled() || !pushed_ || isSelected()) {
    if (isHighlighted()) setHighlighted(false);
    return;
  }
  const bool inside = isTouchInside(touch);
  // The highlight remembers whether the previous move was inside. Moving out, further out, back in
  // and further in sends 16, 4, 8 and 2.
  if (inside && !isHighlighted()) {
    setHighlighted(true);
    sendActionsForControlEvents(kControlEventTouchDragEnter);
  } else if (inside) {
    sendActionsForControlEvents(kControlEventTouchDragInside);
  } else if (isHighlighted()) {
    setHighlighted(false);
    sendActionsForControlEvents(kControlEventTouchDragExit);
  } else {
    sendActionsForControlEvents(kControlEventTouchDragOutside);
  }
}

void ControlButton::ccTouchEnded(Touch* touch, TouchEvent*) {
  if (!pushed_) return;
  // Cleared before the highlight so the button returns to scaleDef_, and before the handlers run
  // so they find the press finished.
  pushed_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(isTouchInside(touch) && isEnabled() ? kControlEventTouchUpInside
                                                                  : kControlEventTouchUpOutside);
}

void ControlButton::ccTouchCancelled(Touch*, TouchEvent*) {
  // Nothing is sent for a press that setEnabled(false) already ended; otherwise cancel is reported
  // wherever the finger is.
  if (!pushed_) return;
  pushed_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(kControlEventTouchCancel);
}

}  // namespace engine
