/*
 * Turns touches on a bar into a value between a minimum and a maximum, shown by a knob and a
 * progress bar. A touch is converted to the slider's space, mapped to a value and handed to
 * setValue, which clamps it, updates the picture through needsLayout and sends the value-changed
 * event. The slider keeps its own reference to each part, in addition to the one held by the
 * part's parent.
 */
#include "framework/orvane/ui/KvControlSlider.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/director/Touch.h"
#include "engine/math/Clamp.h"
#include "framework/orvane/ui/VisibleRect.h"

namespace engine {

namespace {

// The background is added at 0 and the progress bar at 1, so the shade covers the bar but stays
// under the knob.
constexpr int kKnobZ = 10;
constexpr int kShadeZ = 5;
const Color3B kKnobPressed{166, 166, 166};
const Color3B kKnobReleased{255, 255, 255};

}  // namespace

KvControlSlider* KvControlSlider::create(Scale9Sprite* background, Scale9Sprite* progress, Sprite* knob,
                                         const Size& barSize) {
  if (!background || !progress || !knob) {
    log("KvControlSlider: a background, a progress and a knob picture are needed");
    return nullptr;
  }
  return createInitializedWith<KvControlSlider>(
      [&](KvControlSlider* slider) { return slider->initWithSprites(background, progress, knob, barSize); });
}

KvControlSlider* KvControlSlider::create(const char* backgroundFile, const char* progressFile, const char* knobFile,
                                         const Size& barSize) {
  // Each picture logs its own failure.
  Scale9Sprite* background = backgroundFile ? Scale9Sprite::create(backgroundFile) : nullptr;
  Scale9Sprite* progress = progressFile ? Scale9Sprite::create(progressFile) : nullptr;
  Sprite* knob = knobFile ? Sprite::create(knobFile) : nullptr;
  // A null path or a failed load arrives here as a null picture, which the other create refuses.
  return create(background, progress, knob, barSize);
}

KvControlSlider::~KvControlSlider() {
  for (Object* part : std::initializer_list<Object*>{knob_, background_, progress_, progressBar_, shade_})
    if (part) part->release();
}

template <typename T>
void KvControlSlider::replace(T*& part, T* sprite, int zOrder) {
  // Going on with the same sprite would release it and then add it again, possibly after it was
  // destroyed.
  if (part == sprite) return;
  if (part) {
    removeChild(part, true);
    part->release();
  }
  part = sprite;
  if (!sprite) return;
  // Retained before it leaves a former parent, whose reference may be the last one.
  sprite->retain();
  if (sprite->getParent()) sprite->removeFromParentAndCleanup(false);
  addChild(sprite, zOrder);
}

bool KvControlSlider::initWithSprites(Scale9Sprite* background, Scale9Sprite* progress, Sprite* knob,
                                      const Size& barSize) {
  if (!background || !progress || !knob || !Control::init()) return false;
  barSize_ = barSize;
  // The content size covers both pictures: a 200 x 20 background and a 30 x 40 knob centred on the
  // same point give 200 x 40. Both boxes are measured before the parts are moved.
  const Rect box = background->boundingBox().unionWithRect(knob->boundingBox());
  setContentSize(box.size);
  replace(background_, background, 0);
  background_->setAnchorPoint(Point(0.5f, 0.5f));
  background_->setPosition(getContentSize().width * 0.5f, getContentSize().height * 0.5f);
  // Comes after the background is set, because the new bar is centred on it.
  setProgressSprite(progress);
  replace(knob_, knob, kKnobZ);
  knob_->setAnchorPoint(Point(0.5f, 0.5f));
  // Only the height is settled here; needsLayout computes the horizontal position from the value.
  knob_->setPosition(knob_->getPosition().x, getContentSize().height * 0.5f);
  // The limits are written directly because their setters would each send an event; setValue below
  // does the layout and sends just one.
  minimum_ = minimumAllowed_ = 0;
  maximum_ = maximumAllowed_ = 1;
  setValue(0);
  return true;
}

void KvControlSlider::setProgressBar(KvProgressBar* bar) {
  replace(progressBar_, bar, 1);
  if (progressBar_ && background_) VisibleRect::relativePosition(progressBar_, background_, LAYOUT_CENTER);
  needsLayout();
}

void KvControlSlider::setThumbSprite(Sprite* sprite) {
  replace(knob_, sprite, kKnobZ);
  needsLayout();
}

void KvControlSlider::setProgressSprite(Scale9Sprite* sprite) {
  // Not a child of the slider: the progress bar shows it.
  if (sprite) sprite->retain();
  // The new sprite is already retained at this point, so passing the current one again does not
  // destroy it.
  if (progress_) progress_->release();
  progress_ = sprite;
  // Each call builds a new bar of barSize_, replacing any bar given to setProgressBar earlier.
  setProgressBar(sprite ? KvProgressBar::create(sprite, barSize_) : nullptr);
}

void KvControlSlider::setBackgroundSprite(Scale9Sprite* sprite) {
  replace(background_, sprite, 0);
  needsLayout();
}

void KvControlSlider::setShade(Scale9Sprite* sprite) {
  replace(shade_, sprite, kShadeZ);
  if (shade_ && progressBar_) VisibleRect::relativePosition(shade_, progressBar_, LAYOUT_TOP_INSIDE | LAYOUT_CENTER_X);
}

void KvControlSlider::setValue(float value) {
  value_ = clampValue(value, minimum_, maximum_);
  needsLayout();
  // A handler that calls setValue still changes the value and the layout, but starts no nested
  // event, so it can correct the value without endless recursion.
  if (sending_) return;
  sending_ = true;
  retain();  // the handler may remove the slider
  sendActionsForControlEvents(kControlEventValueChanged);
  sending_ = false;
  release();
}

void KvControlSlider::setMinimumValue(float value) {
  minimum_ = minimumAllowed_ = value;
  // needsLayout divides by the range, so it must not be empty: a minimum of 5 with a maximum of 1
  // moves the maximum to 6.
  if (value >= maximum_) maximum_ = value + 1;
  // Clamps the current value to the new range, and sends the event even when the value stays the
  // same.
  setValue(value_);
}

void KvControlSlider::setMaximumValue(float value) {
  maximum_ = maximumAllowed_ = value;
  // The mirror case: a maximum of -2 with a minimum of 0 moves the minimum to -3.
  if (value <= minimum_) minimum_ = value - 1;
  setValue(value_);
}

void KvControlSlider::needsLayout() {
  // Setters call this while the slider is still being assembled, so it waits until the parts are
  // all there.
  if (!knob_ || !background_ || !progress_ || !progressBar_) return;
  const float f = (value_ - minimum_) / (maximum_ - minimum_);
  const float backgroundWidth = background_->getContentSize().width;
  // The bar is centred in the background, so half the width difference is added. With a background
  // of 200, a bar of 180 and a fraction of 0.5, the knob stands at 90 + 10 = 100.
  knob_->setPosition(f * barSize_.width + (backgroundWidth - barSize_.width) * 0.5f, knob_->getPosition().y);
  progressBar_->setNumberVisible(false);
  // Truncation keeps the bar below 100 until the value is practically at the maximum: 0.999 shows
  // as 99.
  progressBar_->updateProgressBar(static_cast<int>(std::trunc(f * 100)));
}

void KvControlSlider::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  if (knob_) knob_->setOpacity(enabled ? 255 : 128);
}

// Tested in the parent's space, where boundingBox lies. The box grows by half a knob on both
// sides, so the knob can still be grabbed where it overhangs an end.
bool KvControlSlider::isTouchInside(Touch* touch) const {
  if (!touch || !getParent()) return false;
  const Point p = getParent()->convertToNodeSpace(touch->getLocation());
  Rect box = boundingBox();
  const float knobWidth = knob_ ? knob_->getContentSize().width : 0;
  box.origin.x -= knobWidth * 0.5f;
  box.size.width += knobWidth;
  return box.containsPoint(p);
}

Point KvControlSlider::locationFromTouch(Touch* touch) const {
  Point p = getTouchLocation(touch);
  const float width = background_ ? background_->getContentSize().width : 0;
  p.x = clampValue(p.x, 0.f, width);
  return p;
}

float KvControlSlider::valueForLocation(const Point& location) const {
  // Without a bar width the division below has no meaning.
  if (!background_ || barSize_.width <= 0) return minimumAllowed_;
  const float backgroundWidth = background_->getContentSize().width;
  // The inverse of the knob placement in needsLayout. With a background of 200, a bar of 180 and a
  // range of 0 to 1, x = 100 gives (100 - 10) / 180 = 0.5, while x = 5 gives a negative value that
  // is clamped to 0.
  const float v = minimum_ + (maximum_ - minimum_) * ((location.x - (backgroundWidth - barSize_.width) * 0.5f) / barSize_.width);
  return clampValue(v, minimumAllowed_, maximumAllowed_);
}

void KvControlSlider::sliderBegan(const Point& location) {
  setSelected(true);
  if (knob_) knob_->setColor(kKnobPressed);
  setValue(valueForLocation(location));
}

void KvControlSlider::sliderMoved(const Point& location) { setValue(valueForLocation(location)); }

void KvControlSlider::sliderEnded(const Point& location) {
  // Without a drag in progress the value is left alone and no event is sent.
  if (isSelected()) setValue(valueForLocation(location));
  if (knob_) knob_->setColor(kKnobReleased);
  setSelected(false);
}

bool KvControlSlider::ccTouchBegan(Touch* touch, TouchEvent*) {
  if (!isTouchInside(touch) || !isEnabled() || !hasVisibleParents()) return false;
  retain();
  sliderBegan(locationFromTouch(touch));
  release();
  return true;
}

void KvControlSlider::ccTouchMoved(Touch* touch, TouchEvent*) {
  // Moves count only between sliderBegan, which sets the selected state, and sliderEnded, which
  // clears it.
  if (!isSelected()) return;
  retain();
  sliderMoved(locationFromTouch(touch));
  release();
}

void KvControlSlider::ccTouchEnded(Touch*, TouchEvent*) {
  // sliderEnded still uses the knob and the selected state after setValue has dropped its own
  // reference, so the slider is held for the whole call.
  retain();
  // The knob's position stands in for the touch, so lifting the finger keeps the value already
  // shown; the event is still sent once more.
  sliderEnded(knob_ ? knob_->getPosition() : Point());
  release();
}

void KvControlSlider::ccTouchCancelled(Touch* touch, TouchEvent* event) { ccTouchEnded(touch, event); }

}  // namespace engine
