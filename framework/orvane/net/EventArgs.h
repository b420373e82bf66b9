// Events and slots: named synchronous events that objects own (EventSet) and others subscribe
// functors to. Everything runs on the calling thread; no locking, no queueing.
#pragma once

class EventArgs {
 public:
  virtual ~EventArgs() {}
  // Cleared by the firing code; a subscriber that handles the event changes it, through the const
  // reference every subscriber receives.
  mutable int handled = 0;
};
