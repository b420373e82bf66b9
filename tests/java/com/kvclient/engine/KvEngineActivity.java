package com.kvclient.engine;

import kvtest.Calls;

/** Stands where the engine's activity stands: the static calls the native side makes into it. */
public final class KvEngineActivity {
  private KvEngineActivity() {}

  public static void openURL(String url) { Calls.enter("openURL", url); }
  public static void chargeWX(String text) { Calls.enter("chargeWX", text); }
  public static void addUserWX(String text) { Calls.enter("addUserWX", text); }
}
