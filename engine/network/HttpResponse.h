#pragma once

#include <string>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

class HttpRequest;

// What the client got for a request, which it keeps retained.
class HttpResponse : public Object {
 public:
  explicit HttpResponse(HttpRequest* request);
  ~HttpResponse() override;

  HttpRequest* getHttpRequest() const { return request_; }
  // The transfer completed with a 2xx status.
  bool isSucceed() const { return succeed_; }
  const std::vector<char>& getResponseData() const { return data_; }
  const std::vector<char>& getResponseHeader() const { return header_; }
  // The HTTP status; -1 for a request without a method, 0 when no answer came (refused, timed out).
  long getResponseCode() const { return code_; }
  const std::string& getErrorBuffer() const { return error_; }

  void setSucceed(bool succeed) { succeed_ = succeed; }
  void setResponseCode(long code) { code_ = code; }
  void setErrorBuffer(const std::string& error) { error_ = error; }
  std::vector<char>& responseData() { return data_; }
  std::vector<char>& responseHeader() { return header_; }

 private:
  HttpRequest* request_;
  bool succeed_ = false;
  std::vector<char> data_;
  std::vector<char> header_;
  long code_ = 0;
  std::string error_;
};

}  // namespace engine
