#pragma once

#include <netdb.h>

#include <string>

#include "framework/orvane/net/EventSet.h"

class BinaryWriterNet;
class KvSocketCommService;
class MemoryStream;
class StateBlock;

// One game server connection as the engine's thread sees it: packs outgoing messages into frames
// and, once per tick, turns the socket service's notices and messages into events. Engine thread only.
class Network : public EventSet {
 public:
  static const std::string RecvEvent;
  static const std::string CloseEvent;
  static const std::string ConnectEvent;

  // Time-out of each connect attempt of the reachability probe, in milliseconds (3 s by default).
  static void setProbeTimeout(int milliseconds);
  // How the probe resolves host names, with getaddrinfo's contract (results released with
  // freeaddrinfo); null restores getaddrinfo. Lets tests choose the order of the addresses.
  using Resolver = int (*)(const char* name, const char* service, const addrinfo* hints, addrinfo** results);
  static void setResolver(Resolver resolver);

  Network() = default;
  ~Network() override;

  // Probes the server first; false (one log line) when no address of host accepts a connection.
  // The result of the real connect arrives later as an event. The third argument has no effect.
  virtual bool Connect(const char* host, int port, int reserved);
  virtual bool Disconnect();
  virtual bool IsConnect();
  virtual BinaryWriterNet* BeginPack();
  // Frames and queues the message written since BeginPack; false (message discarded) when not
  // connected or when the message is too long for a frame.
  virtual bool EndPack();
  virtual bool SendString1024(const char* text);

  bool Tick();

  KvSocketCommService* GetService() const { return m_service; }

 private:
  void Deliver(StateBlock* block);

  BinaryWriterNet* m_writer = nullptr;
  MemoryStream* m_stream = nullptr;
  KvSocketCommService* m_service = nullptr;
};
