package kvtest;

import java.util.ArrayList;
import java.util.List;

/** What the stand-in classes were asked, and how they answer: the native tests read and steer it. */
public final class Calls {
  private static final List<String> calls = new ArrayList<>();
  private static String throwIn = "";
  private static String textResult = "";
  private static String lastText;
  private static Thread lastThread;

  private Calls() {}

  /** Records a call; throws when the test asked this method to throw. */
  public static synchronized void enter(String method, Object... args) {
    StringBuilder line = new StringBuilder(method).append('(');
    for (int i = 0; i < args.length; i++) {
      if (i > 0) line.append(", ");
      line.append(args[i]);
      if (args[i] instanceof String || args[i] == null) lastText = (String) args[i];
    }
    calls.add(line.append(')').toString());
    lastThread = Thread.currentThread();
    if (method.equals(throwIn)) throw new IllegalStateException("stand-in " + method + " throws");
  }

  /** Every call since the last take, one per line, and forgets them. */
  public static synchronized String take() {
    String all = String.join("\n", calls);
    calls.clear();
    return all;
  }

  public static synchronized void reset() {
    calls.clear();
    throwIn = "";
    textResult = "";
    lastText = null;
    lastThread = null;
  }

  public static synchronized void throwIn(String method) { throwIn = method; }
  public static synchronized void setTextResult(String text) { textResult = text; }
  public static synchronized String textResult() { return textResult; }
  public static synchronized String lastText() { return lastText; }

  /** "name daemon alive" of the thread that made the last call. */
  public static synchronized String lastThread() {
    if (lastThread == null) return "";
    return lastThread.getName() + " " + lastThread.isDaemon() + " " + lastThread.isAlive();
  }

  /**
   * Calls a public static method, found by its name, on a new Java thread, times times, and waits for
   * the thread: its int parameters take a, then b, and a String parameter takes text.
   */
  public static void onNewThread(String className, String method, int a, int b, String text, int times)
      throws Exception {
    java.lang.reflect.Method target = null;
    for (java.lang.reflect.Method m : Class.forName(className).getMethods()) {
      if (m.getName().equals(method)) target = m;
    }
    if (target == null) throw new NoSuchMethodException(className + "." + method);
    Class<?>[] types = target.getParameterTypes();
    Object[] args = new Object[types.length];
    int ints = 0;
    for (int i = 0; i < types.length; i++) {
      args[i] = types[i] == String.class ? text : Integer.valueOf(ints++ == 0 ? a : b);
    }
    java.lang.reflect.Method call = target;
    Exception[] failure = new Exception[1];
    Thread thread = new Thread(() -> {
      try {
        for (int i = 0; i < times; i++) call.invoke(null, args);
      } catch (ReflectiveOperationException e) {
        failure[0] = e;
      }
    }, "java-caller");
    thread.start();
    thread.join();
    if (failure[0] != null) throw failure[0];
  }
}
