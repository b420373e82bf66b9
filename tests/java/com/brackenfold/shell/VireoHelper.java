package com.brackenfold.shell;

/** Stands where the shell's helper class stands: only its entries into the native side. */
public final class VireoHelper {
  private VireoHelper() {}

  public static native void native_baiduShareCallback(int handler, int code);
  public static native void native_appUpdateType(int type, int tag);
}
