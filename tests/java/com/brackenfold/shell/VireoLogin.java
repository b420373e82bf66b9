package com.brackenfold.shell;

import kvtest.Calls;

/**
 * Stands where the shell's login class stands. isAccountManger and showAccountManger are left out on
 * purpose, as are getQDCode2 and getBackupLoginSettingUrl: the native side must cope without them.
 */
public final class VireoLogin {
  private VireoLogin() {}

  public static void getSrvListSuccess(String text) { Calls.enter("getSrvListSuccess", text); }
  public static void bridgeAuthSuccess(String text) { Calls.enter("bridgeAuthSuccess", text); }
  public static String getLoginSettingUrl() { Calls.enter("getLoginSettingUrl"); return Calls.textResult(); }
  public static String getBridgeUrl() { Calls.enter("getBridgeUrl"); return Calls.textResult(); }
  public static String getQDKey() { Calls.enter("getQDKey"); return Calls.textResult(); }
  public static String getGameKey() { Calls.enter("getGameKey"); return Calls.textResult(); }
  public static String getUUid() { Calls.enter("getUUid"); return Calls.textResult(); }
  public static String getSuffix() { Calls.enter("getSuffix"); return Calls.textResult(); }
  public static String getPlatform() { Calls.enter("getPlatform"); return Calls.textResult(); }
  public static String getAuthData() { Calls.enter("getAuthData"); return Calls.textResult(); }
  public static int getQDCode1() { Calls.enter("getQDCode1"); return 41; }
  public static void submitExtendData(String text) { Calls.enter("submitExtendData", text); }
  public static void selectServer(int id) { Calls.enter("selectServer", id); }
  public static boolean needShowUserCenter() { Calls.enter("needShowUserCenter"); return true; }
  public static void showUserCenter() { Calls.enter("showUserCenter"); }
  public static void logout() { Calls.enter("logout"); }
  public static boolean needShowCustomTopupView() { Calls.enter("needShowCustomTopupView"); return true; }
  public static void loginError(int code) { Calls.enter("loginError", code); }

  public static native void native_loginSuccess();
  public static native void native_getServerList();
  public static native void native_excuteLogOutCallBack();
  public static native void native_sdkLogout(int flag);
  public static native void native_onPayState(int a, int b);
  public static native void native_showWaitView(int kind);
  public static native void native_hideWaitView();
  public static native void native_getSelectServer();
  public static native void native_cancelUpdate();
  public static native void native_getCurrentPlayerInfo();
  public static native void native_disConnectGameServer();
}
