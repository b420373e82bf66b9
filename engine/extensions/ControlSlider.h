// A horizontal slider: a background, a progress picture shown from the left up to the thumb, and a
// thumb the finger drags. The value runs from the minimum at the left end to the maximum at the
// right; a drag only reaches the allowed range inside them. A changed value sends
// kControlEventValueChanged (only when it changes, so a handler that sets the value again ends).
// Sized by its background (an empty one keeps the size given); the thumb may be touched where it hangs past the ends.
#pragma once

#include <string>

#include "engine/extensions/Control.h"

namespace engine {

class Sprite;

class ControlSlider : public Control {
 public:
  // Null (and a log line) when a picture is missing.
  static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                               const std::string& thumbFile);
  static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);

  ControlSlider() = default;
  ~ControlSlider() override;
  bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);

  float getValue() const { return value_; }
  // Clamped to the minimum and maximum; not a number is the minimum.
  void setValue(float value);
  float getMinimumValue() const { return minimumValue_; }
  // Moves the maximum above it when needed; the allowed minimum becomes it.
  void setMinimumValue(float value);
  float getMaximumValue() const { return maximumValue_; }
  // Moves the minimum below it when needed; the allowed maximum becomes it.
  void setMaximumValue(float value);
  float getMinimumAllowedValue() const { return minimumAllowedValue_; }
  void setMinimumAllowedValue(float value);
  float getMaximumAllowedValue() const { return maximumAllowedValue_; }
  void setMaximumAllowedValue(float value);

  void setEnabled(bool enabled) override;
  bool isTouchInside(Touch* touch) const override;
  // The touch in the slider's space, held to its length.
  Point locationFromTouch(Touch* touch) const;
  // The value a finger at the location asks for, within the allowed range.
  float valueForLocation(const Point& location) const;
  void needsLayout() override;

  Sprite* getThumbSprite() const { return thumbSprite_; }
  Sprite* getProgressSprite() const { return progressSprite_; }
  Sprite* getBackgroundSprite() const { return backgroundSprite_; }
  // Each replaces the part (a child) and lays the slider out again; null removes it.
  void setThumbSprite(Sprite* sprite);
  void setProgressSprite(Sprite* sprite);
  void setBackgroundSprite(Sprite* sprite);

  bool ccTouchBegan(Touch* touch, TouchEvent* event) override;
  void ccTouchMoved(Touch* touch, TouchEvent* event) override;
  void ccTouchEnded(Touch* touch, TouchEvent* event) override;
  void ccTouchCancelled(Touch* touch, TouchEvent* event) override;

 private:
  void replacePart(Sprite*& part, Sprite* sprite, int zOrder);
  void sliderBegan(const Point& location);
  void sliderMoved(const Point& location);
  void sliderEnded();

  Sprite* backgroundSprite_ = nullptr;  // children, retained
  Sprite* progressSprite_ = nullptr;
  Sprite* thumbSprite_ = nullptr;
  Rect progressRect_;  // the whole progress picture, cut to the value when laid out
  float value_ = 0.f;
  float minimumValue_ = 0.f;
  float maximumValue_ = 1.f;
  float minimumAllowedValue_ = 0.f;
  float maximumAllowedValue_ = 1.f;
  bool tracking_ = false;
};

}  // namespace engine
