// A layer that takes one touch at a time and hands the engine's touch callbacks to its touch
// delegate's virtual by… operations; the base of the game scenes.
#pragma once

#include "engine/scene/Layer.h"
#include "framework/orvane/game/KvTouchDelegate.h"

class RTLayer : public engine::Layer, public KvTouchDelegate {
 public:
  static RTLayer* create();
  RTLayer();
  // Touches on at priority -1 (before ordinary layers, after menus).
  bool init() override;

  bool ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchMoved(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchEnded(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) override;
};
