#pragma once

#include <functional>

#include "engine/scene/Layer.h"

namespace engine {

// A layer of tappable items (its children). It claims a touch that lands on one of its visible items,
// follows the item under the finger while the touch moves and activates that item when the touch
// ends on it; a cancelled touch activates nothing. Menus take touches before ordinary layers.
class Menu : public Layer {
 public:
  static constexpr int kMenuHandlerPriority = -128;

  static Menu* create();
  ~Menu() override;
  bool init() override;

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  // True between a claimed began and its end or cancel.
  bool isTracking() const { return tracking_; }
  // The item under the tracked touch, or null.
  Node* getSelectedItem() const { return selectedItem_; }

  using ItemHandler = std::function<void(Node* item)>;
  void setItemActivatedHandler(ItemHandler handler) { itemActivated_ = std::move(handler); }

  bool ccTouchBegan(Touch* touch, TouchEvent* event) override;
  void ccTouchMoved(Touch* touch, TouchEvent* event) override;
  void ccTouchEnded(Touch* touch, TouchEvent* event) override;
  void ccTouchCancelled(Touch* touch, TouchEvent* event) override;

 private:
  Node* itemForTouch(const Touch* touch) const;
  void select(Node* item);
  bool isShown() const;

  bool enabled_ = true;
  bool tracking_ = false;
  Node* selectedItem_ = nullptr;  // retained
  ItemHandler itemActivated_;
};

}  // namespace engine
