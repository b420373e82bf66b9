/*
 * Pairs a connection's result code with the Network that fires the event.
 */
#pragma once

#include "framework/orvane/net/EventArgs.h"

class Network;

// "NetConnectEvent": the connection is established.
class NetConnectEvent : public EventArgs {
 public:
  NetConnectEvent(Network* network, int code) : network(network), code(code) {}
  Network* network;
  int code;
};
