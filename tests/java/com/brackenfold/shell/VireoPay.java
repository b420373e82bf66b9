package com.brackenfold.shell;

import kvtest.Calls;

/** Stands where the shell's pay class stands. */
public final class VireoPay {
  private VireoPay() {}

  public static void pay(String text, int n) { Calls.enter("pay", text, n); }
}
