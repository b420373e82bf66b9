// The socket service against the development game server: framing in both directions, the frames a
// server may get wrong, and the notices of connects and closes.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "engine/base/ShutdownHooks.h"
#include "framework/orvane/net/KvSocketCommService.h"
#include "framework/orvane/net/StateBlock.h"
#include "framework/orvane/net/StateBlockManager.h"
#include "tests/net_socket/GameServerFixture.h"

namespace {

using kvtest::Notice;

class ServiceTest : public kvtest::GameServerTest {
 protected:
  void TearDown() override {
    service_.reset();
    GameServerTest::TearDown();
  }

  void connect() {
    service_->startUp();
    service_->connect("127.0.0.1", port());
    std::vector<Notice> notices = collect(*service_, 1);
    ASSERT_EQ(notices.size(), 1u);
    ASSERT_EQ(notices[0].kind, KvSocketCommService::kKindConnected);
    ASSERT_TRUE(service_->isConnected());
  }

  // A connect that works, as the marker of a "nothing else arrives" check: its notice comes first.
  void expectOnlyTheMarkerConnect() {
    service_->connect("127.0.0.1", port());
    std::vector<Notice> notices = collect(*service_, 1);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, KvSocketCommService::kKindConnected);
  }

  // Queues a plain frame the way Network does: the length in host order, the flag, the message.
  void send(const std::string& message) {
    uint16_t length = static_cast<uint16_t>(message.size() + 1);
    std::string packet(reinterpret_cast<char*>(&length), 2);
    packet += '\0';
    packet += message;
    service_->addTcpActionRequest(packet.data(), static_cast<uint32_t>(packet.size()));
  }

  std::unique_ptr<KvSocketCommService> service_ = std::make_unique<KvSocketCommService>();
};

TEST_F(ServiceTest, SendsTheLengthBigEndianAndReceivesTheEcho) {
  connect();
  send(unhex("0001aabb"));
  std::vector<Notice> notices = collect(*service_, 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, KvSocketCommService::kKindMessage);
  EXPECT_EQ(hex(notices[0].bytes), "0001aabb");
  EXPECT_EQ(wire(), std::vector<std::string>{"0005000001aabb"});
}

TEST_F(ServiceTest, RefusedConnectGivesOneCloseNoticeWithCurlsCode) {
  service_->startUp();
  service_->connect("127.0.0.1", closedPort());
  std::vector<Notice> notices = collect(*service_, 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, KvSocketCommService::kKindClosed);
  EXPECT_EQ(notices[0].code, CURLE_COULDNT_CONNECT);
  EXPECT_FALSE(service_->isConnected());
  expectOnlyTheMarkerConnect();
}

TEST_F(ServiceTest, DisconnectQueuesNoNotice) {
  connect();
  service_->disconnect();
  ASSERT_TRUE(waitFor([&] { return !service_->isConnected(); }));
  expectOnlyTheMarkerConnect();
}

TEST_F(ServiceTest, StartsAgainAfterShutDownAndReconnects) {
  connect();
  EXPECT_EQ(service_->shutDown(), KvSocketCommService::kStateShutDown);
  EXPECT_FALSE(service_->isRunning());
  connect();
  send(unhex("0002"));
  std::vector<Notice> notices = collect(*service_, 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(hex(notices[0].bytes), "0002");
}

TEST_F(ServiceTest, ShutdownHooksStopTheWorkerEachTimeItRuns) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    connect();
    engine::runShutdownHooks();
    EXPECT_EQ(service_->state(), KvSocketCommService::kStateShutDown);
    // The pool went with the hooks; the next run brings it back, as a new start-up would.
    StateBlockManager::Init();
  }
}

TEST_F(ServiceTest, DropsAnOutgoingPacketTooShortForItsLength) {
  connect();
  service_->addTcpActionRequest("x", 1);
  send(unhex("0003"));
  std::vector<Notice> notices = collect(*service_, 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(hex(notices[0].bytes), "0003");
  EXPECT_TRUE(log_.contains("dropped an outgoing packet of 1 bytes"));
}

TEST_F(ServiceTest, PacketsOfADroppedConnectionNeverGoOutOnTheNextOne) {
  connect();
  send(control("close"));
  std::vector<Notice> closed = collect(*service_, 1);
  ASSERT_EQ(closed.size(), 1u);
  ASSERT_EQ(closed[0].kind, KvSocketCommService::kKindClosed);
  // Queued by a caller that had not yet seen the drop.
  send(unhex("0007dead"));
  send(unhex("0007beef"));
  expectOnlyTheMarkerConnect();
  send(unhex("0009"));
  std::vector<Notice> echo = collect(*service_, 1);
  ASSERT_EQ(echo.size(), 1u);
  EXPECT_EQ(hex(echo[0].bytes), "0009") << "the marker is the first thing the new session gets";
  ASSERT_TRUE(waitFor([&] { return wire().size() >= 2; }));
  const std::vector<std::string> frames = wire();
  EXPECT_EQ(frames.back(), "0003000009");
  for (const std::string& frame : frames)
    EXPECT_TRUE(frame.find("dead") == std::string::npos && frame.find("beef") == std::string::npos) << frame;
  EXPECT_TRUE(log_.contains("discarded a packet queued with no connection up"));
}

TEST_F(ServiceTest, TrafficBeyondTheSocketBuffersFlowsBothWays) {
  // While the server pauses, far more than the kernel buffers of both directions hold piles up in
  // the send queue. The worker must keep reading echoes while its sends wait, or it and the echoing
  // server block each other for good. Each echo is a frame the receive buffer can hold.
  connect();
  send(control("pause 300"));
  const int count = 1000;
  const size_t size = 40000;
  for (int i = 0; i < count; ++i) {
    std::string message(size, static_cast<char>('a' + i % 26));
    message[0] = static_cast<char>(i >> 8);
    message[1] = static_cast<char>(i);
    send(message);
  }
  std::vector<Notice> notices = collect(*service_, count, std::chrono::seconds(20));
  ASSERT_EQ(notices.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string& bytes = notices[i].bytes;
    ASSERT_EQ(bytes.size(), size) << "message " << i;
    EXPECT_EQ((static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]), i);
    EXPECT_EQ(bytes.find_first_not_of(static_cast<char>('a' + i % 26), 2), std::string::npos) << "message " << i;
  }
  EXPECT_TRUE(service_->isConnected());
}

// What the server sends after the connection is up, and what the client must make of it.
struct FrameCase {
  const char* name;
  std::string command;
  std::vector<std::string> messages;  // hex, in order
  int closeCode;                      // 0: the connection stays up (an echo of 0009 follows)
  const char* logFragment;            // nullptr: nothing logged
};

const char* const kGood = "0005000001aabb";

std::vector<FrameCase> frameCases() {
  std::string largest = "0003";
  for (int i = 0; i < 65532; ++i) largest += "61";
  return {
      {"byte by byte", "drip 0005000001aabb0004000002cc", {"0001aabb", "0002cc"}, 0, nullptr},
      {"two frames in one write", "send 0005000001aabb0004000002cc", {"0001aabb", "0002cc"}, 0, nullptr},
      {"compressed", "zip 0x0102 deadbeef", {"0102deadbeef"}, 0, nullptr},
      {"compressed without a body", "zip 0x0103", {"0103"}, 0, nullptr},
      {"compressed to the largest message", "zipfill 3 65532 61", {largest}, 0, nullptr},
      {"compressed past the largest message", "zipfill 3 65533 61", {}, 0, "dropped compressed message 3"},
      {"compressed stream broken", "zipraw 4 deadbeefdeadbeef", {}, 0, "dropped compressed message 4"},
      {"length below 1", std::string("send ") + kGood + "0000000000", {"0001aabb"},
       KvSocketCommService::kCodeBrokenFrame, "broken frame header (length 0"},
      {"compressed length below 7", std::string("send ") + kGood + "0005010001aabb", {"0001aabb"},
       KvSocketCommService::kCodeBrokenFrame, "broken frame header (length 5, flag 1)"},
      {"longer than the receive buffer", std::string("send ") + kGood + "ffff000000", {"0001aabb"},
       KvSocketCommService::kCodeBrokenFrame, "broken frame header (length 65535"},
      {"server closes", std::string("send ") + kGood + ";close", {"0001aabb"}, CURLE_RECV_ERROR, nullptr},
  };
}

TEST_F(ServiceTest, CutsFramesAndSurvivesBrokenOnes) {
  for (const FrameCase& c : frameCases()) {
    SCOPED_TRACE(c.name);
    log_.clear();
    connect();
    send(control(c.command));
    std::vector<std::string> expected = c.messages;
    if (c.closeCode == 0) {
      send(unhex("0009"));
      expected.push_back("0009");
    }
    size_t count = expected.size() + (c.closeCode ? 1 : 0);
    std::vector<Notice> notices = collect(*service_, count);
    ASSERT_EQ(notices.size(), count);
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(notices[i].kind, KvSocketCommService::kKindMessage);
      EXPECT_EQ(hex(notices[i].bytes), expected[i]) << "message " << i;
    }
    if (c.closeCode) {
      EXPECT_EQ(notices.back().kind, KvSocketCommService::kKindClosed);
      EXPECT_EQ(notices.back().code, c.closeCode);
      EXPECT_FALSE(service_->isConnected());
    } else {
      EXPECT_TRUE(service_->isConnected());
    }
    if (c.logFragment) {
      EXPECT_TRUE(log_.contains(c.logFragment));
    } else {
      EXPECT_TRUE(log_.texts().empty());
    }
  }
}

}  // namespace
