#include "framework/orvane/net/KvSocketCommService.h"

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/base/Log.h"
#include "framework/orvane/net/KvSemaphoreLockGuard.h"
#include "framework/orvane/net/StateBlock.h"
#include "framework/orvane/package/zp/zp.h"

namespace {

std::atomic<long> s_connectTimeoutMs{10000};
// First output buffer of a compressed frame's inflate.
const uint32_t kInflateHint = 40960;
// An idle connected pass waits this long for the socket.
const int kReceiveWaitMs = 100;

void ensureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

uint16_t readBigEndian16(const unsigned char* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

}  // namespace

KvSocketCommService* KvSocketCommService::socketCommServiceWithListener(void*) { return new KvSocketCommService(); }

void KvSocketCommService::setConnectTimeout(long milliseconds) { s_connectTimeoutMs = milliseconds; }

KvSocketCommService::KvSocketCommService() {
  ensureCurlInitialised();
  sem_init(&m_connectSemaphore, 0, 1);
  sem_init(&m_disconnectSemaphore, 0, 1);
  sem_init(&m_sendSemaphore, 0, 1);
  sem_init(&m_recvSemaphore, 0, 1);
  m_wakeUpFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_wakeUpFd < 0) engine::log("KvSocketCommService: no wake-up descriptor (%s); sends wait for the socket poll", std::strerror(errno));
}

KvSocketCommService::~KvSocketCommService() {
  shutDown();
  discardQueued();
  {
    KvSemaphoreLockGuard::wait(&m_recvSemaphore);
    KvSemaphoreLockGuard guard(&m_recvSemaphore);
    for (StateBlock* block : m_recvQueue) block->Release();
    m_recvQueue.clear();
  }
  closeConnection();
  if (m_wakeUpFd >= 0) close(m_wakeUpFd);
  sem_destroy(&m_connectSemaphore);
  sem_destroy(&m_disconnectSemaphore);
  sem_destroy(&m_sendSemaphore);
  sem_destroy(&m_recvSemaphore);
}

std::string KvSocketCommService::getSocketAddress() {
  KvSemaphoreLockGuard::wait(&m_connectSemaphore);
  KvSemaphoreLockGuard guard(&m_connectSemaphore);
  return m_address;
}

void KvSocketCommService::setSocketAddress(const std::string& address) {
  KvSemaphoreLockGuard::wait(&m_connectSemaphore);
  KvSemaphoreLockGuard guard(&m_connectSemaphore);
  m_address = address;
}

int KvSocketCommService::getPort() {
  KvSemaphoreLockGuard::wait(&m_connectSemaphore);
  KvSemaphoreLockGuard guard(&m_connectSemaphore);
  return m_port;
}

void KvSocketCommService::setPort(int port) {
  KvSemaphoreLockGuard::wait(&m_connectSemaphore);
  KvSemaphoreLockGuard guard(&m_connectSemaphore);
  m_port = port;
}

void KvSocketCommService::connect(const char* host, int port) {
  {
    KvSemaphoreLockGuard::wait(&m_connectSemaphore);
    KvSemaphoreLockGuard guard(&m_connectSemaphore);
    m_address = host ? host : "";
    m_port = port;
    m_connectRequested = true;
  }
  wakeUp();
}

void KvSocketCommService::disconnect() {
  {
    KvSemaphoreLockGuard::wait(&m_disconnectSemaphore);
    KvSemaphoreLockGuard guard(&m_disconnectSemaphore);
    m_disconnectRequested = true;
  }
  wakeUp();
}

void KvSocketCommService::addTcpActionRequest(StateBlock* block) {
  if (!block) return;
  bool first;
  {
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    first = m_sendQueue.empty();
    m_sendQueue.push_back(Outgoing{block, m_connection.load()});
  }
  // A queue that already held packets has woken the worker, which takes the whole queue at once.
  if (first) wakeUp();
}

void KvSocketCommService::addTcpActionRequest(const void* data, uint32_t length) {
  if (!KV_CHECK(data != nullptr || length == 0)) return;
  StateBlock* block = StateBlock::GetFreeBlock(length);
  if (!block) return;
  if (length) std::memcpy(block->end, data, length);
  block->end += length;
  block->kind = kKindMessage;
  addTcpActionRequest(block);
}

void KvSocketCommService::getRecvPack(std::deque<StateBlock*>& queue) {
  KvSemaphoreLockGuard::wait(&m_recvSemaphore);
  KvSemaphoreLockGuard guard(&m_recvSemaphore);
  queue.insert(queue.end(), m_recvQueue.begin(), m_recvQueue.end());
  m_recvQueue.clear();
}

size_t KvSocketCommService::getRecvPackCount() {
  KvSemaphoreLockGuard::wait(&m_recvSemaphore);
  KvSemaphoreLockGuard guard(&m_recvSemaphore);
  return m_recvQueue.size();
}

void KvSocketCommService::wakeUp() {
  if (m_wakeUpFd < 0) return;
  uint64_t one = 1;
  // A full counter still leaves the descriptor readable, so a failed write loses nothing.
  ssize_t written = write(m_wakeUpFd, &one, sizeof one);
  (void)written;
}

void KvSocketCommService::drainWakeUp() {
  if (m_wakeUpFd < 0) return;
  uint64_t count;
  ssize_t got = read(m_wakeUpFd, &count, sizeof count);
  (void)got;
}

bool KvSocketCommService::doRun() {
  bool didWork = false;
  {
    KvSemaphoreLockGuard::wait(&m_disconnectSemaphore);
    KvSemaphoreLockGuard guard(&m_disconnectSemaphore);
    if (m_disconnectRequested) {
      m_disconnectRequested = false;
      closeConnection();
      didWork = true;
    }
  }
  bool connectNow = false;
  std::string address;
  int port = 0;
  {
    // Only the request is taken here: the connect itself may take seconds and must not hold up
    // the engine's thread, which waits on this semaphore in connect().
    KvSemaphoreLockGuard::wait(&m_connectSemaphore);
    KvSemaphoreLockGuard guard(&m_connectSemaphore);
    if (m_connectRequested) {
      m_connectRequested = false;
      connectNow = true;
      address = m_address;
      port = m_port;
    }
  }
  if (connectNow) {
    doConnect(address, port);
    didWork = true;
  }
  if (!m_connected) {
    drainWakeUp();
    return didWork;
  }
  if (sendQueued()) didWork = true;
  if (!m_connected) return true;
  if (receive()) didWork = true;
  return didWork;
}

void KvSocketCommService::doConnect(const std::string& address, int port) {
  // A second connect replaces the first connection.
  closeConnection();
  m_filled = 0;
  CURL* handle = curl_easy_init();
  if (!handle) {
    queueNotice(kKindClosed, CURLE_FAILED_INIT);
    return;
  }
  // An IPv6 literal needs brackets to be read as a host in a URL.
  std::string url = address;
  if (url.find(':') != std::string::npos && url.find('[') == std::string::npos) url = "[" + url + "]";
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PORT, static_cast<long>(port));
  curl_easy_setopt(handle, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, s_connectTimeoutMs.load());
  // The game connection is raw TCP: an HTTP proxy from the environment must not be used for it.
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) {
    curl_easy_cleanup(handle);
    queueNotice(kKindClosed, result);
    return;
  }
  m_handle = handle;
  ++m_connection;
  m_connected = true;
  queueNotice(kKindConnected, 0);
}

void KvSocketCommService::closeConnection() {
  if (m_handle) {
    curl_easy_cleanup(m_handle);
    m_handle = nullptr;
    // Written for this session: on the next connection the server would read them as its own.
    discardQueued();
  }
  m_connected = false;
  m_filled = 0;
}

void KvSocketCommService::discardQueued() {
  std::deque<Outgoing> dropped;
  {
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    dropped.swap(m_sendQueue);
  }
  for (const Outgoing& packet : dropped) packet.block->Release();
  if (!dropped.empty()) engine::log("KvSocketCommService: discarded %zu unsent packets with their connection", dropped.size());
}

void KvSocketCommService::failConnection(int code) {
  closeConnection();
  queueNotice(kKindClosed, code);
}

bool KvSocketCommService::sendQueued() {
  std::deque<Outgoing> sending;
  {
    // Taken out first: a slow peer must not keep the engine's thread waiting to queue more.
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    sending.swap(m_sendQueue);
  }
  if (sending.empty()) return false;
  const unsigned current = m_connection.load();
  size_t stale = 0;
  while (!sending.empty()) {
    Outgoing packet = sending.front();
    sending.pop_front();
    // Queued while an earlier connection was still taken for up (its drop had not been seen yet).
    if (packet.connection != current) {
      ++stale;
      packet.block->Release();
      continue;
    }
    bool sent = m_connected && sendBlock(packet.block);
    packet.block->Release();
    if (!sent) {
      for (const Outgoing& rest : sending) rest.block->Release();
      break;
    }
  }
  if (stale) engine::log("KvSocketCommService: discarded %zu packets queued for an earlier connection", stale);
  return true;
}

bool KvSocketCommService::sendBlock(StateBlock* block) {
  uint32_t length = block->GetContentSize();
  if (length < 2) {
    engine::log("KvSocketCommService: dropped an outgoing packet of %u bytes: no room for its length", length);
    return true;
  }
  uint16_t hostLength;
  std::memcpy(&hostLength, block->start, 2);
  uint16_t wireLength = htons(hostLength);
  std::memcpy(block->start, &wireLength, 2);
  const unsigned char* data = block->start;
  size_t left = length;
  while (left > 0) {
    size_t sent = 0;
    CURLcode result = curl_easy_send(m_handle, data, left, &sent);
    if (result == CURLE_OK) {
      data += sent;
      left -= sent;
      continue;
    }
    if (result != CURLE_AGAIN) {
      engine::log("KvSocketCommService: send failed (%d: %s); closing the connection", result, curl_easy_strerror(result));
      failConnection(result);
      return false;
    }
    // Would block: wait until writable, taking in what the server sends meanwhile, so that two
    // peers that both write before they read never stall each other.
    curl_socket_t socket = CURL_SOCKET_BAD;
    short ready = 0;
    if (curl_easy_getinfo(m_handle, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD ||
        !waitSocket(socket, POLLOUT | POLLIN, kReceiveWaitMs, &ready)) {
      failConnection(kCodeWaitFailed);
      return false;
    }
    if (ready && !(ready & POLLOUT)) {
      readSocket();
      if (!m_connected) return false;
    }
    // A shutdown must not wait for a peer that stopped reading.
    if (!isRunning()) return false;
  }
  return true;
}

bool KvSocketCommService::waitSocket(curl_socket_t socket, short events, int timeoutMs, short* socketReady) {
  pollfd fds[2] = {{socket, events, 0}, {m_wakeUpFd, POLLIN, 0}};
  nfds_t count = m_wakeUpFd >= 0 ? 2 : 1;
  int ready;
  do {
    ready = poll(fds, count, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return false;
  *socketReady = fds[0].revents;
  if (count == 2 && fds[1].revents) drainWakeUp();
  return true;
}

bool KvSocketCommService::receive() {
  int timeoutMs = kReceiveWaitMs;
  {
    // Packets queued while this pass was sending may have had their wake-up taken by a send wait.
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    if (!m_sendQueue.empty()) timeoutMs = 0;
  }
  curl_socket_t socket = CURL_SOCKET_BAD;
  short ready = 0;
  if (curl_easy_getinfo(m_handle, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD ||
      !waitSocket(socket, POLLIN, timeoutMs, &ready)) {
    failConnection(kCodeWaitFailed);
    return true;
  }
  if (!ready) {
    // Queued sends or requests woke the wait: the next pass handles them at once.
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    return !m_sendQueue.empty();
  }
  return readSocket();
}

bool KvSocketCommService::readSocket() {
  // Never full here: a full buffer always starts with a whole frame, which cutFrames takes out.
  size_t received = 0;
  CURLcode result = curl_easy_recv(m_handle, m_recvBuffer + m_filled, kRecvBufferSize - m_filled, &received);
  if (result == CURLE_AGAIN) return false;
  if (result != CURLE_OK) {
    failConnection(result);
    return true;
  }
  if (received == 0) {
    // Readable with nothing to read: the server closed the connection.
    failConnection(CURLE_RECV_ERROR);
    return true;
  }
  m_filled += static_cast<uint32_t>(received);
  cutFrames();
  return true;
}

void KvSocketCommService::cutFrames() {
  std::vector<StateBlock*> messages;
  uint32_t offset = 0;
  bool broken = false;
  while (m_filled - offset > 4) {
    const unsigned char* frame = m_recvBuffer + offset;
    uint32_t length = readBigEndian16(frame);
    bool compressed = frame[2] != 0;
    if (length < 1 || (compressed && length < 7) || length + 2 > kRecvBufferSize) {
      engine::log("KvSocketCommService: broken frame header (length %u, flag %u); closing the connection", length,
                  static_cast<unsigned>(frame[2]));
      broken = true;
      break;
    }
    if (m_filled - offset < length + 2) break;
    StateBlock* block = nullptr;
    if (!compressed) {
      block = StateBlock::GetFreeBlock(length - 1);
      if (block) {
        std::memcpy(block->end, frame + 3, length - 1);
        block->end += length - 1;
      }
    } else {
      block = inflateFrame(frame, length);
    }
    if (block) {
      block->kind = kKindMessage;
      messages.push_back(block);
    }
    offset += length + 2;
  }
  queueReceived(messages);
  if (broken) {
    failConnection(kCodeBrokenFrame);
    return;
  }
  if (offset) {
    std::memmove(m_recvBuffer, m_recvBuffer + offset, m_filled - offset);
    m_filled -= offset;
  }
}

StateBlock* KvSocketCommService::inflateFrame(const unsigned char* frame, uint32_t length) {
  uint8_t* inflated = nullptr;
  uint32_t inflatedLength = 0;
  int status = zp::uncompressMemoryWithHint(frame + 9, length - 7, &inflated, &inflatedLength, kInflateHint,
                                            kMaxMessageSize - 2);
  unsigned id = readBigEndian16(frame + 3);
  if (status != 0) {
    engine::log("KvSocketCommService: dropped compressed message %u: it does not inflate within %u bytes (zlib %d)", id,
                kMaxMessageSize, status);
    return nullptr;
  }
  StateBlock* block = StateBlock::GetFreeBlock(inflatedLength + 2);
  if (block) {
    std::memcpy(block->end, frame + 3, 2);
    if (inflatedLength) std::memcpy(block->end + 2, inflated, inflatedLength);
    block->end += inflatedLength + 2;
  }
  std::free(inflated);
  return block;
}

void KvSocketCommService::queueNotice(int kind, int code) {
  StateBlock* block = StateBlock::GetFreeBlock(0);
  if (!block) return;
  block->kind = kind;
  block->code = code;
  std::vector<StateBlock*> blocks{block};
  queueReceived(blocks);
}

void KvSocketCommService::queueReceived(std::vector<StateBlock*>& blocks) {
  if (blocks.empty()) return;
  KvSemaphoreLockGuard::wait(&m_recvSemaphore);
  KvSemaphoreLockGuard guard(&m_recvSemaphore);
  m_recvQueue.insert(m_recvQueue.end(), blocks.begin(), blocks.end());
}
