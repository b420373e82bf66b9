/*
 * Answers the login scripts from a configuration dictionary loaded in the constructor, passes
 * login, role and payment requests on to Java, and calls stored script handlers. The handlers must
 * be set before the request that uses them, since a handler without an engine is skipped silently.
 * Auth data, player id and server id are merely kept here between a setter and its getter. Several
 * operations have empty bodies, so calling them changes nothing.
 */
#include "platform/android/KvLoginManager.h"

#include <cstring>
#include <utility>

#include "engine/base/Log.h"
#include "engine/platform/PlistReader.h"
#include "engine/script/LuaEngine.h"
#include "framework/orvane/utils/KvStringUtil.h"
#include "platform/android/CallJava.h"
#include "platform/android/KvGameHelper.h"

namespace {

KvLoginManager* gInstance = nullptr;

// Sends an empty event name with its length 0 and code 0, so the script can tell the events apart
// only by which handler was called.
void callLoginHandler(const engine::ScriptHandler& handler) {
  if (engine::LuaEngine* lua = handler.engine()) lua->executeLoginCB(handler.get(), "", 0, 0);
}

}  // namespace

KvLoginManager* KvLoginManager::getInstance() {
  if (!gInstance) gInstance = new KvLoginManager();
  return gInstance;
}

KvLoginManager::KvLoginManager() {
  engine::PlistValue config = engine::PlistReader::parseFile("sdkConfig.plist");
  // Anything but a dictionary is discarded, so config_ is either a dictionary or still null;
  // configCode relies on this to recognise a failed load.
  if (config.isDict()) config_ = std::move(config);
}

KvLoginManager::~KvLoginManager() {
  // Clears the shared pointer so that getInstance does not hand out a deleted object. The next
  // manager reads the configuration again and starts without handlers, ids or auth data.
  if (gInstance == this) gInstance = nullptr;
}

std::string KvLoginManager::configText(const char* key) const {
  const engine::PlistValue& value = config_[key];
  // Values are not converted: a number stored as a plist integer gives "" here, so the codes read
  // by configCode have to be stored as strings.
  return value.type() == engine::PlistValue::Type::String ? value.asString() : "";
}

int KvLoginManager::configCode(const char* key) const {
  // A failed load answers 5, which differs from the 0 given when the file was read but the key is
  // absent or holds no number.
  if (!config_.isDict()) return 5;
  // Preset because the conversion's outcome is not looked at: "12" gives 12, and a text without a
  // number leaves 0.
  int code = 0;
  KvStringUtil::toInt(configText(key).c_str(), code);
  return code;
}

void KvLoginManager::setLuaCallback(engine::ScriptHandler handler) { loginHandler_ = std::move(handler); }
void KvLoginManager::setLuaRequestServerListCB(engine::ScriptHandler handler) { serverListHandler_ = std::move(handler); }
void KvLoginManager::setLuaBridgeAuthCB(engine::ScriptHandler handler) { bridgeAuthHandler_ = std::move(handler); }
void KvLoginManager::setLuaWaitViewCB(engine::ScriptHandler handler) { waitViewHandler_ = std::move(handler); }
void KvLoginManager::setLogOutHandler(engine::ScriptHandler handler) { logOutHandler_ = std::move(handler); }

void KvLoginManager::requestLogin() {
  engine::log("KvLoginManager::requestLogin() begin");
  // This only starts the login on the Java side; no script handler is called from here.
  CallJava::loginCall();
  engine::log("KvLoginManager::requestLogin() end");
}

void KvLoginManager::requestServerList() {
  engine::log("KvLoginManager::requestServerList()");
  // No server is contacted at this point: the request goes straight back to the script's own
  // handler, which does the fetching or supplies the list.
  callLoginHandler(serverListHandler_);
}

// KvLoginSchedule calls this from its queued step, which brings a login report from any Java
// thread to the engine thread before Lua is touched.
void KvLoginManager::gotoBridgeAuth() { callLoginHandler(bridgeAuthHandler_); }

void KvLoginManager::excuteLogOutCallBack(bool) {
  // Uses a control event, unlike the login handlers above, so the script function receives
  // different arguments.
  if (engine::LuaEngine* lua = logOutHandler_.engine()) lua->executeControlEvent(logOutHandler_.get(), 0);
}

void KvLoginManager::setAuthData(const std::string& data) { authData_ = data; }
std::string KvLoginManager::getAuthData() { return authData_; }

// The reported text fills both the password and the user name, and tstamp is fixed at 0: "u1"
// gives "passWord=u1&userName=u1&sign=" followed by the two build constants.
std::string KvLoginManager::buildAuthData(const std::string& text) {
  return "passWord=" + text + "&" + "userName=" + text + "&sign=" + KV_AUTH_SIGN + "&tstamp=0&gameKey=" +
         KV_AUTH_GAME_KEY;
}

// The keys mix several spellings and must match the plist letter for letter; a key that is absent
// gives "" rather than an error.
std::string KvLoginManager::getBridgeUrl() { return configText("AuthUrl"); }
std::string KvLoginManager::getSDKName() { return configText("ThreePartyName"); }
std::string KvLoginManager::getServiceUrl() { return configText("Service_Url"); }
std::string KvLoginManager::getTestLoginSettingUrl() { return configText("testerLoginSettingUrl"); }
std::string KvLoginManager::getLoginSettingUrl() { return configText("LoginSettingUrl"); }
std::string KvLoginManager::getGameKey() { return configText("Game_Key"); }
std::string KvLoginManager::getPlatform() { return configText("Platform"); }
std::string KvLoginManager::getQDKey() { return configText("QD_Key"); }
std::string KvLoginManager::getSuffix() { return configText("Suffix"); }
int KvLoginManager::getQDCode1() { return configCode("QD_Code1"); }
int KvLoginManager::getQDCode2() { return configCode("QD_Code2"); }

std::string KvLoginManager::getUUid() { return "zzzz"; }
std::string KvLoginManager::getAppKey() { return ""; }
std::string KvLoginManager::getClientKey() { return ""; }
bool KvLoginManager::needShowUserCenter() { return true; }
bool KvLoginManager::needShowCustomTopupView() { return false; }

// Null is turned into "" because assigning a null pointer to a std::string is undefined.
void KvLoginManager::setPlayerId(const char* id) { playerId_ = id ? id : ""; }
std::string KvLoginManager::getPlayerId() { return playerId_; }
void KvLoginManager::setServerId(const char* id) { serverId_ = id ? id : ""; }
std::string KvLoginManager::getServerId() { return serverId_; }

void KvLoginManager::changeUser() { CallJava::changeUser(); }

// Role and payment payloads stay out of the log: only their length is written.
void KvLoginManager::submitExtendData(const char* data) {
  engine::log("KvLoginManager::submitExtendData() begin");
  CallJava::setRoleInfoCall(data);
  engine::log("KvLoginManager::submitExtendData() end");
  // The 0 for null takes on the type of strlen's result, so the argument matches %zu in both
  // cases.
  engine::log("KvLoginManager::submitExtendData extendData length %zu ", data ? std::strlen(data) : 0);
}

void KvLoginManager::chargeWX(const char* data) {
  engine::log("KvLoginManager::chargeWX() begin length %zu", data ? std::strlen(data) : 0);
  CallJava::payCall(data);
  engine::log("KvLoginManager::chargeWX() end");
}

// The amount is ignored; the page behind the URL has to know it already.
void KvLoginManager::openPay(const char* url, int) { KvGameHelper::openURL(url); }
void KvLoginManager::addUserWX(const char* text) { KvGameHelper::addUserWX(text); }

void KvLoginManager::onLoginResult(int, const char*) {}
void KvLoginManager::getServerListSuccess(const char*) {}
void KvLoginManager::bridgeAuthSuccess(const char*) {}
void KvLoginManager::showWaitView(int) {}
void KvLoginManager::hideWaitView() {}
void KvLoginManager::executePayCallback(int, int) {}
void KvLoginManager::showUserCenter() {}
void KvLoginManager::logout() {}
void KvLoginManager::openPayWithCustomAmount(const char*) {}
void KvLoginManager::setPlayerName(const char*) {}
void KvLoginManager::initPaymentObserver() {}
