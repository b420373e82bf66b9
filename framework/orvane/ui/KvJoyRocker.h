// An on-screen joystick: a disc and a knob that follows the finger within a radius. While held it
// reports one of eight directions every frame (once the finger is past an inactive radius); the
// release, or a cancelled touch, reports the end. Fixed in place, or shown wherever the finger lands.
#pragma once

#include "engine/scene/Sprite.h"
#include "engine/script/ScriptHandler.h"
#include "framework/orvane/ui/KvJoyRockerDelegate.h"
#include "framework/orvane/ui/KvTouchLayer.h"

enum { kRockerDirection = 0, kRockerFinish = 1 };

// Directions of the knob from the centre, counter-clockwise from up; eDir_UnKnow when centred.
enum {
  eDir_Up = 0,
  eDir_LeftUp,
  eDir_Left,
  eDir_LeftDown,
  eDir_Down,
  eDir_RightDown,
  eDir_Right,
  eDir_RightUp,
  eDir_UnKnow
};

class KvJoyRocker : public KvTouchLayer {
 public:
  // Null (and a log line) without a knob or background.
  static KvJoyRocker* JoyRockerWithCenter(float radius, engine::Sprite* knob, engine::Sprite* background,
                                          bool followTouch);
  KvJoyRocker() = default;
  ~KvJoyRocker() override;
  bool initWithCenter(float radius, engine::Sprite* knob, engine::Sprite* background, bool followTouch);

  void setActive(bool flag) { active_ = flag; }
  bool isActive() const { return active_; }
  void hideRocker(bool flag);
  void setDelegate(KvJoyRockerDelegate* delegate) { delegate_ = delegate; }
  // Called as fn(event, joystick, direction), the joystick as light user data valid during the call;
  // used when there is no native delegate.
  void setDelegateHandler(engine::ScriptHandler handler) { handler_ = std::move(handler); }
  void removeDelegate() { delegate_ = nullptr; }
  void setInActiveRadius(float radius) { inactiveRadius_ = radius; }

  // The sector of (x, y), the knob's offset from the centre, by the tangents of 30 and 60 degrees.
  static int directionOf(float x, float y);
  int getDirection() const;
  float getVelocity() const;
  void updatePos(float dt);

  const engine::Point& getCentre() const { return centre_; }
  const engine::Point& getCurrent() const { return current_; }
  engine::Sprite* getKnob() const { return knob_; }
  engine::Sprite* getBackground() const { return background_; }
  bool isHeld() const { return held_; }

  bool ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchMoved(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchEnded(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) override;
  // Leaving the scene while held ends the touch like a release.
  void onExit() override;

 private:
  void report(int event, int direction);
  void releaseTouch();

  engine::Point centre_, current_, touchPoint_;
  float radius_ = 0, inactiveRadius_ = 0;
  engine::Sprite* knob_ = nullptr;  // children, retained
  engine::Sprite* background_ = nullptr;
  bool followTouch_ = false;
  bool active_ = false;
  bool held_ = false;
  KvJoyRockerDelegate* delegate_ = nullptr;
  engine::ScriptHandler handler_;
};
