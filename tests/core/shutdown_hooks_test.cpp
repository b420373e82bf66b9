/*
 * Checks the process-wide list of functions to run at shutdown. Each hook appends its name to the
 * fixture's list, so the tests can read the order in which a run called them. A run goes from the
 * newest hook to the oldest and uses them up, so a second run finds only what was added since.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/ShutdownHooks.h"
#include "tests/support/LogCapture.h"

namespace {

class ShutdownHooksTest : public ::testing::Test {
 protected:
  // The hooks capture the fixture, so none may stay registered after it is gone.
  void TearDown() override { engine::resetShutdownHooksForTest(); }
  std::function<void()> record(const std::string& name) {
    return [this, name] { order.push_back(name); };
  }
  std::vector<std::string> order;
};

TEST_F(ShutdownHooksTest, RunInReverseOnceAndSkipRemoved) {
  engine::addShutdownHook("net", record("net"));
  unsigned download = engine::addShutdownHook("download", record("download"));
  engine::addShutdownHook("package", record("package"));
  EXPECT_NE(download, 0u);
  EXPECT_TRUE(engine::removeShutdownHook(download));
  // An id works once; removing it again reports false.
  EXPECT_FALSE(engine::removeShutdownHook(download));
  engine::runShutdownHooks();
  EXPECT_EQ(order, (std::vector<std::string>{"package", "net"}));
  engine::runShutdownHooks();
  EXPECT_EQ(order.size(), 2u);
}

TEST_F(ShutdownHooksTest, HookAddedWhileRunningWaitsForNextRun) {
  engine::addShutdownHook("outer", [this] {
    order.push_back("outer");
    // The name goes to the list only in the second run, so a run does not pick up hooks added by
    // its own hooks.
    engine::addShutdownHook("late", record("late"));
  });
  engine::runShutdownHooks();
  EXPECT_EQ(order, (std::vector<std::string>{"outer"}));
  engine::runShutdownHooks();
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "late"}));
}

TEST_F(ShutdownHooksTest, ThrowingHookIsLoggedAndEarlierOnesStillRun) {
  kvtest::LogCapture capture;
  engine::addShutdownHook("first", record("first"));
  // Added last, so it runs first, and the throw comes before the other hook has had its turn.
  engine::addShutdownHook("bad", [] { throw std::runtime_error("stuck"); });
  engine::runShutdownHooks();
  EXPECT_EQ(order, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(capture.has("shutdown hook bad failed: stuck"));
}

TEST_F(ShutdownHooksTest, ResetForgetsWithoutRunning) {
  unsigned id = engine::addShutdownHook("x", record("x"));
  engine::resetShutdownHooksForTest();
  engine::runShutdownHooks();
  EXPECT_TRUE(order.empty());
  // The reset also makes ids handed out earlier unknown.
  EXPECT_FALSE(engine::removeShutdownHook(id));
}

}  // namespace
