/*
 * Turns a current and a maximum number, or a percentage, into a fill width and a "current/maximum"
 * caption. The number setters update the stored values and then call updateProgressBar and
 * updateNumberText, so picture and text change together. init and setBackground handle the
 * geometry: they size the control and place the fill and caption inside it. create hands over the
 * bar and the full size before init, which needs both.
 */
#include "framework/orvane/ui/KvProgressBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"
#include "framework/orvane/ui/VisibleRect.h"

KvProgressBar* KvProgressBar::create(engine::Scale9Sprite* bar, const engine::Size& size) {
  if (!bar) {
    engine::log("KvProgressBar: no bar picture");
    return nullptr;
  }
  return engine::createInitializedWith<KvProgressBar>([&](KvProgressBar* progress) {
    progress->bar_ = bar;
    // This reference is separate from the one the parent takes when the bar becomes a child; the
    // destructor gives it back.
    bar->retain();
    progress->fullSize_ = size;
    return progress->init();
  });
}

KvProgressBar::~KvProgressBar() {
  if (bar_) bar_->release();
}

bool KvProgressBar::init() {
  if (!bar_ || !KvBaseControl::init()) return false;
  setContentSize(fullSize_);
  // With the anchor on the left edge, squeezing or stretching the fill moves its right end alone.
  bar_->setAnchorPoint(engine::Point(0, 0.5f));
  placeLeftAligned(bar_, fullSize_.width);
  // Order 1 keeps the fill and caption above a background, which is added later without an order.
  // The checks here and on the caption let init run again without adding either twice.
  if (!bar_->getParent()) addChild(bar_, 1);
  if (!caption_) {
    caption_ = engine::LabelTTF::create("", "", fullSize_.height > 0 ? fullSize_.height : 1);
    if (caption_) addChild(caption_, 1);
  }
  if (caption_) VisibleRect::relativePosition(caption_, this, LAYOUT_CENTER);
  return true;
}

void KvProgressBar::placeLeftAligned(engine::Node* node, float width) {
  const engine::Size content = getContentSize();
  // Centres a strip of the given width and returns its left edge as x: a 100 wide fill in a 120
  // wide control starts at 10.
  node->setPosition((content.width - width) * 0.5f, content.height * 0.5f);
}

void KvProgressBar::setBackground(engine::Scale9Sprite* sprite) {
  if (background_) {
    removeChild(background_, true);
    background_ = nullptr;
  }
  if (!sprite) return;
  background_ = sprite;
  const engine::Size b = sprite->getContentSize(), f = fullSize_;
  // The control grows to cover both pictures. This has to precede the placing below, since
  // placeLeftAligned and the caption's centring work from the content size.
  setContentSize(engine::Size(std::max(b.width, f.width), std::max(b.height, f.height)));
  sprite->setAnchorPoint(engine::Point(0, 0.5f));
  if (sprite->getParent()) sprite->removeFromParentAndCleanup(false);
  addChild(sprite);
  placeLeftAligned(sprite, sprite->getContentSize().width);
  placeLeftAligned(bar_, fullSize_.width);
  if (caption_) VisibleRect::relativePosition(caption_, this, LAYOUT_CENTER);
}

void KvProgressBar::setNumberVisible(bool flag) {
  if (caption_) caption_->setVisible(flag);
}

void KvProgressBar::setTextParam(const char* fontName, int fontSize, const engine::Color3B& color,
                                 const engine::Color3B&, int reposition) {
  if (!caption_) return;
  if (fontName) caption_->setFontName(fontName);
  if (fontSize > 0) caption_->setFontSize(static_cast<float>(fontSize));
  caption_->setColor(color);
  if (reposition >= 0) VisibleRect::relativePosition(caption_, this, LAYOUT_CENTER);
}

void KvProgressBar::updateProgressBar(int percent) {
  percent = std::clamp(percent, 0, 100);
  const float target = std::max(1.f, std::trunc(percent * fullSize_.width / 100.f));
  const engine::Size unscaled = bar_->getOriginalSize();
  // With a full width of 200 and a picture 40 wide, 10 percent gives a target of 20 and a scale of
  // 0.5, while 50 percent gives 100 and a preferred width of 100 at scale 1. Each branch also
  // resets what the other one set, so the two never combine.
  if (unscaled.width >= target) {
    bar_->setPreferredSize(unscaled);
    bar_->setScaleX(target / unscaled.width);
  } else {
    bar_->setScaleX(1.f);
    bar_->setPreferredSize(engine::Size(target, fullSize_.height));
  }
}

void KvProgressBar::updateNumberText() {
  if (!caption_) return;
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", current_, maximum_);
  caption_->setString(text);
  VisibleRect::relativePosition(caption_, this, LAYOUT_CENTER);
}

void KvProgressBar::setPercentage(int p) {
  p = std::clamp(p, 0, 100);
  // The division drops the remainder, while the fill uses p itself: 50 percent of 7 stores 3, and
  // getPercentage then reports 42.
  current_ = p * maximum_ / 100;
  updateProgressBar(p);
  updateNumberText();
}

void KvProgressBar::setMaxNumber(int n) {
  int percent = 0;
  if (n <= 0) {
    maximum_ = 0;
  } else {
    maximum_ = n;
    // current_ is not held to the new maximum here. A current of 50 with a maximum of 20 gives 250
    // percent, which updateProgressBar holds to 100.
    percent = static_cast<int>(std::trunc(static_cast<double>(current_) / n * 100));
  }
  updateProgressBar(percent);
  updateNumberText();
}

void KvProgressBar::setCurrentNumber(int n) {
  // Set the maximum first: 500 given while the maximum is 100 is stored as 100. The inner max
  // keeps the upper bound from falling below the lower one, which std::clamp requires.
  current_ = std::clamp(n, 0, std::max(maximum_, 0));
  const int percent = maximum_ == 0 ? 0 : static_cast<int>(std::trunc(static_cast<double>(current_) / maximum_ * 100));
  updateProgressBar(percent);
  updateNumberText();
}

int KvProgressBar::getPercentage() const { return maximum_ == 0 ? 0 : current_ * 100 / maximum_; }
