// Hands work from any thread to the engine thread: tasks queued here run at the start of the next
// frame (Director::mainLoop drains the queue first). Thread-safe; tasks run in the order queued.
#pragma once

#include <cstddef>
#include <functional>

namespace engine {

void runOnEngineThread(std::function<void()> task);

// Runs the tasks queued before this call and returns how many ran. Tasks queued while draining wait
// for the next drain, so a task that re-queues itself cannot stall a frame. Engine thread only.
size_t drainMainThreadQueue();

// True on the thread that drains the queue (the one running the frame loop). False everywhere until
// the first drain, so a caller that cannot tell queues its work rather than running it on a stranger.
bool isEngineThread();

// Test reset hook: drops queued tasks without running them.
void clearMainThreadQueue();

}  // namespace engine
