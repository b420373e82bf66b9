/*
 * Turns a finger's position into a number and shows that number as a thumb and a cut progress
 * picture. A touch that begins inside is tracked: its location is held to the slider's length,
 * turned into a value within the allowed range, and passed to setValue, which stores it, lays the
 * parts out and then sends the event. Layout works the other way, from value to thumb position, so
 * a value set by code and one set by a finger look the same. The tracking flag ties the began,
 * moved and ended calls of one touch together.
 */
#include "engine/extensions/ControlSlider.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/director/Touch.h"
#include "engine/math/Clamp.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {

const Color3B kThumbPushed(150, 150, 150);
const Color3B kThumbNormal(255, 255, 255);

}  // namespace

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile) {
  Sprite* background = Sprite::create(backgroundFile);
  Sprite* progress = Sprite::create(progressFile);
  Sprite* thumb = Sprite::create(thumbFile);
  if (!background || !progress || !thumb) {
    logWithPriority(LogPriority::Error, "ControlSlider::create: cannot load '%s', '%s' or '%s'",
                    backgroundFile.c_str(), progressFile.c_str(), thumbFile.c_str());
    return nullptr;
  }
  return create(background, progress, thumb);
}

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
  return createInitializedWith<ControlSlider>(
      [&](ControlSlider* s) { return s->initWithSprites(backgroundSprite, progressSprite, thumbSprite); });
}

ControlSlider::~ControlSlider() {
  // Gives back the reference replacePart took; it is separate from the one the parent holds on a
  // child.
  for (Sprite* part : {backgroundSprite_, progressSprite_, thumbSprite_}) {
    if (part) part->release();
  }
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
  if (!backgroundSprite || !progressSprite || !thumbSprite) {
    logWithPriority(LogPriority::Error, "ControlSlider::initWithSprites: a background, a progress and a thumb are needed");
    return false;
  }
  if (!Control::init()) return false;
  // The fields are set directly because the setters would send a value event and lay out before
  // the parts exist.
  value_ = minimumValue_ = minimumAllowedValue_ = 0.f;
  maximumValue_ = maximumAllowedValue_ = 1.f;
  // The z orders stack the background under the progress picture and the thumb on top.
  replacePart(backgroundSprite_, backgroundSprite, 0);
  replacePart(progressSprite_, progressSprite, 1);
  replacePart(thumbSprite_, thumbSprite, 2);
  needsLayout();
  return true;
}

void ControlSlider::replacePart(Sprite*& part, Sprite* sprite, int zOrder) {
  if (part == sprite) return;
  if (sprite) {
    // Retained before it leaves its old parent, which may hold the last reference.
    sprite->retain();
    sprite->removeFromParentAndCleanup(true);
  }
  if (part) {
    part->removeFromParentAndCleanup(true);
    part->release();
  }
  part = sprite;
  // The full rect is taken now because needsLayout later narrows the sprite's own rect; part is
  // still a reference to the member being replaced.
  if (part == progressSprite_ && part) progressRect_ = part->getTextureRect();
  if (part) addChild(part, zOrder);
}

void ControlSlider::setThumbSprite(Sprite* sprite) {
  replacePart(thumbSprite_, sprite, 2);
  needsLayout();
}

void ControlSlider::setProgressSprite(Sprite* sprite) {
  replacePart(progressSprite_, sprite, 1);
  needsLayout();
}

void ControlSlider::setBackgroundSprite(Sprite* sprite) {
  replacePart(backgroundSprite_, sprite, 0);
  needsLayout();
}

void ControlSlider::setValue(float value) {
  value = clampValue(value, minimumValue_, maximumValue_);
  const bool changed = value != value_;
  value_ = value;
  // Laid out even when the value stays the same, since the range setters rely on it: at 0.5,
  // raising the maximum from 1 to 2 moves the thumb from the middle to a quarter. The event comes
  // last so a handler sees the new value and layout.
  needsLayout();
  if (changed) sendActionsForControlEvents(kControlEventValueChanged);
}

void ControlSlider::setMinimumValue(float value) {
  if (std::isnan(value)) value = 0.f;
  minimumValue_ = minimumAllowedValue_ = value;
  // Keeps the range above zero: a minimum of 5 over a maximum of 1 moves the maximum to 6. The
  // setValue below then pulls a value of 0 up to 5 and sends the event.
  if (minimumValue_ >= maximumValue_) maximumValue_ = maximumAllowedValue_ = minimumValue_ + 1.f;
  setValue(value_);
}

void ControlSlider::setMaximumValue(float value) {
  if (std::isnan(value)) value = 1.f;
  maximumValue_ = maximumAllowedValue_ = value;
  if (maximumValue_ <= minimumValue_) minimumValue_ = minimumAllowedValue_ = maximumValue_ - 1.f;
  setValue(value_);
}

void ControlSlider::setMinimumAllowedValue(float value) {
  // Limits later touches; the current value is left alone and setValue does not look at this
  // bound.
  minimumAllowedValue_ = clampValue(value, minimumValue_, maximumValue_);
}

void ControlSlider::setMaximumAllowedValue(float value) {
  maximumAllowedValue_ = clampValue(value, minimumValue_, maximumValue_);
}

void ControlSlider::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  if (thumbSprite_) thumbSprite_->setOpacity(enabled ? 255 : 128);
}

bool ControlSlider::isTouchInside(Touch* touch) const {
  if (Control::isTouchInside(touch)) return true;
  // The thumb hangs past the ends by half its width; touching it there counts too.
  if (!touch || !thumbSprite_ || !getParent() || !hasVisibleParents()) return false;
  return thumbSprite_->boundingBox().containsPoint(getTouchLocation(touch));
}

Point ControlSlider::locationFromTouch(Touch* touch) const {
  Point location = getTouchLocation(touch);
  // A finger dragged past an end keeps giving that end's value.
  location.x = clampValue(location.x, 0.f, getContentSize().width);
  return location;
}

float ControlSlider::valueForLocation(const Point& location) const {
  const float width = getContentSize().width;
  // With a width of 200 and a range of 0 to 10, x = 150 gives 0.75 and so 7.5; an allowed maximum
  // of 6 then cuts it to 6. Without a width the share is 0.
  const float share = width > 0 ? clampValue(location.x / width, 0.f, 1.f) : 0.f;
  const float value = minimumValue_ + share * (maximumValue_ - minimumValue_);
  // If the allowed bounds cross, say 8 and 6, the lower one drops to 6 so the clamp still gets an
  // ordered pair.
  return clampValue(value, std::min(minimumAllowedValue_, maximumAllowedValue_), maximumAllowedValue_);
}

void ControlSlider::needsLayout() {
  // An empty background leaves the slider the size it was given.
  if (backgroundSprite_ && backgroundSprite_->getContentSize().width > 0) {
    setContentSize(backgroundSprite_->getContentSize());
  }
  if (backgroundSprite_) backgroundSprite_->setAnchorPoint(Point(0.5f, 0.5f));
  const Size size = getContentSize();
  if (backgroundSprite_) backgroundSprite_->setPosition(Point(size.width / 2, size.height / 2));
  const float range = maximumValue_ - minimumValue_;
  // A value of 3 in the range 2 to 6 is a share of 0.25, which puts the thumb at x = 50 on a width
  // of 200.
  const float share = range > 0 ? clampValue((value_ - minimumValue_) / range, 0.f, 1.f) : 0.f;
  const float thumbX = share * size.width;
  if (thumbSprite_) {
    thumbSprite_->setAnchorPoint(Point(0.5f, 0.5f));
    thumbSprite_->setPosition(Point(thumbX, size.height / 2));
  }
  if (progressSprite_) {
    // Shows the picture's left part up to the thumb; a turned sheet frame keeps that left part at
    // the start of its texels too.
    progressSprite_->setAnchorPoint(Point(0.f, 0.5f));
    progressSprite_->setPosition(Point(0.f, size.height / 2));
    // Cut from the saved full rect, as the sprite's present rect may already be shortened and
    // could not grow back. A picture 180 wide shows whole once the thumb passes 180.
    const float shown = std::min(progressRect_.size.width, thumbX);
    const Rect cut(progressRect_.origin, Size(shown, progressRect_.size.height));
    progressSprite_->setTextureRect(cut, progressSprite_->isTextureRectRotated(), cut.size);
  }
}

void ControlSlider::sliderBegan(const Point& location) {
  setSelected(true);
  if (thumbSprite_) thumbSprite_->setColor(kThumbPushed);
  setValue(valueForLocation(location));
}

void ControlSlider::sliderMoved(const Point& location) { setValue(valueForLocation(location)); }

void ControlSlider::sliderEnded() {
  if (thumbSprite_) thumbSprite_->setColor(kThumbNormal);
  setSelected(false);
}

bool ControlSlider::ccTouchBegan(Touch* touch, TouchEvent*) {
  // A second finger is refused while one is tracked.
  if (tracking_ || !isEnabled() || !hasVisibleParents() || !isTouchInside(touch)) return false;
  tracking_ = true;
  retain();  // a value handler may remove the slider
  sliderBegan(locationFromTouch(touch));
  release();
  return true;
}

void ControlSlider::ccTouchMoved(Touch* touch, TouchEvent*) {
  // Disabling the slider during a drag stops the value but not the tracking, so the end of the
  // touch still restores the thumb's colour.
  if (!tracking_ || !isEnabled()) return;
  retain();
  sliderMoved(locationFromTouch(touch));
  release();
}

void ControlSlider::ccTouchEnded(Touch*, TouchEvent*) {
  if (!tracking_) return;
  tracking_ = false;
  sliderEnded();
}

// A cancelled touch keeps the last value it set; nothing is rolled back.
void ControlSlider::ccTouchCancelled(Touch* touch, TouchEvent* event) { ccTouchEnded(touch, event); }

}  // namespace engine
