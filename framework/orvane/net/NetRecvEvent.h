#pragma once

#include <cstdint>

#include "framework/orvane/net/EventArgs.h"

class BinaryReaderNet;
class Network;

// "NetRecvEvent": one message; the reader starts at its first byte and lives only during the event.
class NetRecvEvent : public EventArgs {
 public:
  NetRecvEvent(Network* network, BinaryReaderNet* reader, uint32_t length)
      : network(network), reader(reader), length(length) {}
  Network* network;
  BinaryReaderNet* reader;
  uint32_t length;
};
