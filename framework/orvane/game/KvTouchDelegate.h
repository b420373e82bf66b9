// The base a layer derives from to receive the engine's single-touch callbacks under its own names,
// and to hand a new touch down its node tree to the front-most descendant that takes it.
#pragma once

#include "engine/base/Array.h"
#include "engine/director/Touch.h"
#include "engine/scene/Node.h"

class KvTouchDelegate {
 public:
  // The owner is the layer this delegate belongs to (not retained).
  explicit KvTouchDelegate(engine::Node* owner);
  virtual ~KvTouchDelegate();
  KvTouchDelegate(const KvTouchDelegate&) = delete;
  KvTouchDelegate& operator=(const KvTouchDelegate&) = delete;

  // The base never claims a touch.
  virtual bool byTouchBegan(engine::Touch* touch, engine::TouchEvent* event);
  virtual void byTouchMoved(engine::Touch* touch, engine::TouchEvent* event);
  virtual void byTouchEnded(engine::Touch* touch, engine::TouchEvent* event);
  // Cancels the touch at every claimed menu and node, and forgets them.
  virtual void byTouchCancelled(engine::Touch* touch, engine::TouchEvent* event);

  // Offers a new touch to node's visible descendants, front-most first; the first touch delegate that
  // takes it at began is remembered (menus apart from other nodes). Claims of an earlier touch are
  // forgotten first. True when something claimed it.
  bool passMessage(engine::Node* node, engine::Touch* touch, engine::TouchEvent* event);

  engine::Node* getOwner() const { return m_owner; }
  // Subclasses forward the moved and ended callbacks of a passed touch to these themselves.
  engine::Array* getClaimedNodes() const { return m_claimedNodes; }
  engine::Array* getClaimedMenus() const { return m_claimedMenus; }

 private:
  bool offer(engine::Node* node, engine::Touch* touch, engine::TouchEvent* event);

  engine::Node* m_owner;
  engine::Array* m_claimedNodes;
  engine::Array* m_claimedMenus;
};
