// The game simulator: the scripts' way to the game server (one TCP connection whose messages go to
// the priority notification centre) and to plain HTTP requests. Leans on the network system, the
// notification centre, the engine's HTTP client and the script handler calls.
#pragma once

#include <map>
#include <string>

#include "engine/base/Object.h"
#include "engine/script/ScriptHandler.h"

namespace engine {
class HttpClient;
class HttpResponse;
class Scene;
}  // namespace engine

class ActionEventBase;
class EventArgs;
class iBinaryWriter;
class KvCommunicationListener;
class KvGamePresenter;
class KvHttpResponseListener;
class KvTcpConnectionListener;
class NetSystem;
class Network;

class KvGameSimulator : public engine::Object {
 public:
  // Public for the scripts' new and delete; only the shared simulator has a connection.
  KvGameSimulator() = default;
  ~KvGameSimulator() override;

  static KvGameSimulator* sharedGameSimulator();
  // Destroys the simulator with its presenter and releases the message factory.
  static void purgeGameSimulator();

  // Once: creates the connection and subscribes to its events.
  void enableTcpCommService();
  // False without enableTcpCommService or when the server cannot be reached. The handler (kept
  // whatever the result, unless there is no connection) is later called with 0 when connected or
  // with the nonzero close code.
  bool tcpConnect(const char* host, int port, engine::ScriptHandler handler);
  void tcpDisConnect();
  bool isTcpConnect();
  // The handler it replaces is freed.
  void setTpcConnectionHandler(engine::ScriptHandler handler);

  // Starts a message with its id; null without a connection.
  iBinaryWriter* getBinaryWriter(int id);
  // Sends the message begun with getBinaryWriter (the argument is not used); false when discarded.
  bool sendTcpActionEventInLua(iBinaryWriter* writer);
  bool sendTcpActionEvent(ActionEventBase* event);
  bool tick();

  bool onTcpConnect(const EventArgs& args);
  bool onTcpRecv(const EventArgs& args);
  bool onTcpClose(const EventArgs& args);
  void onRecvGameEvent(ActionEventBase* event);

  void setTcpConnectionListener(KvTcpConnectionListener* listener) { m_tcpConnectionListener = listener; }
  void setCommunicationListener(KvCommunicationListener* listener) { m_communicationListener = listener; }
  void setHttpResponseListener(KvHttpResponseListener* listener) { m_httpResponseListener = listener; }

  // A failed answer (not 200) of a tagged request with a fallback address is retried once there.
  void sendGetHttpRequest(const char* url, const char* tag, const char* fallbackUrl);
  void sendPostHttpReuqest(const char* url, const char* data, int length, const char* tag, const char* fallbackUrl);
  void onHttpRequestCompleted(engine::HttpClient* sender, engine::HttpResponse* response);

  Network* getNetwork() const { return m_network; }

  // The scene presenter in use (null for a simulator that scripts made with new) and its root scene.
  KvGamePresenter* getGamePresenter() const { return m_gamePresenter; }
  engine::Scene* getPresenterScene() const;

 private:
  bool init();
  void sendHttpRequest(const char* url, const char* data, int length, const char* tag, const char* fallbackUrl,
                       bool post);

  NetSystem* m_netSystem = nullptr;
  Network* m_network = nullptr;
  KvGamePresenter* m_gamePresenter = nullptr;  // retained
  KvTcpConnectionListener* m_tcpConnectionListener = nullptr;
  KvCommunicationListener* m_communicationListener = nullptr;
  KvHttpResponseListener* m_httpResponseListener = nullptr;
  engine::ScriptHandler m_tcpConnectionHandler;
  std::map<std::string, std::string> m_fallbackUrls;
};
