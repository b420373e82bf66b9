// Runs the actions of every node: each frame (the Director schedules it at system priority) it steps
// each target's actions in the order they were added and removes the finished ones. Targets and
// actions are retained while running. Engine thread only.
#pragma once

#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

class Action;
class Node;

class ActionManager : public Object {
 public:
  ActionManager();
  ~ActionManager() override;

  // Starts the action on the target. paused applies when the target has no running actions yet.
  // An action already running (on any target) is refused.
  void addAction(Action* action, Node* target, bool paused);
  void removeAllActions();
  void removeAllActionsFromTarget(const Node* target);
  void removeAction(Action* action);
  // Removes the first action with that tag.
  void removeActionByTag(int tag, const Node* target);
  Action* getActionByTag(int tag, const Node* target) const;
  unsigned int numberOfRunningActionsInTarget(const Node* target) const;

  void pauseTarget(const Node* target);
  void resumeTarget(const Node* target);

  // Actions added during a frame first step in the next one.
  void update(float dt) override;

 private:
  struct Slot {
    Action* action;
    unsigned long birth;
  };
  struct Element {
    Node* target;
    bool paused;
    std::vector<Slot> slots;
  };
  using ElementList = std::list<Element>;

  Element* findElement(const Node* target) const;
  bool isRunning(const Action* action) const;
  void removeSlot(Element* element, size_t index);
  void dropElementIfEmpty(Element* element);
  void sweep();

  bool locked_ = false;
  bool dirty_ = false;
  unsigned long frame_ = 0;
  ElementList elements_;
  std::unordered_map<const Node*, ElementList::iterator> index_;
};

}  // namespace engine
