/*
 * Runs HTTP transfers one at a time on a worker thread with libcurl and hands the results back on
 * the engine thread. A request is retained and queued by send(), taken in order by work(), carried
 * out by perform(), and answered through a posted Delivery that calls the target's selector and
 * lets go of both objects. Failed transfers take the same route, with an error text in the
 * response. The mutex guards the queue, and the stop flag both wakes the worker and ends a running
 * transfer.
 */
#include "engine/network/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/TlsTrust.h"

namespace engine {

namespace {

HttpClient* s_instance = nullptr;

size_t appendBytes(char* data, size_t size, size_t count, void* target) {
  // libcurl may deliver the data in several pieces, so each is appended; returning any other count
  // than it passed in would end the transfer with an error.
  static_cast<std::vector<char>*>(target)->insert(static_cast<std::vector<char>*>(target)->end(), data,
                                                   data + size * count);
  return size * count;
}

// Runs the response operation on the engine thread and lets go of the request.
void deliver(HttpResponse* response) {
  // The request is fetched first because it is reached through the response, which is released
  // before it. The selector receives a null client if the client was destroyed while the response
  // was queued.
  HttpRequest* request = response->getHttpRequest();
  Object* target = request->getTarget();
  SEL_HttpResponse selector = request->getSelector();
  if (target && selector) (target->*selector)(s_instance, response);
  response->release();
  request->release();
}

// A response on its way to the engine thread. One that never gets there (the engine stopped and its
// queue was dropped) still lets go of the response and of the client's hold on the request.
class Delivery {
 public:
  explicit Delivery(HttpResponse* response) : response_(response) {}
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;
  ~Delivery() {
    if (!response_) return;
    HttpRequest* request = response_->getHttpRequest();
    response_->release();
    request->release();
  }
  // Clears the member before delivering, so the destructor does not release the same objects
  // again.
  void run() { deliver(std::exchange(response_, nullptr)); }

 private:
  HttpResponse* response_;
};

void post(HttpResponse* response) {
  // Delivery cannot be copied but the lambda can, so the copies share one object, and its
  // destructor runs when the last of them goes.
  auto delivery = std::make_shared<Delivery>(response);
  runOnEngineThread([delivery] { delivery->run(); });
}

// Ends a transfer still running when the client stops, so shutdown does not wait for its time-out.
int abortWhenStopping(void* client, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A non-zero result makes libcurl abort the transfer.
  return static_cast<std::atomic<bool>*>(client)->load() ? 1 : 0;
}

}  // namespace

HttpClient* HttpClient::getInstance() {
  if (!s_instance) {
    // Must come before the constructor, which starts the thread that uses libcurl.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    s_instance = new HttpClient();
    s_instance->shutdownHook_ = addShutdownHook("HttpClient", [] {
      // Zeroing the id keeps destroyInstance() from removing the hook that is running at that
      // moment.
      if (s_instance) s_instance->shutdownHook_ = 0;
      destroyInstance();
    });
  }
  return s_instance;
}

void HttpClient::destroyInstance() {
  HttpClient* client = s_instance;
  s_instance = nullptr;
  if (!client) return;
  if (client->shutdownHook_) removeShutdownHook(client->shutdownHook_);
  delete client;
}

// The thread starts during construction, so the members work() uses must be declared before
// worker_.
HttpClient::HttpClient() : worker_(&HttpClient::work, this) {}

HttpClient::~HttpClient() {
  std::deque<HttpRequest*> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that the worker cannot miss the wake-up between testing the flag and
    // going to sleep.
    stopping_ = true;
    dropped.swap(pending_);
  }
  wake_.notify_all();
  worker_.join();
  // Requests that never started are released without a callback.
  for (HttpRequest* request : dropped) request->release();
}

void HttpClient::send(HttpRequest* request) {
  if (!KV_CHECK(request != nullptr)) return;
  // Taken before queueing, as the worker may pick the request up at once. Delivery gives this
  // reference back, or the destructor does for a request still queued.
  request->retain();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(request);
  }
  wake_.notify_one();
}

void HttpClient::work() {
  for (;;) {
    HttpRequest* request;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      // Stopping wins over waiting requests, which the destructor has already taken out of the
      // queue.
      if (stopping_) return;
      request = pending_.front();
      pending_.pop_front();
    }
    // Runs outside the lock, so send() does not wait for a transfer.
    perform(request);
  }
}

void HttpClient::perform(HttpRequest* request) {
  HttpResponse* response = new HttpResponse(request);
  HttpRequest::Type type = request->getRequestType();
  if (type == HttpRequest::Type::UNKNOWN) {
    response->setResponseCode(-1);
    response->setErrorBuffer("no request method set");
    post(response);
    return;
  }
  CURL* handle = curl_easy_init();
  if (!handle) {
    response->setErrorBuffer("cannot create a transfer");
    post(response);
    return;
  }
  char error[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  for (const std::string& header : request->getHeaders()) headers = curl_slist_append(headers, header.c_str());
  const std::vector<char>& body = request->getRequestData();
  curl_easy_setopt(handle, CURLOPT_URL, request->getUrl().c_str());
  // An HTTP client: other schemes a URL could name (files, mail, ...) are not followed.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  TlsTrust::apply(handle);
  // Keeps libcurl from using signals for time-outs, which does not suit a process with several
  // threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout_.load()));
  // This limit covers the whole transfer, connecting included.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(readTimeout_.load()));
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
  // Without this libcurl would not call the progress function, and stopping could not cut a
  // transfer short.
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, abortWhenStopping);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &stopping_);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBytes);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response->responseData());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, appendBytes);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response->responseHeader());
  if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  switch (type) {
    case HttpRequest::Type::GET:
      curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
      break;
    case HttpRequest::Type::POST:
    case HttpRequest::Type::PUT:
      curl_easy_setopt(handle, CURLOPT_POST, 1L);
      // libcurl keeps the pointer without copying the bytes, so the request's data must not change
      // until curl_easy_perform returns.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
      // An explicit size lets the body contain zero bytes.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
      // A PUT is set up as a POST with another method name, so the body can come from memory in
      // the same way.
      if (type == HttpRequest::Type::PUT) curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    default:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
  CURLcode result = curl_easy_perform(handle);
  long code = 0;
  // CURLE_OK only means that the exchange finished: a 404 arrives here too, with its code set,
  // succeed false and no error text.
  if (result == CURLE_OK) {
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    response->setResponseCode(code);
    response->setSucceed(code >= 200 && code < 300);
  } else {
    // No status is reported for a transfer that did not finish, even when one had arrived.
    response->setErrorBuffer(error[0] ? error : curl_easy_strerror(result));
    // Without the query, which may carry credentials.
    const std::string& url = request->getUrl();
    log("HttpClient: %s failed: %s", url.substr(0, url.find('?')).c_str(), response->getErrorBuffer().c_str());
  }
  // The list is freed only now because the handle refers to it during the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(handle);
  post(response);
}

}  // namespace engine
