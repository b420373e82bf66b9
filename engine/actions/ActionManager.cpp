/*
 * Keeps a list of action slots for each target, found through index_, and steps them once per
 * update(). While update() or a bulk removal walks the slots, locked_ is set and a removal only
 * blanks its slot and sets dirty_; sweep() later erases blank slots and the elements left without
 * any. An element holds one reference to its target, and each filled slot holds one to its action.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>
#include <iterator>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
  // Unlocked so that removeAllActions() ends with a sweep, which releases the targets.
  locked_ = false;
  removeAllActions();
}

ActionManager::Element* ActionManager::findElement(const Node* target) const {
  auto it = index_.find(target);
  return it == index_.end() ? nullptr : &*it->second;
}

bool ActionManager::isRunning(const Action* action) const {
  // The original target is used because stop() clears only target_. An action that was never
  // started has null here and matches no element, since addAction() refuses null targets.
  const Element* element = findElement(action->getOriginalTarget());
  if (!element) return false;
  return std::any_of(element->slots.begin(), element->slots.end(), [action](const Slot& s) { return s.action == action; });
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!KV_CHECK(action) || !KV_CHECK(target)) return;
  if (!KV_CHECK(!isRunning(action))) return;
  Element* element = findElement(target);
  if (!element) {
    elements_.push_back(Element{target, paused, {}});
    index_[target] = std::prev(elements_.end());
    element = &elements_.back();
    // One reference per element, however many actions it gets; dropElementIfEmpty() or sweep()
    // gives it back.
    target->retain();
  }
  action->retain();
  // Listed before it starts, so the manager already knows the action while startWithTarget() runs.
  element->slots.push_back(Slot{action, frame_});
  action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
  const bool wasLocked = locked_;
  // Locking makes removeSlot() blank slots instead of erasing them, so no index is skipped. The
  // former state is put back afterwards, because this may be called from within update().
  locked_ = true;
  for (Element& e : elements_) {
    for (size_t i = 0; i < e.slots.size(); ++i) {
      if (e.slots[i].action) removeSlot(&e, i);
    }
  }
  dirty_ = true;
  locked_ = wasLocked;
  if (!locked_) sweep();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
  Element* element = findElement(target);
  if (!element) return;
  const bool wasLocked = locked_;
  locked_ = true;
  for (size_t i = 0; i < element->slots.size(); ++i) {
    if (element->slots[i].action) removeSlot(element, i);
  }
  locked_ = wasLocked;
  // Within update() this only sets dirty_; otherwise the element goes now, along with its
  // reference to the target.
  dropElementIfEmpty(element);
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  Element* element = findElement(action->getOriginalTarget());
  if (!element) return;
  for (size_t i = 0; i < element->slots.size(); ++i) {
    if (element->slots[i].action == action) {
      removeSlot(element, i);
      // May destroy the element, so the loop must not go on after it.
      dropElementIfEmpty(element);
      return;
    }
  }
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
  Element* element = findElement(target);
  if (!element) return;
  for (size_t i = 0; i < element->slots.size(); ++i) {
    Action* a = element->slots[i].action;
    if (a && a->getTag() == tag) {
      removeSlot(element, i);
      dropElementIfEmpty(element);
      return;
    }
  }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  const Element* element = findElement(target);
  if (!element) return nullptr;
  for (const Slot& s : element->slots) {
    if (s.action && s.action->getTag() == tag) return s.action;
  }
  return nullptr;
}

unsigned int ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
  const Element* element = findElement(target);
  if (!element) return 0;
  return static_cast<unsigned int>(
      std::count_if(element->slots.begin(), element->slots.end(), [](const Slot& s) { return s.action != nullptr; }));
}

void ActionManager::pauseTarget(const Node* target) {
  if (Element* element = findElement(target)) element->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
  if (Element* element = findElement(target)) element->paused = false;
}

void ActionManager::update(float dt) {
  if (!KV_CHECK(!locked_)) return;
  // Raised before the loop so that births can be told apart: an action added after frame 7 is
  // stepped in frame 8, while one added by a step during frame 8 matches frame_ and waits for
  // frame 9.
  ++frame_;
  locked_ = true;
  for (Element& e : elements_) {
    // Index loop: a step may run actions on this target and grow the list.
    for (size_t i = 0; i < e.slots.size() && !e.paused; ++i) {
      Action* action = e.slots[i].action;
      if (!action || e.slots[i].birth == frame_) continue;
      // A step may stop this very action (a callback cleaning up its node); keep it alive until done.
      action->retain();
      action->step(dt);
      if (e.slots[i].action == action && action->isDone()) {
        action->stop();
        // Checked again because stop() may itself have removed the action, and removeSlot() on a
        // blank slot would call release() through null.
        if (e.slots[i].action == action) removeSlot(&e, i);
      }
      action->release();
    }
    if (std::all_of(e.slots.begin(), e.slots.end(), [](const Slot& s) { return !s.action; })) dirty_ = true;
  }
  locked_ = false;
  if (dirty_) sweep();
}

void ActionManager::removeSlot(Element* element, size_t index) {
  // Read first, since the slot is blanked or erased before the release, which may destroy the
  // action.
  Action* action = element->slots[index].action;
  if (locked_) {
    element->slots[index].action = nullptr;
    dirty_ = true;
  } else {
    element->slots.erase(element->slots.begin() + static_cast<std::ptrdiff_t>(index));
  }
  action->release();
}

void ActionManager::dropElementIfEmpty(Element* element) {
  if (locked_) {
    dirty_ = true;
    return;
  }
  if (std::any_of(element->slots.begin(), element->slots.end(), [](const Slot& s) { return s.action != nullptr; })) {
    return;
  }
  // Copied out because the erase destroys the element; the node is released once both containers
  // have forgotten it.
  Node* target = element->target;
  auto it = index_.find(target);
  elements_.erase(it->second);
  index_.erase(it);
  target->release();
}

void ActionManager::sweep() {
  // Cleared first, so that removals set off by the releases below can set it again.
  dirty_ = false;
  std::vector<Node*> released;
  for (auto it = elements_.begin(); it != elements_.end();) {
    auto& slots = it->slots;
    slots.erase(std::remove_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.action; }), slots.end());
    if (slots.empty()) {
      released.push_back(it->target);
      // The index entry goes first, as its key is read from the element erased next.
      index_.erase(it->target);
      it = elements_.erase(it);
    } else {
      ++it;
    }
  }
  // Released last: a target's destructor may come back here.
  for (Node* target : released) target->release();
}

}  // namespace engine
