package kvtest;

/**
 * Runs native GoogleTest cases inside this JVM: loads the test library (the project's code and the
 * cases; its load hook runs and its entries bind), then hands the main thread, which is the engine
 * thread from then on, to the cases. Arguments: the library's path, then GoogleTest options.
 */
public final class Harness {
  private Harness() {}

  public static void main(String[] args) {
    System.load(args[0]);
    System.exit(runTests(args));
  }

  private static native int runTests(String[] args);

  /** One frame of the engine's loop, stepped from Java the way the activity's renderer steps it. */
  public static native void stepFrame(float dt);
}
