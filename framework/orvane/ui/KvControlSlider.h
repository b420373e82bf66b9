// A slider whose filled part is a progress bar: a background, the bar over it and a knob the finger
// drags along the bar's length. A changed value sends the engine control's value-changed event.
#pragma once

#include <string>

#include "engine/extensions/Control.h"
#include "engine/extensions/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "framework/orvane/ui/KvProgressBar.h"

namespace engine {

class KvControlSlider : public Control {
 public:
  // barSize: the length the knob travels (and the bar's full size). Null (and a log line) when a
  // picture is missing.
  static KvControlSlider* create(Scale9Sprite* background, Scale9Sprite* progress, Sprite* knob, const Size& barSize);
  static KvControlSlider* create(const char* backgroundFile, const char* progressFile, const char* knobFile,
                                 const Size& barSize);
  KvControlSlider() = default;
  ~KvControlSlider() override;
  bool initWithSprites(Scale9Sprite* background, Scale9Sprite* progress, Sprite* knob, const Size& barSize);

  float getValue() const { return value_; }
  // Held to the minimum and maximum. Sends value-changed, except when called from inside a
  // value-changed handler (the value and layout change, no nested event), so handlers end.
  void setValue(float value);
  float getMinimumValue() const { return minimum_; }
  void setMinimumValue(float value);
  float getMaximumValue() const { return maximum_; }
  void setMaximumValue(float value);
  float getMinimumAllowedValue() const { return minimumAllowed_; }
  void setMinimumAllowedValue(float value) { minimumAllowed_ = value; }
  float getMaximumAllowedValue() const { return maximumAllowed_; }
  void setMaximumAllowedValue(float value) { maximumAllowed_ = value; }
  void setEnabled(bool enabled) override;
  bool isTouchInside(Touch* touch) const override;
  // The touch in the slider's space, X held to the background's width.
  Point locationFromTouch(Touch* touch) const;
  float valueForLocation(const Point& location) const;
  void needsLayout() override;

  Sprite* getThumbSprite() const { return knob_; }
  void setThumbSprite(Sprite* sprite);
  Scale9Sprite* getProgressSprite() const { return progress_; }
  void setProgressSprite(Scale9Sprite* sprite);
  Scale9Sprite* getBackgroundSprite() const { return background_; }
  void setBackgroundSprite(Scale9Sprite* sprite);
  Scale9Sprite* getShadeSprite() const { return shade_; }
  void setShadeSprite(Scale9Sprite* sprite) { setShade(sprite); }
  KvProgressBar* getProgressBar() const { return progressBar_; }
  void setProgressBar(KvProgressBar* bar);
  // A picture over the bar (z 5), placed against its top and centred across it.
  void setShade(Scale9Sprite* sprite);
  void setSizeBar(const Size& size) { barSize_ = size; }
  const Size& getSizeBar() const { return barSize_; }

  bool ccTouchBegan(Touch* touch, TouchEvent* event) override;
  void ccTouchMoved(Touch* touch, TouchEvent* event) override;
  void ccTouchEnded(Touch* touch, TouchEvent* event) override;
  void ccTouchCancelled(Touch* touch, TouchEvent* event) override;

  void sliderBegan(const Point& location);
  void sliderMoved(const Point& location);
  void sliderEnded(const Point& location);

 private:
  template <typename T>
  void replace(T*& part, T* sprite, int zOrder);

  float value_ = 0, minimum_ = 0, maximum_ = 1, minimumAllowed_ = 0, maximumAllowed_ = 1;
  Size barSize_;
  Sprite* knob_ = nullptr;  // every part a child and retained
  Scale9Sprite* background_ = nullptr;
  Scale9Sprite* progress_ = nullptr;
  KvProgressBar* progressBar_ = nullptr;
  Scale9Sprite* shade_ = nullptr;
  bool sending_ = false;
};

}  // namespace engine
