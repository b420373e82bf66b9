#pragma once

#include "framework/orvane/net/ActionEventBase.h"

// A failed or lost connection handed to a TCP connection listener.
class MFNetCloseEvent : public ActionEventBase {
 public:
  explicit MFNetCloseEvent(int code = 0) : code(code) {}
  int code;
};
