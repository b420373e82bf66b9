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

// Test reset hook: drops queued tasks without running them.
void clearMainThreadQueue();

}  // namespace engine
