// Single-touch dispatch: targeted delegates ordered by priority (lower first; equal priorities, the
// most recently added first). A delegate claims a touch by answering true at began and then receives
// its moved, ended and cancelled events; a swallowing delegate keeps the touches it claims from the
// delegates after it. Touches enter through handleTouch (tests, hosts). Engine thread only.
#pragma once

#include <list>
#include <map>
#include <vector>

#include "engine/base/Object.h"
#include "engine/director/Touch.h"

namespace engine {

// Receives one touch at a time; the began answer claims the touch.
class TouchDelegate {
 public:
  virtual ~TouchDelegate() = default;
  virtual bool ccTouchBegan(Touch* touch, TouchEvent* event);
  virtual void ccTouchMoved(Touch* touch, TouchEvent* event);
  virtual void ccTouchEnded(Touch* touch, TouchEvent* event);
  virtual void ccTouchCancelled(Touch* touch, TouchEvent* event);
};

class TouchDispatcher : public Object {
 public:
  TouchDispatcher() = default;
  ~TouchDispatcher() override;

  // A delegate that is also an engine object is retained while registered. Registering a delegate
  // twice is a failed check. Both take effect after a dispatch in progress; a delegate removed
  // during a dispatch receives nothing more from it.
  void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
  void removeDelegate(TouchDelegate* delegate);
  void removeAllDelegates();
  bool isRegistered(const TouchDelegate* delegate) const;

  // Injects one phase of touch id at (x, y) in design points. The result tells whether a delegate took
  // the touch (claimed it at began, or had claimed it); a began for an id that is already down, or
  // another phase for an id that is not, is refused: false and one log line.
  bool handleTouch(TouchPhase phase, int id, float x, float y);
  // Cancels every touch that is down, at its current place.
  void cancelAllTouches();
  unsigned int getTouchCount() const { return static_cast<unsigned int>(touches_.size()); }

 private:
  struct Handler {
    TouchDelegate* delegate;
    Object* object;  // the delegate as an engine object (retained), or null
    int priority;
    bool swallows;
    bool removed;
    std::vector<Touch*> claimed;
  };
  struct Pending {
    bool add;
    TouchDelegate* delegate;
    int priority;
    bool swallows;
  };

  void insertHandler(TouchDelegate* delegate, int priority, bool swallowsTouches);
  void eraseHandler(TouchDelegate* delegate);
  void applyPending();
  bool dispatch(TouchPhase phase, Touch* touch);

  std::list<Handler> handlers_;
  std::vector<Pending> pending_;
  int dispatching_ = 0;
  std::map<int, Touch*> touches_;
};

}  // namespace engine
