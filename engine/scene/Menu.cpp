/*
 * Follows one touch at a time, refusing others while tracking_ is set. Began, moved and ended each
 * hit-test afresh with itemForTouch() and store the outcome through select(), which owns the
 * reference to the item; sliding off every item therefore leaves nothing to activate.
 */
#include "engine/scene/Menu.h"

namespace engine {

Menu* Menu::create() { return createInitialized<Menu>(); }

Menu::~Menu() { select(nullptr); }

bool Menu::init() {
  if (!Layer::init()) return false;
  setTouchPriority(kMenuHandlerPriority);
  setTouchEnabled(true);
  return true;
}

bool Menu::isShown() const {
  for (const Node* n = this; n; n = n->getParent()) {
    if (!n->isVisible()) return false;
  }
  return true;
}

Node* Menu::itemForTouch(const Touch* touch) const {
  if (!children_) return nullptr;
  Point local = convertToNodeSpace(touch->getLocation());
  // Front-most first, as they are drawn.
  const std::vector<Object*>& items = children_->data();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    auto* item = static_cast<Node*>(*it);
    if (item->isVisible() && item->boundingBox().containsPoint(local)) return item;
  }
  return nullptr;
}

void Menu::select(Node* item) {
  // Retained before the old item is released, so selecting the same item again cannot destroy it.
  if (item) item->retain();
  if (selectedItem_) selectedItem_->release();
  selectedItem_ = item;
}

bool Menu::ccTouchBegan(Touch* touch, TouchEvent*) {
  if (tracking_ || !enabled_ || !isShown()) return false;
  // itemForTouch() walks children_ backwards, so the list must be in drawing order first.
  sortAllChildren();
  Node* item = itemForTouch(touch);
  if (!item) return false;
  select(item);
  tracking_ = true;
  return true;
}

void Menu::ccTouchMoved(Touch* touch, TouchEvent*) {
  if (tracking_) select(itemForTouch(touch));
}

void Menu::ccTouchEnded(Touch* touch, TouchEvent*) {
  if (!tracking_) return;
  select(itemForTouch(touch));
  tracking_ = false;
  Node* item = selectedItem_;
  if (!item) return;
  // Held through the handler, which may remove the item or the menu.
  item->retain();
  select(nullptr);
  if (itemActivated_) {
    // A copy, as the handler may install another one. The menu may be gone after the call, so
    // nothing below it touches a member.
    ItemHandler handler = itemActivated_;
    handler(item);
  }
  item->release();
}

void Menu::ccTouchCancelled(Touch*, TouchEvent*) {
  tracking_ = false;
  select(nullptr);
}

}  // namespace engine
