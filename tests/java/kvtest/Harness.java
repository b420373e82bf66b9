package kvtest;

/**
 * Runs native GoogleTest cases inside this JVM: loads the test library, which brings the project's
 * shared library with it (that library's load hook runs and its entries bind), then hands the main
 * thread, the engine thread from then on, to the cases. Arguments: the test library's path, then
 * GoogleTest options.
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
