// A bar that fills from the left to a percentage of its full length, over an optional background,
// with a "current/maximum" caption in the middle. The fill is a scale-nine picture: a short fill is
// its own picture squeezed, a long one is the picture stretched, so the caps are never squeezed flat.
#pragma once

#include "engine/extensions/Scale9Sprite.h"
#include "engine/scene/LabelTTF.h"
#include "framework/orvane/ui/KvBaseControl.h"

class KvProgressBar : public KvBaseControl {
 public:
  // size: the fill's length at 100 percent and its height (also the caption's font size). Null (and
  // a log line) without a bar.
  static KvProgressBar* create(engine::Scale9Sprite* bar, const engine::Size& size);
  KvProgressBar() = default;
  ~KvProgressBar() override;
  bool init() override;

  // Replaces the background; null only removes it.
  void setBackground(engine::Scale9Sprite* sprite);
  void setNumberVisible(bool flag);
  // fontName null keeps the font, fontSize 0 or less keeps the size; reposition below 0 leaves the
  // caption where it is. outlineColor is not drawn.
  void setTextParam(const char* fontName, int fontSize, const engine::Color3B& color,
                    const engine::Color3B& outlineColor, int reposition);
  void setMaxNumber(int n);
  int getMaxNumber() const { return maximum_; }
  void setCurrentNumber(int n);
  int getCurrentNumber() const { return current_; }
  // Held to 0..100.
  void setPercentage(int p);
  int getPercentage() const;

  // The fill at percent (held to 0..100), never narrower than one point.
  void updateProgressBar(int percent);
  void updateNumberText();

  engine::Scale9Sprite* getBar() const { return bar_; }
  engine::LabelTTF* getCaption() const { return caption_; }

 private:
  // The fill starts where its full length would start, whatever its picture's width.
  void placeLeftAligned(engine::Node* node, float width);

  engine::Scale9Sprite* bar_ = nullptr;  // a child once initialised; retained from create on
  engine::Scale9Sprite* background_ = nullptr;  // a child
  engine::LabelTTF* caption_ = nullptr;  // a child
  int maximum_ = 100;
  int current_ = 50;
  engine::Size fullSize_;
};
