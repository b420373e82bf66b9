#pragma once

#include "framework/orvane/net/ActionEventBase.h"

// The connection result handed to a TCP connection listener.
class MFNetConnectEvent : public ActionEventBase {
 public:
  explicit MFNetConnectEvent(int code = 0) : connected(code == 0), code(code) {}
  bool connected;
  int code;
};
