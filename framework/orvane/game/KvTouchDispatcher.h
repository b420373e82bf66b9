// Registration entry points kept for callers of the touch delegates; layers register with the
// engine's dispatcher themselves, so these do nothing.
#pragma once

class KvTouchDelegate;

class KvTouchDispatcher {
 public:
  static void addTouchEvent(KvTouchDelegate* delegate, int priority, bool swallows);
  static void removeTouchEvent(KvTouchDelegate* delegate);
};
