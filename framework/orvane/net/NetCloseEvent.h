#pragma once

#include "framework/orvane/net/EventArgs.h"

class Network;

// "NetCloseEvent": the connection failed or was lost; code is libcurl's error number or the
// service's own negative code.
class NetCloseEvent : public EventArgs {
 public:
  NetCloseEvent(Network* network, int code) : network(network), code(code) {}
  Network* network;
  int code;
};
