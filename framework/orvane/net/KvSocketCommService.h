// The game server connection: one TCP connection made with libcurl in connect-only mode and served
// by a worker thread of its own, which frames messages and hands them over in pooled state blocks.
// Leans on libcurl, poll, POSIX semaphores, the state block pool and the archive library's inflate.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "framework/orvane/net/KvExecutionThreadService.h"

class StateBlock;

// The engine's thread requests connects and disconnects, queues outgoing packets and collects
// notices and messages. A packet queued while nothing waits before it is written at once from the
// queuing thread, without blocking; everything else (connects, waits, reads, the rest of a packet the
// socket did not take) is the worker's. m_socketMutex keeps the two threads from writing at the same
// time and the socket from closing under a write. Receive-queue blocks carry a kind:
// 0 connected (code 0), 1 failed or closed (libcurl's error number, -2 when waiting on the socket
// failed, -3 for a frame header the connection cannot hold), 3 one whole message.
class KvSocketCommService : public KvExecutionThreadService {
 public:
  enum { kKindConnected = 0, kKindClosed = 1, kKindMessage = 3 };
  // An outgoing block whose bytes are already in wire order: the rest of a packet partly written.
  enum { kKindWireBytes = 4 };
  enum { kCodeWaitFailed = -2, kCodeBrokenFrame = -3 };
  static const uint32_t kRecvBufferSize = 40966;
  // The longest message a frame can carry: its length field counts the flag byte too.
  static const uint32_t kMaxMessageSize = 65534;

  // The listener is not kept.
  static KvSocketCommService* socketCommServiceWithListener(void* listener);
  // Connect time-out of later connects, in milliseconds (10 s unless a test shortens it).
  static void setConnectTimeout(long milliseconds);

  KvSocketCommService();
  ~KvSocketCommService() override;

  bool doRun() override;

  virtual std::string getSocketAddress();
  virtual void setSocketAddress(const std::string& address);
  virtual int getPort();
  virtual void setPort(int port);

  void connect(const char* host, int port);
  void disconnect();
  bool isConnected() const { return m_connected.load(); }
  // The service owns the block from then on; its content starts with the frame's 16-bit length in
  // host order, which goes out big-endian. A packet goes out only on the connection that is up when
  // it is queued: with none up it is discarded, and one that drops discards what it had not sent.
  void addTcpActionRequest(StateBlock* block);
  void addTcpActionRequest(const void* data, uint32_t length);
  // Moves every received block, in order, to the end of queue; the caller releases them.
  void getRecvPack(std::deque<StateBlock*>& queue);
  // How many received blocks wait for getRecvPack.
  size_t getRecvPackCount();
  // Whether getRecvPack has anything to hand over; a frame loop asks this without taking a lock.
  bool hasReceived() const { return m_received.load(std::memory_order_acquire); }

 protected:
  void wakeUp() override;

 private:
  void doConnect(const std::string& address, int port);
  void closeConnection();
  // Writes a packet from the queuing thread, m_socketMutex held, when nothing waits before it and the
  // socket takes it whole at once; false (the rest, if any, still in the block) otherwise.
  bool sendNow(StateBlock* block);
  bool sendQueued();
  // Writes the blocks' frames, in order, with as few system calls as the socket allows. `lock` holds
  // m_socketMutex and is let go while waiting for the socket.
  bool sendBlocks(const std::deque<StateBlock*>& blocks, std::unique_lock<std::recursive_mutex>& lock);
  // Waits for the socket, then reads; true when it took in data or the connection ended.
  bool receive();
  // Reads what the socket holds and cuts frames; true when it took in data or the connection ended.
  bool readSocket();
  void cutFrames();
  StateBlock* inflateFrame(const unsigned char* frame, uint32_t length);
  // Waits for events on the socket or for the wake-up descriptor; socketReady gets the socket's
  // poll events (0 when only the wake-up or the time-out ended the wait). False when poll fails.
  bool waitSocket(curl_socket_t socket, short events, int timeoutMs, short* socketReady);
  void drainWakeUp();
  void queueNotice(int kind, int code);
  void queueReceived(std::vector<StateBlock*>& blocks);
  void failConnection(int code);

  std::string m_address;
  int m_port = 0;
  CURL* m_handle = nullptr;
  bool m_connectRequested = false;
  bool m_disconnectRequested = false;
  std::deque<StateBlock*> m_sendQueue;
  // Guards the socket's writing side between the queuing thread and the worker (taken before
  // m_sendSemaphore): the socket, and whether the worker is part-way through writing the queue.
  std::recursive_mutex m_socketMutex;
  curl_socket_t m_socket = CURL_SOCKET_BAD;
  bool m_workerSending = false;
  std::deque<StateBlock*> m_recvQueue;
  std::atomic<bool> m_connected{false};
  std::atomic<bool> m_received{false};
  // Set while the worker may wait on the socket: only then does a queued packet need a wake-up.
  std::atomic<bool> m_workerWaiting{false};
  unsigned char m_recvBuffer[kRecvBufferSize];
  uint32_t m_filled = 0;

  sem_t m_connectSemaphore;
  sem_t m_disconnectSemaphore;
  sem_t m_sendSemaphore;
  sem_t m_recvSemaphore;
  // Readable when the engine's thread queued work, so the worker leaves its socket wait early.
  int m_wakeUpFd = -1;
};
