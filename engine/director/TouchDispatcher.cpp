/*
 * Keeps one Touch for each finger that is down and offers it to the registered delegates.
 * handleTouch finds or creates the Touch, moves it and passes it to dispatch, which walks the
 * ordered handlers: began collects claims, and the later phases go only to handlers holding one.
 * Callbacks may register, remove or inject touches, so changes made during a dispatch are queued
 * and applied when the outermost dispatch ends. The map owns a reference to each Touch until it
 * ends or is cancelled, while claims are plain pointers.
 */
#include "engine/director/TouchDispatcher.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

namespace {
const char* phaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  return "?";
}
}  // namespace

bool TouchDelegate::ccTouchBegan(Touch*, TouchEvent*) { return false; }
void TouchDelegate::ccTouchMoved(Touch*, TouchEvent*) {}
void TouchDelegate::ccTouchEnded(Touch*, TouchEvent*) {}
void TouchDelegate::ccTouchCancelled(Touch*, TouchEvent*) {}

TouchDispatcher::~TouchDispatcher() {
  for (Handler& h : handlers_) {
    if (h.object) h.object->release();
  }
  // Touches still down are released without a cancelled event.
  for (auto& t : touches_) t.second->release();
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches) {
  if (!KV_CHECK(delegate)) return;
  if (dispatching_) {
    pending_.push_back(Pending{true, delegate, priority, swallowsTouches});
    return;
  }
  insertHandler(delegate, priority, swallowsTouches);
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
  if (!delegate) return;
  if (dispatching_) {
    // The mark silences the handler for the rest of the dispatch; erasing it now would pull the
    // list node from under the loop in dispatch.
    for (Handler& h : handlers_) {
      if (h.delegate == delegate) h.removed = true;
    }
    pending_.push_back(Pending{false, delegate, 0, false});
    return;
  }
  eraseHandler(delegate);
}

void TouchDispatcher::removeAllDelegates() {
  // Copied because removeDelegate may erase from handlers_ at once.
  std::vector<TouchDelegate*> all;
  for (const Handler& h : handlers_) all.push_back(h.delegate);
  for (TouchDelegate* d : all) removeDelegate(d);
}

bool TouchDispatcher::isRegistered(const TouchDelegate* delegate) const {
  // During a dispatch a removed delegate already counts as gone, while one just added counts only
  // once the queue is applied.
  return std::any_of(handlers_.begin(), handlers_.end(),
                     [delegate](const Handler& h) { return h.delegate == delegate && !h.removed; });
}

void TouchDispatcher::insertHandler(TouchDelegate* delegate, int priority, bool swallowsTouches) {
  if (!KV_CHECK(!isRegistered(delegate))) return;
  // Before the first handler of the same or a higher priority value: among equal priorities the
  // newest comes first.
  auto at = std::find_if(handlers_.begin(), handlers_.end(), [priority](const Handler& h) { return h.priority >= priority; });
  // A delegate that is no Object is held by bare pointer, so it must be removed before it is
  // destroyed.
  Object* object = dynamic_cast<Object*>(delegate);
  if (object) object->retain();
  handlers_.insert(at, Handler{delegate, object, priority, swallowsTouches, false, {}});
}

void TouchDispatcher::eraseHandler(TouchDelegate* delegate) {
  for (auto it = handlers_.begin(); it != handlers_.end();) {
    if (it->delegate != delegate) {
      ++it;
      continue;
    }
    Object* object = it->object;
    it = handlers_.erase(it);
    // Last, since releasing may destroy the delegate and whatever it owns.
    if (object) object->release();
  }
}

void TouchDispatcher::applyPending() {
  while (!pending_.empty()) {
    std::vector<Pending> pending;
    // The batch is swapped out so that changes set off by a release never alter the vector being
    // walked. Order matters: removing and then adding a delegate in one dispatch registers it
    // afresh, without its old claims.
    pending.swap(pending_);
    for (const Pending& p : pending) {
      if (p.add) {
        insertHandler(p.delegate, p.priority, p.swallows);
      } else {
        eraseHandler(p.delegate);
      }
    }
  }
}

bool TouchDispatcher::dispatch(TouchPhase phase, Touch* touch) {
  // Lives on the stack, so delegates must not keep the event after their callback.
  TouchEvent event(phase);
  bool taken = false;
  ++dispatching_;
  for (Handler& h : handlers_) {
    if (h.removed) continue;
    if (phase == TouchPhase::Began) {
      if (!h.delegate->ccTouchBegan(touch, &event)) continue;
      taken = true;
      h.claimed.push_back(touch);
    } else {
      auto claim = std::find(h.claimed.begin(), h.claimed.end(), touch);
      if (claim == h.claimed.end()) continue;
      taken = true;
      if (phase == TouchPhase::Moved) {
        h.delegate->ccTouchMoved(touch, &event);
      } else {
        // The claim goes before the callback, which may cancel touches itself: that edits this
        // vector and would otherwise reach the same handler a second time.
        h.claimed.erase(claim);
        if (phase == TouchPhase::Ended) {
          h.delegate->ccTouchEnded(touch, &event);
        } else {
          h.delegate->ccTouchCancelled(touch, &event);
        }
      }
    }
    if (h.swallows) break;
  }
  // A dispatch nested in a callback brings the depth from 2 to 1 and leaves the queue to the outer
  // loop, which still stands on a handler.
  if (--dispatching_ == 0) applyPending();
  return taken;
}

bool TouchDispatcher::handleTouch(TouchPhase phase, int id, float x, float y) {
  auto it = touches_.find(id);
  Touch* touch = nullptr;
  if (phase == TouchPhase::Began) {
    if (it != touches_.end()) {
      log("TouchDispatcher: touch %d began while it is already down", id);
      return false;
    }
    touch = new Touch(id);
    touches_[id] = touch;
  } else {
    if (it == touches_.end()) {
      log("TouchDispatcher: touch %d %s but it is not down", id, phaseName(phase));
      return false;
    }
    touch = it->second;
  }
  // Held through the dispatch: a callback may cancel every touch.
  touch->retain();
  touch->setLocation(Point(x, y));
  bool taken = dispatch(phase, touch);
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    auto down = touches_.find(id);
    // A callback may already have cancelled this touch and even begun another under the same id;
    // comparing pointers avoids a second release or dropping the new one.
    if (down != touches_.end() && down->second == touch) {
      touches_.erase(down);
      touch->release();
    }
    // Handlers that the dispatch skipped may still hold this pointer, and a later Touch could be
    // allocated at the same address.
    for (Handler& h : handlers_) h.claimed.erase(std::remove(h.claimed.begin(), h.claimed.end(), touch), h.claimed.end());
  }
  touch->release();
  return taken;
}

void TouchDispatcher::cancelAllTouches() {
  // Ids are copied and looked up again because each cancel erases from the map and its callbacks
  // may cancel others.
  std::vector<int> ids;
  for (const auto& t : touches_) ids.push_back(t.first);
  for (int id : ids) {
    auto it = touches_.find(id);
    if (it == touches_.end()) continue;
    Point at = it->second->getLocation();
    handleTouch(TouchPhase::Cancelled, id, at.x, at.y);
  }
}

}  // namespace engine
