// The one object through which the login scripts reach the platform's account and payment SDK:
// answers from "sdkConfig.plist" (read once, through the engine's file utilities, so from a mounted
// package too), forwards requests to Java and calls the scripts' handlers back on the engine thread.
#pragma once

#include <string>

#include "engine/platform/PlistValue.h"
#include "engine/script/ScriptHandler.h"

class KvLoginManager {
 public:
  // Created on first use; deleting it (scripts may) lets the next getInstance build a fresh manager.
  static KvLoginManager* getInstance();
  ~KvLoginManager();
  KvLoginManager(const KvLoginManager&) = delete;
  KvLoginManager& operator=(const KvLoginManager&) = delete;

  // Each replaces its handler and frees the one before; the last go with the manager.
  void setLuaCallback(engine::ScriptHandler handler);
  void setLuaRequestServerListCB(engine::ScriptHandler handler);
  void setLuaBridgeAuthCB(engine::ScriptHandler handler);
  void setLuaWaitViewCB(engine::ScriptHandler handler);
  void setLogOutHandler(engine::ScriptHandler handler);

  void requestLogin();
  void requestServerList();
  void gotoBridgeAuth();
  // Calls the log-out handler with event 0 whatever the flag.
  void excuteLogOutCallBack(bool flag);
  // Not visible to scripts: the publisher's login entry stores what it built.
  void setAuthData(const std::string& data);
  std::string getAuthData();

  std::string getBridgeUrl();
  std::string getSDKName();
  std::string getServiceUrl();
  std::string getTestLoginSettingUrl();
  std::string getLoginSettingUrl();
  std::string getGameKey();
  std::string getPlatform();
  std::string getQDKey();
  std::string getSuffix();
  // The leading integer of the text; 0 without one, 5 when the configuration could not be read.
  int getQDCode1();
  int getQDCode2();

  std::string getUUid();
  std::string getAppKey();
  std::string getClientKey();
  bool needShowUserCenter();
  bool needShowCustomTopupView();

  void setPlayerId(const char* id);
  std::string getPlayerId();
  void setServerId(const char* id);
  std::string getServerId();

  void changeUser();
  void submitExtendData(const char* data);
  void chargeWX(const char* data);
  void openPay(const char* url, int amount);
  void addUserWX(const char* text);

  // Accepted without effect.
  void onLoginResult(int code, const char* text);
  void getServerListSuccess(const char* text);
  void bridgeAuthSuccess(const char* text);
  void showWaitView(int kind);
  void hideWaitView();
  void executePayCallback(int a, int b);
  void showUserCenter();
  void logout();
  void openPayWithCustomAmount(const char* text);
  void setPlayerName(const char* name);
  void initPaymentObserver();

  // The auth data the publisher's login produces from the text it reports.
  static std::string buildAuthData(const std::string& text);

 private:
  KvLoginManager();
  std::string configText(const char* key) const;
  int configCode(const char* key) const;

  engine::PlistValue config_;  // null when the file could not be read
  std::string authData_;
  std::string playerId_;
  std::string serverId_;
  engine::ScriptHandler loginHandler_;
  engine::ScriptHandler serverListHandler_;
  engine::ScriptHandler bridgeAuthHandler_;
  engine::ScriptHandler waitViewHandler_;
  engine::ScriptHandler logOutHandler_;
};
