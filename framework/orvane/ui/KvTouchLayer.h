// A touch surface that tells a single tap, a double tap and a long press apart (on the time axis's
// timers) and reports them through the touch protocol, which it implements itself by sending the
// control events TouchEnd, DoubleClick and LongClick. It can hand the touch to another touch
// delegate once the finger has moved past a threshold (a list scrolling under a button).
#pragma once

#include "engine/director/TouchDispatcher.h"
#include "framework/orvane/game/KvTouchProtocol.h"
#include "framework/orvane/ui/KvBaseControl.h"

class KvTouchLayer : public KvBaseControl, public KvTouchProtocol {
 public:
  // A tap's window: a second tap within it is a double tap, a finger held past it a long press.
  static constexpr int kTapMs = 450;

  static KvTouchLayer* create();
  KvTouchLayer() = default;
  ~KvTouchLayer() override;
  bool init() override;
  void onExit() override;
  void cleanup() override;

  // Stored for scripts; the layer's own handling always swallows what it takes.
  void setSwallow(bool flag) { swallow_ = flag; }
  bool isSwallow() const { return swallow_; }
  // While visible, take touches anywhere (counting no taps there).
  void catchScreen(bool flag) { catchScreen_ = flag; }
  // Off: every release is a single tap at once; no double taps or long presses.
  void setExpandAction(bool flag) { expandAction_ = flag; }
  // Forwards every touch to delegate, and the moves once past threshold points on either axis (a
  // passed touch makes no tap). The delegate is held while set when it is an engine object; null
  // forgets it.
  void passHandle(engine::TouchDelegate* delegate, int threshold);
  // Who hears the taps (the layer itself unless changed).
  void setTouchProtocol(KvTouchProtocol* protocol) { protocol_ = protocol ? protocol : this; }

  bool ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchMoved(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchEnded(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) override;

  void singleTouch(const engine::Point& point) override;
  void doubleTouch(const engine::Point& point) override;
  void longTouch(const engine::Point& point) override;

  void countTouch();
  void touchFinish();
  void timingTouch(float dt);

  int getTapCount() const { return tapCount_; }
  bool isPassing() const { return passing_; }

 private:
  void finishTouch(engine::Touch* touch, engine::TouchEvent* event, bool cancelled);
  template <typename Call>
  void forward(Call call);
  void setLastTouch(engine::Touch* touch);
  void forgetPassDelegate();
  void report(int event);

  bool catchScreen_ = false;
  bool swallow_ = true;
  KvTouchProtocol* protocol_ = this;
  engine::TouchDelegate* passDelegate_ = nullptr;
  engine::Object* passDelegateObject_ = nullptr;  // the same, retained, when it is an engine object
  int passThreshold_ = 10;
  bool passing_ = false;
  engine::Point touchPoint_;
  engine::Touch* lastTouch_ = nullptr;  // retained
  short tapCount_ = 0;
  bool released_ = true;
  bool expandAction_ = true;
};
