/*
 * Checks the queue that carries work from other threads to the engine thread. runOnEngineThread()
 * stores a task, drainMainThreadQueue() runs the stored tasks in order on the calling thread and
 * returns how many it took, and the thread that drained last counts as the engine thread.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/base/MainThreadQueue.h"
#include "tests/support/LogCapture.h"

namespace {

class MainThreadQueueTest : public ::testing::Test {
 protected:
  // A test may end with a task still queued that refers to its locals, so nothing may carry over
  // into the next test.
  void TearDown() override { engine::clearMainThreadQueue(); }
};

TEST_F(MainThreadQueueTest, RunsInOrderOnDrainOnly) {
  std::vector<int> ran;
  for (int i = 0; i < 3; ++i) engine::runOnEngineThread([&ran, i] { ran.push_back(i); });
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(engine::drainMainThreadQueue(), 3u);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(engine::drainMainThreadQueue(), 0u);
}

TEST_F(MainThreadQueueTest, TaskQueuedWhileDrainingRunsNextDrain) {
  int runs = 0;
  // The task queues itself again. A drain that ran until the queue was empty would not come back,
  // so it must take just the tasks present at its start.
  std::function<void()> again = [&] {
    ++runs;
    engine::runOnEngineThread(again);
  };
  engine::runOnEngineThread(again);
  EXPECT_EQ(engine::drainMainThreadQueue(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(engine::drainMainThreadQueue(), 1u);
  EXPECT_EQ(runs, 2);
}

TEST_F(MainThreadQueueTest, TasksFromManyThreadsAllArrive) {
  int sum = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&sum] {
      for (int i = 0; i < 250; ++i) engine::runOnEngineThread([&sum] { ++sum; });
    });
  }
  // With the threads joined, 4 * 250 tasks are queued. sum needs no lock, because the increments
  // run inside the drain on this thread.
  for (auto& t : threads) t.join();
  EXPECT_EQ(engine::drainMainThreadQueue(), 1000u);
  EXPECT_EQ(sum, 1000);
}

TEST_F(MainThreadQueueTest, ThrowingTaskIsLoggedAndLaterTasksStillRun) {
  kvtest::LogCapture capture;
  bool after = false;
  engine::runOnEngineThread([] { throw std::runtime_error("boom"); });
  engine::runOnEngineThread([&after] { after = true; });
  engine::drainMainThreadQueue();
  EXPECT_TRUE(after);
  EXPECT_TRUE(capture.has("engine thread task failed: boom"));
}

TEST_F(MainThreadQueueTest, ClearDropsWithoutRunning) {
  bool ran = false;
  engine::runOnEngineThread([&ran] { ran = true; });
  engine::clearMainThreadQueue();
  EXPECT_EQ(engine::drainMainThreadQueue(), 0u);
  EXPECT_FALSE(ran);
}

TEST_F(MainThreadQueueTest, TheEngineThreadIsTheOneThatDrains) {
  bool onDrainer = false;
  std::thread drainer([&onDrainer] {
    engine::drainMainThreadQueue();
    onDrainer = engine::isEngineThread();
  });
  drainer.join();
  EXPECT_TRUE(onDrainer);
  // The other thread drained last, so this one does not qualify until it drains itself.
  EXPECT_FALSE(engine::isEngineThread());
  engine::drainMainThreadQueue();
  EXPECT_TRUE(engine::isEngineThread());
}

}  // namespace
