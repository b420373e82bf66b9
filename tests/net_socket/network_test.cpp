// Network and NetSystem against the development game server: the frames EndPack writes, the events
// a tick fires, the reachability probe.
#include <gtest/gtest.h>

#include <netdb.h>

#include <cstring>
#include <string>
#include <thread>

#include "framework/orvane/net/KvSocketCommService.h"
#include "framework/orvane/net/MemberFunctionSlot.h"
#include "framework/orvane/net/NetCloseEvent.h"
#include "framework/orvane/net/NetConnectEvent.h"
#include "framework/orvane/net/NetRecvEvent.h"
#include "framework/orvane/net/NetSystem.h"
#include "framework/orvane/net/Network.h"
#include "framework/orvane/stream/BinaryReaderNet.h"
#include "framework/orvane/stream/BinaryWriterNet.h"
#include "tests/net_socket/GameServerFixture.h"

namespace {

// Records the events of one network as text: "connect 0", "close 56", "recv <hex>".
class Recorder {
 public:
  // The slots store this object's address, so the recorder must stay where it is for as long as
  // the network can fire events.
  explicit Recorder(Network& network) {
    network.SubscribeEvent(Network::ConnectEvent, new SubscriberSlot(new MemberFunctionSlot<Recorder>(&Recorder::onConnect, this)));
    network.SubscribeEvent(Network::RecvEvent, new SubscriberSlot(new MemberFunctionSlot<Recorder>(&Recorder::onRecv, this)));
    network.SubscribeEvent(Network::CloseEvent, new SubscriberSlot(new MemberFunctionSlot<Recorder>(&Recorder::onClose, this)));
  }

  bool onConnect(const EventArgs& args) {
    // The cast is unchecked and relies on the event name: this handler is subscribed only to
    // ConnectEvent, whose arguments are of that type. The other two handlers rely on the same
    // pairing.
    events.push_back("connect " + std::to_string(static_cast<const NetConnectEvent&>(args).code));
    return true;
  }
  bool onClose(const EventArgs& args) {
    events.push_back("close " + std::to_string(static_cast<const NetCloseEvent&>(args).code));
    return true;
  }
  bool onRecv(const EventArgs& args) {
    const NetRecvEvent& recv = static_cast<const NetRecvEvent&>(args);
    std::string bytes(recv.length, '\0');
    // Reading moves the reader forward, so the order of the subscribers decides who sees the start
    // of a message.
    recv.reader->ReadRawData(&bytes[0], recv.length);
    events.push_back("recv " + kvtest::GameServerTest::hex(bytes));
    return true;
  }

  std::vector<std::string> events;
};

// Answers "localhost" the way many systems do, ::1 first (where the server does not listen), then
// 127.0.0.1; other names as getaddrinfo does.
int localhostIpv6First(const char* name, const char* service, const addrinfo* hints, addrinfo** results) {
  // Other names go to the real resolver untouched, which keeps the override limited to the one
  // name under test.
  if (std::strcmp(name, "localhost") != 0) return getaddrinfo(name, service, hints, results);
  // A copy, since the caller's hints are const; hints must not be null here.
  addrinfo numeric = *hints;
  // Only parses the numeric address, so no name lookup takes place.
  numeric.ai_flags |= AI_NUMERICHOST;
  addrinfo* v6 = nullptr;
  addrinfo* v4 = nullptr;
  int status = getaddrinfo("::1", service, &numeric, &v6);
  if (status != 0) return status;
  status = getaddrinfo("127.0.0.1", service, &numeric, &v4);
  if (status != 0) {
    // The first list is already allocated, and the caller receives no list on failure, so it has
    // to be freed here.
    freeaddrinfo(v6);
    return status;
  }
  // A lookup may return several entries for one address, so the IPv4 list is attached behind the
  // last of them.
  addrinfo* last = v6;
  while (last->ai_next) last = last->ai_next;
  // freeaddrinfo releases entry by entry, so the joined list goes back in one call.
  last->ai_next = v4;
  *results = v6;
  return 0;
}

class NetworkTest : public kvtest::GameServerTest {
 protected:
  // The resolver is static and would carry over into the next test. The network is destroyed
  // before the base class stops the server and ends the block pool.
  void TearDown() override {
    Network::setResolver(nullptr);
    network_.reset();
    GameServerTest::TearDown();
  }

  // Ticks until count events have been recorded.
  bool tickUntil(size_t count) {
    // Events fire only inside Tick, on this thread, so the condition has to tick as well as count.
    // One tick may fire several events, hence the comparison with at least.
    return waitFor([&] {
      network_->Tick();
      return recorder_.events.size() >= count;
    });
  }

  void connect() {
    ASSERT_TRUE(network_->Connect("127.0.0.1", port(), 0));
    // Meant for a recorder that is still empty; with an earlier event in it, this wait would end
    // at once.
    ASSERT_TRUE(tickUntil(1));
    ASSERT_EQ(recorder_.events.back(), "connect 0");
  }

  bool sendControl(const std::string& command) {
    BinaryWriterNet* writer = network_->BeginPack();
    std::string message = control(command);
    // Written raw, because the control prefix already takes the place of the message id.
    writer->WriteRawData(message.data(), message.size());
    return network_->EndPack();
  }

  // Declared before the recorder, whose initializer dereferences it.
  std::unique_ptr<Network> network_ = std::make_unique<Network>();
  Recorder recorder_{*network_};
};

TEST_F(NetworkTest, PacksAMessageIntoAPlainFrameAndDeliversTheEcho) {
  connect();
  BinaryWriterNet* writer = network_->BeginPack();
  writer->WriteShort(0x0102);
  writer->WriteInt(7);
  ASSERT_TRUE(network_->EndPack());
  ASSERT_TRUE(tickUntil(2));
  EXPECT_EQ(recorder_.events[1], "recv 010200000007");
  // The length counts the flag byte and the message: 1 + 2 + 4 = 7, so the frame is 0007, flag 00,
  // short 0102, int 00000007.
  EXPECT_EQ(wire(), std::vector<std::string>{"000700010200000007"});
}

TEST_F(NetworkTest, RecvHandlerReadsTheMessageIdFirst) {
  connect();
  short id = 0;
  int value = 0;
  // The newest subscriber is called first, so this handler gets the reader ahead of the recorder,
  // with the message id still unread.
  network_->SubscribeEvent(Network::RecvEvent, new SubscriberSlot(new kvtest::FunctionSlot([&](const EventArgs& args) {
    const NetRecvEvent& recv = static_cast<const NetRecvEvent&>(args);
    id = recv.reader->ReadShort();
    value = recv.reader->ReadInt();
    return true;
  })));
  BinaryWriterNet* writer = network_->BeginPack();
  writer->WriteShort(-2);
  writer->WriteInt(-7);
  ASSERT_TRUE(network_->EndPack());
  ASSERT_TRUE(tickUntil(2));
  EXPECT_EQ(id, -2);
  EXPECT_EQ(value, -7);
}

TEST_F(NetworkTest, EndPackWhileDisconnectedDiscardsTheMessage) {
  BinaryWriterNet* writer = network_->BeginPack();
  writer->WriteShort(1);
  writer->WriteInt(99);
  // The refused message must not stay in the writer, or it would go out in front of the next one.
  EXPECT_FALSE(network_->EndPack());
  connect();
  network_->BeginPack()->WriteShort(5);
  ASSERT_TRUE(network_->EndPack());
  ASSERT_TRUE(tickUntil(2));
  // Only the second message is on the wire: length 3 for the flag and a two-byte id.
  EXPECT_EQ(wire(), std::vector<std::string>{"0003000005"});
}

TEST_F(NetworkTest, EndPackRefusesAMessageTooLongForAFrame) {
  connect();
  // The largest message a frame can carry: with the flag byte its length is 65535, or ffff, the
  // most a 16-bit field holds. The extra char written below makes it one too many.
  std::string longest(65534, 'a');
  BinaryWriterNet* writer = network_->BeginPack();
  writer->WriteRawData(longest.data(), longest.size());
  writer->WriteChar(1);
  EXPECT_FALSE(network_->EndPack());
  EXPECT_TRUE(log_.contains("a message of 65535 bytes does not fit a frame"));
  network_->BeginPack()->WriteRawData(longest.data(), longest.size());
  EXPECT_TRUE(network_->EndPack());
  // Waits for the server's log and not for an echo, because the client treats an incoming frame
  // with length 65535 as broken.
  ASSERT_TRUE(waitFor([&] { return wire().size() == 1; }));
  EXPECT_EQ(wire()[0].substr(0, 6), "ffff00");
  // Three header bytes, two for the length and one for the flag, come before the message, and each
  // byte is two hex digits.
  EXPECT_EQ(wire()[0].size(), (65534u + 3) * 2);
}

TEST_F(NetworkTest, OneTickFiresTheConnectThenTheMessagesInOrder) {
  ASSERT_TRUE(network_->Connect("127.0.0.1", port(), 0));
  // Waits without ticking, so the connect notice stays queued; the connection state changes
  // without a tick.
  ASSERT_TRUE(waitFor([&] { return network_->IsConnect(); }));
  // Two frames in one write: length 5, flag 0, message 0001aabb, then length 4, flag 0, message
  // 0002cc.
  ASSERT_TRUE(sendControl("send 0005000001aabb0004000002cc"));
  // The connect notice and both messages wait in the service before the one tick.
  ASSERT_TRUE(waitFor([&] { return network_->GetService()->getRecvPackCount() == 3; }));
  EXPECT_TRUE(network_->Tick());
  EXPECT_EQ(recorder_.events, (std::vector<std::string>{"connect 0", "recv 0001aabb", "recv 0002cc"}));
}

TEST_F(NetworkTest, ServerCloseArrivesAsCloseEvent) {
  connect();
  ASSERT_TRUE(sendControl("close"));
  ASSERT_TRUE(tickUntil(2));
  // 56 is curl's receive error, which is how a close by the server is reported.
  EXPECT_EQ(recorder_.events[1], "close 56");
  EXPECT_FALSE(network_->IsConnect());
}

TEST_F(NetworkTest, ProbeFailuresReturnFalseWithoutService) {
  struct Case {
    const char* name;
    std::string host;
    int port;
    const char* logFragment;
  };
  // A label longer than 63 bytes is refused by the resolver itself, so no lookup leaves the machine.
  const Case cases[] = {
      {"unresolvable", std::string(64, 'a') + ".invalid", port(), "cannot resolve"},
      {"refused", "127.0.0.1", closedPort(), "does not accept connections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so a line logged by the previous one cannot satisfy the check.
    log_.clear();
    EXPECT_FALSE(network_->Connect(c.host.c_str(), c.port, 0));
    // The probe fails before a service is created, so there is nothing to tick and no close event
    // follows.
    EXPECT_EQ(network_->GetService(), nullptr);
    EXPECT_FALSE(network_->Tick());
    EXPECT_TRUE(log_.contains(c.logFragment));
  }
  EXPECT_TRUE(recorder_.events.empty());
}

TEST_F(NetworkTest, LocalhostReachesAServerListeningOnIpv4Only) {
  // A null resolver selects the system's own. Both runs must get past an address that does not
  // answer and reach 127.0.0.1.
  const Network::Resolver resolvers[] = {nullptr, &localhostIpv6First};
  for (Network::Resolver resolver : resolvers) {
    SCOPED_TRACE(resolver ? "::1 answered first" : "system resolver");
    Network::setResolver(resolver);
    // Both rounds share one network and one recorder, so the wait counts from the events already
    // there.
    size_t before = recorder_.events.size();
    ASSERT_TRUE(network_->Connect("localhost", port(), 0));
    ASSERT_TRUE(tickUntil(before + 1));
    EXPECT_EQ(recorder_.events.back(), "connect 0");
  }
}

TEST_F(NetworkTest, SecondConnectReplacesTheFirstConnection) {
  connect();
  ASSERT_TRUE(network_->Connect("127.0.0.1", port(), 0));
  ASSERT_TRUE(tickUntil(2));
  // The replaced connection adds no close event; the next event is the new connect.
  EXPECT_EQ(recorder_.events[1], "connect 0");
  network_->BeginPack()->WriteShort(8);
  ASSERT_TRUE(network_->EndPack());
  ASSERT_TRUE(tickUntil(3));
  // The echo shows that the message went out on the new connection.
  EXPECT_EQ(recorder_.events[2], "recv 0008");
}

TEST_F(NetworkTest, NetworkRemovedFromItsOwnHandlerIsDestroyedAfterTheTick) {
  NetSystem system;
  system.Run();
  Network* network = system.CreateNetwork();
  bool removed = false;
  network->SubscribeEvent(Network::ConnectEvent, new SubscriberSlot(new kvtest::FunctionSlot([&](const EventArgs&) {
    system.RemoveNetwork(network);
    // Removing the same network twice within one tick must be harmless. The handler is still
    // running inside that network, so its destruction has to wait for the tick to end.
    system.RemoveNetwork(network);
    removed = true;
    return true;
  })));
  ASSERT_TRUE(network->Connect("127.0.0.1", port(), 0));
  EXPECT_TRUE(waitFor([&] {
    system.Tick();
    return removed;
  }));
  // One more tick, now that the network is gone, shows that the system no longer refers to it.
  system.Tick();
}

}  // namespace
