// HTTP requests for scripts over the engine's HTTP client: the answer (code, tag, body) goes to the
// script handler registered on the sending object, on the engine thread.
#pragma once

#include "engine/base/Object.h"
#include "engine/script/ScriptHandler.h"

namespace engine {
class HttpClient;
class HttpResponse;
}  // namespace engine

// Request kinds as scripts name them.
enum { kTypePost = 0, kTypeGet = 1 };

class HttpTools : public engine::Object {
 public:
  // Shared instance, created on first use and kept for the process.
  static HttpTools* getInstance();

  // Replaces the handler; the one it replaces is freed, as is the last with the object (destroyed on
  // the engine thread).
  void registLuaCallBack(engine::ScriptHandler handler);
  // kTypePost sends data as a POST body, kTypeGet a GET; another type leaves the method unset,
  // which the client answers with code -1. The object stays alive until its answer.
  void send(const char* url, int type, const char* tag, const char* data, int length);
  // Hands the answer to the script handler.
  void requestCallBack(engine::HttpClient* sender, engine::HttpResponse* response);

 private:
  void onResponse(engine::HttpClient* sender, engine::HttpResponse* response);

  engine::ScriptHandler m_handler;
};
