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

  /** Calls a static method without arguments on a new Java thread, times times, and waits for it. */
  public static void onNewThread(String className, String method, int times) throws Exception {
    java.lang.reflect.Method target = Class.forName(className).getMethod(method);
    Thread thread = new Thread(() -> {
      try {
        for (int i = 0; i < times; i++) target.invoke(null);
      } catch (ReflectiveOperationException e) {
        throw new IllegalStateException(e);
      }
    }, "java-caller");
    thread.start();
    thread.join();
  }
}
