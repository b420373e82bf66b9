/*
 * Builds an engine HTTP request from a script's arguments, sends it and passes the answer to the
 * registered script handler. The object retains itself for each request in send and releases
 * itself in onResponse, so the two must stay paired.
 */
#include "framework/orvane/download/HttpTools.h"

#include <string>
#include <utility>

#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/script/LuaEngine.h"

namespace {

// Query strings often carry session data; logs keep only the address.
std::string withoutQuery(const char* url) {
  std::string text = url ? url : "";
  size_t cut = text.find_first_of("?#");
  return cut == std::string::npos ? text : text.substr(0, cut);
}

}  // namespace

HttpTools* HttpTools::getInstance() {
  static HttpTools* instance = new HttpTools();
  return instance;
}

// Answers still on their way go to the new handler, since it is looked up when the answer arrives
// and not when the request is sent.
void HttpTools::registLuaCallBack(engine::ScriptHandler handler) { m_handler = std::move(handler); }

void HttpTools::send(const char* url, int type, const char* tag, const char* data, int length) {
  engine::HttpRequest* request = new engine::HttpRequest();
  engine::log("HttpTools::send http url %s type = %d tag =%s ", withoutQuery(url).c_str(), type, tag ? tag : "");
  request->setTag(tag ? tag : "");
  request->setUrl(url ? url : "");
  // Null data or a length of 0 or less sends the request without a body.
  if (length > 0 && data) request->setRequestData(data, static_cast<size_t>(length));
  if (type == kTypePost) {
    request->setRequestType(engine::HttpRequest::Type::POST);
  } else if (type == kTypeGet) {
    request->setRequestType(engine::HttpRequest::Type::GET);
  }
  request->setResponseCallback(this, httpresponse_selector(HttpTools::onResponse));
  // Given back once the answer has been handled.
  retain();
  engine::HttpClient::getInstance()->send(request);
  request->release();
}

void HttpTools::onResponse(engine::HttpClient* sender, engine::HttpResponse* response) {
  requestCallBack(sender, response);
  // Comes last, as it may destroy this object, and stands outside requestCallBack so that its
  // early returns cannot skip it.
  release();
}

void HttpTools::requestCallBack(engine::HttpClient*, engine::HttpResponse* response) {
  if (!response) return;
  engine::LuaEngine* lua = m_handler.engine();
  if (!lua) return;
  const std::vector<char>& body = response->getResponseData();
  // The copy gives a valid pointer even for an empty body; the length is passed along because a
  // body may contain zero bytes.
  const std::string text(body.begin(), body.end());
  const int code = static_cast<int>(response->getResponseCode());
  engine::log("HttpTools::requestCallBack http state:%d", code);
  lua->executeHttpEvent(m_handler.get(), code, response->getHttpRequest()->getTag().c_str(), text.data(),
                        static_cast<int>(text.size()));
}
