/*
 * Checks the two ways a thread scheduler runs a method: on a new thread, or later on the engine
 * thread in deliveries 400 ms apart. The job records what ran and where, and its retain count
 * shows who still holds it. The tests step the engine scheduler and drain the main-thread queue by
 * hand, so nothing happens on the engine thread until a test asks for it. Purging has to wait for
 * running jobs and drop requests not yet delivered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/base/MainThreadQueue.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/director/Scheduler.h"
#include "framework/orvane/game/KvTimeAxis.h"
#include "framework/orvane/net/ThreadScheduler.h"

namespace {

class Job : public engine::Object {
 public:
  void work(engine::Object*) {
    ran = true;
    // A plain field, written before the atomic finished flag is set; a test may read it only after
    // it has seen that flag.
    worker = std::this_thread::get_id();
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished = true;
  }
  void onMain(engine::Object* argument) {
    order.push_back(argument ? 2 : 1);
    if (chain) {
      // Cleared before the new request is made, so the chain is one link long. The follow-up
      // passes no argument and therefore records a 1.
      chain = false;
      ThreadScheduler::sharedThreadScheduler()->runInMainThread(this, method(&Job::onMain), nullptr);
    }
  }
  // Converts to the base-class method pointer the scheduler takes. This is valid only because the
  // object passed along with it is a Job.
  static ThreadScheduler::Method method(void (Job::*m)(engine::Object*)) {
    return static_cast<ThreadScheduler::Method>(m);
  }

  std::atomic<bool> ran{false}, finished{false}, hold{false};
  std::thread::id worker;
  std::vector<int> order;
  bool chain = false;
};

// The scheduler's 400 ms delivery runs on a hand-stepped engine scheduler.
class ThreadSchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engineScheduler = new engine::Scheduler;
    KvTimeAxis::Instance()->setScheduler(engineScheduler);
    threads = ThreadScheduler::sharedThreadScheduler();
  }
  // The order matters: the purge ends the worker threads, the drain then carries out the releases
  // they queued, and only after that is the engine scheduler detached and released.
  void TearDown() override {
    ThreadScheduler::purgeThreadScheduler();
    engine::drainMainThreadQueue();
    KvTimeAxis::Instance()->setScheduler(nullptr);
    engineScheduler->release();
    engine::resetShutdownHooksForTest();
  }

  engine::Scheduler* engineScheduler = nullptr;
  ThreadScheduler* threads = nullptr;
};

TEST_F(ThreadSchedulerTest, JobRunsOnItsOwnThreadAndIsReleasedOnTheEngineThread) {
  Job* job = new Job;
  threads->runInNewThread(job, Job::method(&Job::work), nullptr);
  // One reference belongs to the test and one to the scheduler, which keeps the job alive while
  // its thread runs.
  EXPECT_EQ(job->retainCount(), 2u);
  while (!job->finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  while (threads->getRunningJobCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_NE(job->worker, std::this_thread::get_id());
  EXPECT_EQ(job->retainCount(), 2u) << "the release waits for the engine thread";
  engine::drainMainThreadQueue();
  EXPECT_EQ(job->retainCount(), 1u);
  job->release();
}

TEST_F(ThreadSchedulerTest, MainThreadRequestsRunEvery400Ms) {
  Job* job = new Job;
  Job* argument = new Job;
  threads->runInMainThread(job, Job::method(&Job::onMain), nullptr);
  threads->runInMainThread(job, Job::method(&Job::onMain), argument);
  EXPECT_EQ(argument->retainCount(), 2u);
  // Three steps make 300 ms, short of the delivery; the fourth reaches 400 ms and delivers both
  // requests in the order they were made.
  for (int i = 0; i < 3; ++i) engineScheduler->update(0.1f);
  EXPECT_TRUE(job->order.empty());
  engineScheduler->update(0.1f);
  EXPECT_EQ(job->order, (std::vector<int>{1, 2}));
  // The references taken for the requests are given back once they have been delivered.
  EXPECT_EQ(job->retainCount(), 1u);
  EXPECT_EQ(argument->retainCount(), 1u);
  argument->release();

  // A request made by a request waits for the next delivery instead of deadlocking this one.
  job->chain = true;
  job->order.clear();
  threads->runInMainThread(job, Job::method(&Job::onMain), nullptr);
  engineScheduler->update(0.4f);
  EXPECT_EQ(job->order, (std::vector<int>{1}));
  engineScheduler->update(0.4f);
  EXPECT_EQ(job->order, (std::vector<int>{1, 1}));
  job->release();
}

TEST_F(ThreadSchedulerTest, PurgeJoinsRunningJobsAndDropsPendingRequests) {
  Job* job = new Job;
  // Set before the thread starts, so the job cannot end early.
  job->hold = true;
  threads->runInNewThread(job, Job::method(&Job::work), nullptr);
  threads->runInMainThread(job, Job::method(&Job::onMain), nullptr);
  while (!job->ran) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Registered after the scheduler's purge, so it runs just before it: the job ends only once the
  // purge has begun, which must wait for it.
  std::atomic<bool> purging{false};
  engine::addShutdownHook("test", [&] { purging = true; });
  // A separate thread has to let the job go, because this one is blocked inside the hooks until
  // the job has ended.
  std::thread releaser([&] {
    while (!purging) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job->hold = false;
  });
  engine::runShutdownHooks();  // the scheduler registered its purge
  EXPECT_TRUE(job->finished) << "purge returned before the job ended";
  releaser.join();
  // The request made before the purge was never delivered.
  EXPECT_TRUE(job->order.empty());
  engine::drainMainThreadQueue();
  // Both the thread's reference and that of the dropped request must have been returned.
  EXPECT_EQ(job->retainCount(), 1u);
  job->release();
}

}  // namespace
