/*
 * Abstract callback taking an HTTP answer's status, tag and body.
 */
#pragma once

class KvHttpResponseListener {
 public:
  virtual ~KvHttpResponseListener() {}
  virtual void handleHttpResponse(int status, const char* tag, const char* body) = 0;
};
