#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

class HttpClient;
class HttpResponse;

// The response operation: called on the engine thread with the client and the response.
using SEL_HttpResponse = void (Object::*)(HttpClient* client, HttpResponse* response);

// One HTTP request: method, URL, body, headers, a tag for the caller and where the response goes.
// Not changed while the client works on it (between send and the response operation).
class HttpRequest : public Object {
 public:
  // Unknown is the initial method: the client answers it with response code -1 without sending.
  enum class Type { GET, POST, PUT, DELETE, UNKNOWN };

  void setRequestType(Type type) { type_ = type; }
  Type getRequestType() const { return type_; }
  void setUrl(const std::string& url) { url_ = url; }
  const std::string& getUrl() const { return url_; }
  void setRequestData(const char* data, size_t length);
  const std::vector<char>& getRequestData() const { return data_; }
  void setTag(const std::string& tag) { tag_ = tag; }
  const std::string& getTag() const { return tag_; }
  void setHeaders(const std::vector<std::string>& headers) { headers_ = headers; }
  const std::vector<std::string>& getHeaders() const { return headers_; }
  // The target is not retained: a target that may go away first retains itself per request.
  void setResponseCallback(Object* target, SEL_HttpResponse selector) {
    target_ = target;
    selector_ = selector;
  }
  Object* getTarget() const { return target_; }
  SEL_HttpResponse getSelector() const { return selector_; }

 private:
  Type type_ = Type::UNKNOWN;
  std::string url_;
  std::vector<char> data_;
  std::string tag_;
  std::vector<std::string> headers_;
  Object* target_ = nullptr;
  SEL_HttpResponse selector_ = nullptr;
};

}  // namespace engine

// Turns &Derived::method into the response operation type.
#define httpresponse_selector(_SELECTOR) static_cast<::engine::SEL_HttpResponse>(&_SELECTOR)
