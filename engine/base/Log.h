// The engine's one log function and the internal check.
// Every line goes to one sink (standard error unless a host or a test installs another); safe from any thread.
#pragma once

#include <functional>
#include <string>

namespace engine {

// Android-style priorities; the sink receives them with each line.
enum class LogPriority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6 };

using LogSink = std::function<void(LogPriority, const std::string&)>;

// printf-style; one call is one line (no newline needed).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWithPriority(LogPriority priority, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Replaces the sink; an empty sink restores standard error. Returns the previous sink.
LogSink setLogSink(LogSink sink);

// Writes "%s function:%s line:%d" at error priority; path is __FILE__, reported relative to the
// source tree and without its extension.
void checkFailed(const char* path, const char* function, int line);

}  // namespace engine

// KV_CHECK(cond) is an expression: true when cond holds, otherwise logs the failed check and is false,
// so callers can skip the guarded step: `if (!KV_CHECK(p)) return;`.
#define KV_CHECK(cond) ((cond) ? true : (::engine::checkFailed(__FILE__, __func__, __LINE__), false))
