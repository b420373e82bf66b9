#include "framework/orvane/net/KvSocketCommService.h"

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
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

// Puts the frame's 16-bit length, held in host order, into wire order once.
void toWireOrder(StateBlock* block) {
  if (block->kind == KvSocketCommService::kKindWireBytes) return;
  uint16_t hostLength;
  std::memcpy(&hostLength, block->start, 2);
  uint16_t wireLength = htons(hostLength);
  std::memcpy(block->start, &wireLength, 2);
  block->kind = KvSocketCommService::kKindWireBytes;
}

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
  {
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    for (StateBlock* block : m_sendQueue) block->Release();
    m_sendQueue.clear();
  }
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
  // Held until the block is written or queued, so nothing queued later can overtake it.
  std::lock_guard<std::recursive_mutex> lock(m_socketMutex);
  // Written for a session that has ended (or not begun): the next server would read it as its own.
  if (!m_connected) {
    engine::log("KvSocketCommService: discarded a packet queued with no connection up");
    block->Release();
    return;
  }
  if (sendNow(block)) return;
  bool first;
  {
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    first = m_sendQueue.empty();
    m_sendQueue.push_back(block);
  }
  // A queue that already held packets has woken the worker, which takes the whole queue at once; a
  // worker that is not waiting on the socket looks at the queue before it waits again.
  if (first && m_workerWaiting.load()) wakeUp();
}

bool KvSocketCommService::sendNow(StateBlock* block) {
  if (block->GetContentSize() < 2) return false;
  if (m_socket == CURL_SOCKET_BAD || m_workerSending) return false;
  {
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    if (!m_sendQueue.empty()) return false;
  }
  toWireOrder(block);
  const ssize_t sent = send(m_socket, block->start, block->GetContentSize(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent == static_cast<ssize_t>(block->GetContentSize())) {
    block->Release();
    return true;
  }
  // The rest goes first in the queue; a failed socket fails there, on the worker, which closes it.
  if (sent > 0) block->start += sent;
  return false;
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
  if (!hasReceived()) return;
  KvSemaphoreLockGuard::wait(&m_recvSemaphore);
  KvSemaphoreLockGuard guard(&m_recvSemaphore);
  queue.insert(queue.end(), m_recvQueue.begin(), m_recvQueue.end());
  m_recvQueue.clear();
  m_received.store(false, std::memory_order_release);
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
  curl_socket_t socket = CURL_SOCKET_BAD;
  curl_easy_getinfo(handle, CURLINFO_ACTIVESOCKET, &socket);
  {
    std::lock_guard<std::recursive_mutex> lock(m_socketMutex);
    m_handle = handle;
    m_socket = socket;
  }
  m_connected = true;
  queueNotice(kKindConnected, 0);
}

void KvSocketCommService::closeConnection() {
  std::lock_guard<std::recursive_mutex> lock(m_socketMutex);
  m_socket = CURL_SOCKET_BAD;
  std::deque<StateBlock*> unsent;
  {
    // Everything still queued (a packet partly written too) belongs to this connection: on the next
    // the server would read it as the new session's.
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    unsent.swap(m_sendQueue);
  }
  for (StateBlock* block : unsent) block->Release();
  if (!unsent.empty()) engine::log("KvSocketCommService: discarded %zu unsent packets with their connection", unsent.size());
  if (m_handle) {
    curl_easy_cleanup(m_handle);
    m_handle = nullptr;
  }
  m_connected = false;
  m_filled = 0;
}

void KvSocketCommService::failConnection(int code) {
  closeConnection();
  queueNotice(kKindClosed, code);
}

bool KvSocketCommService::sendQueued() {
  std::unique_lock<std::recursive_mutex> lock(m_socketMutex);
  std::deque<StateBlock*> sending;
  {
    // Taken out first: a slow peer must not keep the engine's thread waiting to queue more.
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    sending.swap(m_sendQueue);
  }
  if (sending.empty()) return false;
  m_workerSending = true;
  if (m_connected) sendBlocks(sending, lock);
  m_workerSending = false;
  lock.unlock();
  for (StateBlock* block : sending) block->Release();
  return true;
}

bool KvSocketCommService::sendBlocks(const std::deque<StateBlock*>& blocks,
                                     std::unique_lock<std::recursive_mutex>& lock) {
  std::vector<iovec> frames;
  frames.reserve(blocks.size());
  for (StateBlock* block : blocks) {
    uint32_t length = block->GetContentSize();
    if (length < 2 && block->kind != kKindWireBytes) {
      engine::log("KvSocketCommService: dropped an outgoing packet of %u bytes: no room for its length", length);
      continue;
    }
    toWireOrder(block);
    if (length) frames.push_back({block->start, length});
  }
  const curl_socket_t socket = m_socket;
  if (socket == CURL_SOCKET_BAD) {
    failConnection(kCodeWaitFailed);
    return false;
  }
  // Every frame that waits goes out in one system call where the socket takes them all.
  size_t next = 0;
  while (next < frames.size()) {
    msghdr message{};
    message.msg_iov = &frames[next];
    message.msg_iovlen = std::min<size_t>(frames.size() - next, IOV_MAX);
    ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    if (sent >= 0) {
      for (size_t done = static_cast<size_t>(sent); done > 0;) {
        iovec& frame = frames[next];
        const size_t part = std::min(done, frame.iov_len);
        frame.iov_base = static_cast<unsigned char*>(frame.iov_base) + part;
        frame.iov_len -= part;
        done -= part;
        if (frame.iov_len == 0) ++next;
      }
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      engine::log("KvSocketCommService: send failed (%s); closing the connection", std::strerror(errno));
      failConnection(CURLE_SEND_ERROR);
      return false;
    }
    // Would block: wait until writable, taking in what the server sends meanwhile, so that two
    // peers that both write before they read never stall each other.
    short ready = 0;
    lock.unlock();
    const bool waited = waitSocket(socket, POLLOUT | POLLIN, kReceiveWaitMs, &ready);
    lock.lock();
    if (!waited) {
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
  // Announced before the queue is looked at: a packet queued after that look sees the flag and wakes
  // the wait; one queued before it is found here.
  m_workerWaiting.store(true);
  {
    // Packets queued while this pass was sending may have had their wake-up taken by a send wait.
    KvSemaphoreLockGuard::wait(&m_sendSemaphore);
    KvSemaphoreLockGuard guard(&m_sendSemaphore);
    if (!m_sendQueue.empty()) timeoutMs = 0;
  }
  curl_socket_t socket;
  {
    std::lock_guard<std::recursive_mutex> lock(m_socketMutex);
    socket = m_socket;
  }
  short ready = 0;
  const bool waited = socket != CURL_SOCKET_BAD && waitSocket(socket, POLLIN, timeoutMs, &ready);
  m_workerWaiting.store(false);
  if (!waited) {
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
  m_received.store(true, std::memory_order_release);
}
