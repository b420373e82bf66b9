package com.oskel;

import kvtest.Calls;

/** Stands where the publisher SDK's class stands. */
public final class CallJava {
  private CallJava() {}

  public static void initCall(String text, int n) { Calls.enter("initCall", text, n); }
  public static void loginCall(String text) { Calls.enter("loginCall", text); }
  public static void changeUser(String text) { Calls.enter("changeUser", text); }
  public static void setRoleInfoCall(String text) { Calls.enter("setRoleInfoCall", text); }
  public static void payCall(String text) { Calls.enter("payCall", text); }
  public static void CloseCall() { Calls.enter("CloseCall"); }

  public static native void loginsucess(String text);
  public static native void logoutsucess(String text);
  public static native void paysucess(String text, int code);
}
