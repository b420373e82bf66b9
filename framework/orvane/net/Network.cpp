/*
 * Connects one server link to the engine's events. Connect tests reachability on the calling
 * thread, then hands the lasting connection to the socket service, created on first use. Outgoing
 * messages are written between BeginPack and EndPack into a reused stream and copied into a framed
 * StateBlock for the service. In the other direction Tick drains the service's blocks, turns the
 * known kinds into events and releases each block afterwards.
 */
#include "framework/orvane/net/Network.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>

#include "engine/base/Log.h"
#include "framework/orvane/net/KvSocketCommService.h"
#include "framework/orvane/net/NetCloseEvent.h"
#include "framework/orvane/net/NetConnectEvent.h"
#include "framework/orvane/net/NetRecvEvent.h"
#include "framework/orvane/net/StateBlock.h"
#include "framework/orvane/stream/BinaryReaderNet.h"
#include "framework/orvane/stream/BinaryWriterNet.h"
#include "framework/orvane/stream/MemoryStream.h"

const std::string Network::RecvEvent = "NetRecvEvent";
const std::string Network::CloseEvent = "NetCloseEvent";
const std::string Network::ConnectEvent = "NetConnectEvent";

namespace {

std::atomic<int> s_probeTimeoutMs{3000};
std::atomic<Network::Resolver> s_resolver{&getaddrinfo};
// Larger messages are dropped on delivery.
const uint32_t kMaxDeliveredMessage = 65536;

// A bounded non-blocking connect to one address.
bool probeAddress(const addrinfo* address, int port) {
  // Has room and alignment for both address families. The port is filled in here because the
  // resolver is called without a service name.
  sockaddr_storage target{};
  socklen_t targetLength = 0;
  if (address->ai_family == AF_INET) {
    sockaddr_in in = *reinterpret_cast<const sockaddr_in*>(address->ai_addr);
    in.sin_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&target, &in, sizeof in);
    targetLength = sizeof in;
  } else if (address->ai_family == AF_INET6) {
    sockaddr_in6 in6 = *reinterpret_cast<const sockaddr_in6*>(address->ai_addr);
    in6.sin6_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&target, &in6, sizeof in6);
    targetLength = sizeof in6;
  } else {
    return false;
  }
  int fd = socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool reached = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&target), targetLength) == 0) {
    reached = true;
  } else if (errno == EINPROGRESS) {
    // The poll wakes on success and on refusal alike, so SO_ERROR must be read to tell them apart.
    // A time-out leaves ready at 0 and counts as unreachable. After a signal the wait begins again
    // with the full time-out.
    pollfd pfd{fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&pfd, 1, s_probeTimeoutMs.load());
    } while (ready < 0 && errno == EINTR);
    int error = 0;
    socklen_t errorLength = sizeof error;
    reached = ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 && error == 0;
  }
  close(fd);
  return reached;
}

// Whether any address of host accepts a TCP connection at port, tried in resolver order.
bool probe(const char* host, int port) {
  char name[128] = {0};
  std::strncpy(name, host, sizeof name - 1);
  addrinfo hints{};
  // One socket type keeps getaddrinfo from listing the same address again for other types.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* results = nullptr;
  int status = s_resolver.load()(name, nullptr, &hints, &results);
  if (status != 0) {
    engine::log("Network::Connect: cannot resolve %s: %s", name, gai_strerror(status));
    return false;
  }
  bool reached = false;
  // Stops at the first address that answers. Each silent one costs a full time-out: two at the
  // default 3000 ms hold the caller for about 6 seconds.
  for (const addrinfo* address = results; address && !reached; address = address->ai_next) {
    reached = probeAddress(address, port);
  }
  freeaddrinfo(results);
  if (!reached) engine::log("Network::Connect: %s port %d does not accept connections", name, port);
  return reached;
}

}  // namespace

void Network::setProbeTimeout(int milliseconds) { s_probeTimeoutMs = milliseconds; }

void Network::setResolver(Resolver resolver) { s_resolver = resolver ? resolver : &getaddrinfo; }

Network::~Network() {
  if (m_service) {
    // The service is stopped before it is deleted, and the writer goes before the stream it points
    // to.
    m_service->shutDown();
    delete m_service;
  }
  delete m_writer;
  delete m_stream;
  ClearEvent();
}

bool Network::Connect(const char* host, int port, int) {
  if (!KV_CHECK(host != nullptr)) return false;
  if (!probe(host, port)) return false;
  if (!m_service) m_service = KvSocketCommService::socketCommServiceWithListener(nullptr);
  // Also restarts a service whose worker was shut down.
  if (!m_service->isRunning()) m_service->startUp();
  m_service->connect(host, port);
  return true;
}

bool Network::Disconnect() {
  if (m_service) m_service->disconnect();
  return true;
}

bool Network::IsConnect() { return m_service && m_service->isConnected(); }

BinaryWriterNet* Network::BeginPack() {
  // Stream and writer are created once and kept for later messages. EndPack closes the writer, so
  // it is reopened here when needed, and seeking to 0 lets the next message overwrite the last
  // one.
  if (!m_stream) {
    m_stream = new MemoryStream();
    m_stream->SetAccessMode(iStream::ReadWriteAccess);
  }
  if (!m_writer) {
    m_writer = new BinaryWriterNet();
    m_writer->SetStream(m_stream, false);
  }
  if (!m_stream->IsOpen()) m_stream->Open();
  m_stream->Seek(0, iStream::Begin);
  if (!m_writer->IsOpen()) m_writer->Open();
  return m_writer;
}

bool Network::EndPack() {
  if (!m_writer || !m_stream) return false;
  bool queued = false;
  // The write position marks the end of the message, because BeginPack rewinds to 0 before
  // anything is written.
  uint32_t length = static_cast<uint32_t>(m_stream->GetPosition());
  if (length > KvSocketCommService::kMaxMessageSize) {
    engine::log("Network::EndPack: a message of %u bytes does not fit a frame (at most %u); discarded", length,
                KvSocketCommService::kMaxMessageSize);
  } else if (IsConnect()) {
    StateBlock* block = StateBlock::GetFreeBlock(length + 3);
    if (block) {
      // The frame is a 2-byte length in host byte order, a zero byte, then the message. The length
      // counts the zero byte but not itself: a 10-byte message takes a 13-byte frame whose length
      // field holds 11.
      uint16_t frameLength = static_cast<uint16_t>(length + 1);
      std::memcpy(block->end, &frameLength, 2);
      block->end[2] = 0;
      if (length) std::memcpy(block->end + 3, m_stream->GetRawPointer(), length);
      block->end += length + 3;
      block->kind = KvSocketCommService::kKindMessage;
      m_service->addTcpActionRequest(block);
      queued = true;
    }
  }
  if (m_writer->IsOpen()) m_writer->Close();
  return queued;
}

bool Network::SendString1024(const char* text) {
  if (!KV_CHECK(m_service != nullptr)) return false;
  BinaryWriterNet* writer = BeginPack();
  writer->WriteString(text ? text : "");
  uint32_t size = static_cast<uint32_t>(m_stream->GetSize());
  m_service->addTcpActionRequest(m_stream->GetRawPointer(), size);
  if (writer->IsOpen()) writer->Close();
  return true;
}

bool Network::Tick() {
  // Most frames receive nothing: they skip the hand-over and its lock.
  if (!m_service || !m_service->hasReceived()) return false;
  std::deque<StateBlock*> blocks;
  m_service->getRecvPack(blocks);
  for (StateBlock* block : blocks) {
    if (!block) continue;
    switch (block->kind) {
      case KvSocketCommService::kKindClosed: {
        NetCloseEvent args(this, block->code);
        FireEvent(CloseEvent, args);
        break;
      }
      case KvSocketCommService::kKindMessage:
        Deliver(block);
        break;
      case KvSocketCommService::kKindConnected: {
        NetConnectEvent args(this, block->code);
        FireEvent(ConnectEvent, args);
        break;
      }
      default:
        break;
    }
    // Released only after the event has fired, since Deliver reads the message from the block.
    // Blocks of other kinds are dropped without an event.
    block->Release();
  }
  return !blocks.empty();
}

void Network::Deliver(StateBlock* block) {
  uint32_t length = block->GetContentSize();
  if (length > kMaxDeliveredMessage) return;
  // Reader and stream are local, so a handler must read what it needs before it returns. An empty
  // message still fires the event, with length 0.
  MemoryStream stream;
  stream.SetAccessMode(iStream::ReadWriteAccess);
  stream.Open();
  if (length) stream.Write(block->start, static_cast<int>(length));
  stream.Seek(0, iStream::Begin);
  BinaryReaderNet reader;
  reader.SetStream(&stream, false);
  reader.Open();
  NetRecvEvent args(this, &reader, length);
  FireEvent(RecvEvent, args);
  reader.Close();
}
