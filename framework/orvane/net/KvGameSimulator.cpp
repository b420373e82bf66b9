/*
 * Ties one shared object to the game's TCP and HTTP traffic. For TCP, enableTcpCommService has to
 * come before connecting, packing or sending, since those give up while m_network is null;
 * connect, receive and close events then come back through slots bound to member functions and go
 * on to native listeners, the script handler or the notification center. For HTTP, a request takes
 * a reference to the simulator, so the object can outlive purgeGameSimulator until the answer
 * arrives. A request that fails can be sent once more to a fallback address, found by its tag.
 */
#include "framework/orvane/net/KvGameSimulator.h"

#include <cstring>
#include <utility>

#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/script/LuaEngine.h"
#include "framework/orvane/game/KvGamePresenter.h"
#include "framework/orvane/game/KvPriorityNotificationCenter.h"
#include "framework/orvane/net/KvCommunicationListener.h"
#include "framework/orvane/net/KvHttpResponseListener.h"
#include "framework/orvane/net/KvTcpConnectionListener.h"
#include "framework/orvane/net/MFNetCloseEvent.h"
#include "framework/orvane/net/MFNetConnectEvent.h"
#include "framework/orvane/net/MemberFunctionSlot.h"
#include "framework/orvane/net/MessageFacotry.h"
#include "framework/orvane/net/NetCloseEvent.h"
#include "framework/orvane/net/NetConnectEvent.h"
#include "framework/orvane/net/NetRecvEvent.h"
#include "framework/orvane/net/NetSystem.h"
#include "framework/orvane/net/Network.h"
#include "framework/orvane/stream/BinaryReaderNet.h"
#include "framework/orvane/stream/BinaryWriterNet.h"

namespace {

KvGameSimulator* s_simulator = nullptr;
const int kHttpTimeoutSeconds = 15;

void callHandler(const engine::ScriptHandler& handler, int code) {
  if (engine::LuaEngine* lua = handler.engine()) lua->executeControlEvent(handler.get(), code);
}

}  // namespace

KvGameSimulator* KvGameSimulator::sharedGameSimulator() {
  if (!s_simulator) {
    s_simulator = new KvGameSimulator();
    s_simulator->init();
  }
  return s_simulator;
}

void KvGameSimulator::purgeGameSimulator() {
  KvGameSimulator* simulator = s_simulator;
  // Cleared before the release, so the next sharedGameSimulator call builds a new object even if
  // pending requests keep this one alive.
  s_simulator = nullptr;
  // HTTP requests in flight hold references of their own; the connection goes now.
  if (simulator) {
    delete simulator->m_netSystem;
    // Nulled because the destructor deletes this pointer too, perhaps much later. It also makes
    // tick return false and keeps enableTcpCommService from opening a network on a purged
    // simulator.
    simulator->m_netSystem = nullptr;
    simulator->m_network = nullptr;
    simulator->release();
  }
  MessageFacotry::purgeMessageFacotry();
}

bool KvGameSimulator::init() {
  m_netSystem = new NetSystem();
  m_netSystem->Run();
  m_gamePresenter = KvGamePresenter::gamePresenter();
  // Balanced by the release in the destructor, which purging may delay until the last HTTP answer.
  m_gamePresenter->retain();
  engine::HttpClient* client = engine::HttpClient::getInstance();
  client->setTimeoutForConnect(kHttpTimeoutSeconds);
  client->setTimeoutForRead(kHttpTimeoutSeconds);
  return true;
}

KvGameSimulator::~KvGameSimulator() {
  // After a purge a newer simulator may already be the shared one, and the late destruction of the
  // old one must not clear it.
  if (s_simulator == this) s_simulator = nullptr;
  delete m_netSystem;
  if (m_gamePresenter) m_gamePresenter->release();
}

engine::Scene* KvGameSimulator::getPresenterScene() const {
  return m_gamePresenter ? m_gamePresenter->scene() : nullptr;
}

void KvGameSimulator::enableTcpCommService() {
  // A repeated call stops here, so the three handlers are subscribed once and an event is not
  // delivered twice.
  if (m_network || !m_netSystem) return;
  m_network = m_netSystem->CreateNetwork();
  m_network->SubscribeEvent(Network::ConnectEvent,
                            new SubscriberSlot(new MemberFunctionSlot<KvGameSimulator>(&KvGameSimulator::onTcpConnect, this)));
  m_network->SubscribeEvent(Network::RecvEvent,
                            new SubscriberSlot(new MemberFunctionSlot<KvGameSimulator>(&KvGameSimulator::onTcpRecv, this)));
  m_network->SubscribeEvent(Network::CloseEvent,
                            new SubscriberSlot(new MemberFunctionSlot<KvGameSimulator>(&KvGameSimulator::onTcpClose, this)));
}

bool KvGameSimulator::tcpConnect(const char* host, int port, engine::ScriptHandler handler) {
  if (!m_network) return false;
  bool connecting = m_network->Connect(host, static_cast<uint16_t>(port), 0);
  // Stored whether or not Connect reports success, replacing the earlier handler. With no network
  // the method has already returned, and the earlier handler stays.
  setTpcConnectionHandler(std::move(handler));
  return connecting;
}

void KvGameSimulator::setTpcConnectionHandler(engine::ScriptHandler handler) {
  m_tcpConnectionHandler = std::move(handler);
}

void KvGameSimulator::tcpDisConnect() {
  if (m_network) m_network->Disconnect();
}

bool KvGameSimulator::isTcpConnect() { return m_network && m_network->IsConnect(); }

// Begins a message and writes its 16-bit id, leaving the caller to write the body and then call
// sendTcpActionEventInLua. The cast keeps the low 16 bits: id 40000 is written as -25536, the same
// bit pattern that WriteUShort gives in sendTcpActionEvent.
iBinaryWriter* KvGameSimulator::getBinaryWriter(int id) {
  if (!m_network) return nullptr;
  BinaryWriterNet* writer = m_network->BeginPack();
  writer->WriteShort(static_cast<short>(id));
  return writer;
}

// The argument is ignored: what gets sent is the message last begun on m_network, so the packing
// of two messages must not be interleaved.
bool KvGameSimulator::sendTcpActionEventInLua(iBinaryWriter*) { return m_network && m_network->EndPack(); }

bool KvGameSimulator::sendTcpActionEvent(ActionEventBase* event) {
  if (!m_network || !KV_CHECK(event != nullptr)) return false;
  BinaryWriterNet* writer = m_network->BeginPack();
  writer->WriteUShort(event->getMessageId());
  // The body follows the id directly, the order in which onTcpRecv reads an incoming message.
  event->packToBuffer(writer);
  return m_network->EndPack();
}

bool KvGameSimulator::tick() { return m_netSystem && m_netSystem->Tick(); }

bool KvGameSimulator::onTcpConnect(const EventArgs& args) {
  const NetConnectEvent& connect = static_cast<const NetConnectEvent&>(args);
  if (m_tcpConnectionListener) {
    // The event lives on the stack, so a listener must not keep the pointer after handleConnected
    // returns.
    MFNetConnectEvent event(connect.code);
    m_tcpConnectionListener->handleConnected(&event);
  }
  callHandler(m_tcpConnectionHandler, connect.code);
  return true;
}

bool KvGameSimulator::onTcpClose(const EventArgs& args) {
  const NetCloseEvent& close = static_cast<const NetCloseEvent&>(args);
  if (m_tcpConnectionListener) {
    MFNetCloseEvent event(close.code);
    m_tcpConnectionListener->handleDisconnected(&event);
  }
  // Scripts have one handler for both connecting and closing and receive just the code, so the
  // code is all that tells the two apart.
  callHandler(m_tcpConnectionHandler, close.code);
  return true;
}

bool KvGameSimulator::onTcpRecv(const EventArgs& args) {
  const NetRecvEvent& recv = static_cast<const NetRecvEvent&>(args);
  short id = recv.reader->ReadShort();
  // Posted after the id has been read, so observers get the reader at the start of the body. This
  // happens for every message, whether or not a script handler is set.
  KvPriorityNotificationCenter::sharedPriorityNotificationCenter()->postNotification(id, recv.reader);
  // A set script connection handler turns native decoding off: the message then reaches
  // notification observers but not the communication listener.
  if (m_tcpConnectionHandler) return true;
  ActionEventBase* event = MessageFacotry::sharedMessageFacotry()->getMessage(id);
  if (event) {
    event->unpackFromBuffer(recv.reader);
    onRecvGameEvent(event);
  }
  return true;
}

void KvGameSimulator::onRecvGameEvent(ActionEventBase* event) {
  if (m_communicationListener) m_communicationListener->handleRecv(event);
}

void KvGameSimulator::sendGetHttpRequest(const char* url, const char* tag, const char* fallbackUrl) {
  // A request refused here gets no callback at all, so the caller must not wait for an answer
  // under its tag.
  if (!url || !tag) return;
  sendHttpRequest(url, nullptr, 0, tag, fallbackUrl, false);
}

void KvGameSimulator::sendPostHttpReuqest(const char* url, const char* data, int length, const char* tag,
                                          const char* fallbackUrl) {
  if (!url || !data || !tag || length <= 0) return;
  sendHttpRequest(url, data, length, tag, fallbackUrl, true);
}

void KvGameSimulator::sendHttpRequest(const char* url, const char* data, int length, const char* tag,
                                      const char* fallbackUrl, bool post) {
  // Filed under the tag because the completion callback has only the request to go by and reads
  // the tag back from it.
  if (fallbackUrl && *fallbackUrl) m_fallbackUrls.emplace(tag, fallbackUrl);
  engine::HttpRequest* request = new engine::HttpRequest();
  request->setUrl(url);
  request->setRequestType(post ? engine::HttpRequest::Type::POST : engine::HttpRequest::Type::GET);
  if (post) request->setRequestData(data, static_cast<size_t>(length));
  request->setTag(tag);
  request->setResponseCallback(this, httpresponse_selector(KvGameSimulator::onHttpRequestCompleted));
  // Kept alive until the answer, even across purgeGameSimulator.
  retain();
  engine::HttpClient::getInstance()->send(request);
  request->release();
}

// Ends a request or sends it again. With a fallback on file, a first answer of 404 resends the
// same request to the fallback address and the listener hears nothing yet; if that attempt gives
// 500, no fallback is left and the listener receives 500.
void KvGameSimulator::onHttpRequestCompleted(engine::HttpClient* sender, engine::HttpResponse* response) {
  if (!response) return;
  engine::HttpRequest* request = response->getHttpRequest();
  const std::string tag = request->getTag();
  long status = response->getResponseCode();
  auto fallback = m_fallbackUrls.find(tag);
  if (status != 200 && fallback != m_fallbackUrls.end() && sender) {
    request->setUrl(fallback->second);
    // Erased before the resend, so a fallback that fails as well cannot loop.
    m_fallbackUrls.erase(fallback);
    // The retry keeps the reference taken for the first attempt.
    sender->send(request);
    return;
  }
  if (m_httpResponseListener) {
    const std::vector<char>& body = response->getResponseData();
    // The copy adds the terminating zero that the raw body lacks. The listener gets no length, so
    // a body containing a zero byte appears to end there.
    std::string text(body.begin(), body.end());
    m_httpResponseListener->handleHttpResponse(static_cast<int>(status), tag.c_str(), text.c_str());
  }
  // Gives back the reference taken in sendHttpRequest. After a purge it may be the last one and
  // destroy the object, so no member may be used after it.
  release();
}
