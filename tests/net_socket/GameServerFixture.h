// A game server from tools/devserver on a free loopback port, the block pool, short time-outs and a
// captured log; helpers that wait for what the worker thread delivers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/orvane/net/SlotFunctorBase.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tools/devserver/DevServer.h"

class KvSocketCommService;
class StateBlock;

namespace kvtest {

// A subscriber made of a lambda; equal only to itself.
class FunctionSlot : public SlotFunctorBase {
 public:
  explicit FunctionSlot(std::function<bool(const EventArgs&)> function) : function_(std::move(function)) {}
  bool operator()(const EventArgs& args) override { return function_(args); }
  bool operator==(const SlotFunctorBase& other) const override { return &other == this; }

 private:
  std::function<bool(const EventArgs&)> function_;
};

// What a receive-queue block said, copied so the block can go back to the pool.
struct Notice {
  int kind;
  int code;
  std::string bytes;
};

class GameServerTest : public ::testing::Test {
 public:
  static std::string hex(const std::string& bytes);
  static std::string unhex(const std::string& text);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Restarts the server with extra arguments (the default one only echoes).
  void startServer(const std::vector<std::string>& args = {});
  int port() const { return server_->port(); }
  // A loopback port nothing listens on.
  static int closedPort();

  // Polls until done() or the deadline; false on time-out.
  static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Collects the service's notices until count have arrived (or the deadline).
  std::vector<Notice> collect(KvSocketCommService& service, size_t count,
                              std::chrono::milliseconds limit = std::chrono::seconds(5));
  // The frames the server received so far, in hex.
  std::vector<std::string> wire() const;
  // The bytes of a message that asks the server to run command.
  static std::string control(const std::string& command);

  LogCapture log_;
  TempDir dir_;
  std::unique_ptr<kvdev::DevServer> server_;
  std::string wireLog_;
};

}  // namespace kvtest
