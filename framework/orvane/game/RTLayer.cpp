/*
 * Forwards each engine touch callback to the matching virtual operation, so scenes override those
 * instead. A plain layer refuses touches at began.
 */
#include "framework/orvane/game/RTLayer.h"

namespace {
const int kRTLayerTouchPriority = -1;
}

RTLayer* RTLayer::create() { return engine::createInitialized<RTLayer>(); }

// Layer is the first base and already constructed here, so converting this to a node pointer is
// valid.
RTLayer::RTLayer() : KvTouchDelegate(this) {}

bool RTLayer::init() {
  if (!Layer::init()) return false;
  setTouchPriority(kRTLayerTouchPriority);
  setTouchEnabled(true);
  return true;
}

bool RTLayer::ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) { return byTouchBegan(touch, event); }

void RTLayer::ccTouchMoved(engine::Touch* touch, engine::TouchEvent* event) { byTouchMoved(touch, event); }

void RTLayer::ccTouchEnded(engine::Touch* touch, engine::TouchEvent* event) { byTouchEnded(touch, event); }

void RTLayer::ccTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) { byTouchCancelled(touch, event); }
