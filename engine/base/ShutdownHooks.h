// Ordered purge-and-join steps that subsystems register at start-up and that run once when the
// application ends (Director::end), last registered first. Thread-safe registration.
#pragma once

#include <functional>
#include <string>

namespace engine {

// Returns an id for removeShutdownHook; never 0.
unsigned addShutdownHook(const std::string& name, std::function<void()> hook);
// False when no hook has that id (already removed or already run).
bool removeShutdownHook(unsigned id);
// Runs the registered hooks in reverse order of registration and forgets them, so a second call runs
// nothing. Hooks registered while running wait for the next call.
void runShutdownHooks();

// Test reset hook: forgets every hook without running it.
void resetShutdownHooksForTest();

}  // namespace engine
