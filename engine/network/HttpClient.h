// The engine's HTTP client: requests are performed one after another by libcurl on a worker
// thread and their responses handed to the engine thread's queue, where the response operations run.
// Leans on libcurl, the engine-thread queue and the shutdown hooks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

class HttpRequest;

class HttpClient {
 public:
  // Created on first use; destroyed by destroyInstance or the engine's shutdown hooks.
  static HttpClient* getInstance();
  // Stops and joins the worker, ending a transfer in progress; requests not yet performed are dropped.
  // A response not yet delivered is freed with the engine thread's queue. Engine thread only.
  static void destroyInstance();

  // Retains the request until its response operation has run. Engine thread; also from inside a
  // response operation, to send the same request again.
  void send(HttpRequest* request);

  // In seconds, for requests performed from then on (defaults 30 and 60).
  void setTimeoutForConnect(int seconds) { connectTimeout_ = seconds; }
  int getTimeoutForConnect() const { return connectTimeout_; }
  void setTimeoutForRead(int seconds) { readTimeout_ = seconds; }
  int getTimeoutForRead() const { return readTimeout_; }

 private:
  HttpClient();
  ~HttpClient();
  void work();
  void perform(HttpRequest* request);

  std::atomic<int> connectTimeout_{30};
  std::atomic<int> readTimeout_{60};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<HttpRequest*> pending_;
  std::atomic<bool> stopping_{false};
  std::thread worker_;
  unsigned shutdownHook_ = 0;
};

}  // namespace engine
