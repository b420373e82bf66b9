/*
 * Runs a development game server for each test and gives the tests ways to wait for network
 * results and compare bytes. Set-up creates the block pool, shortens the time-outs and starts the
 * server with a log of the frames it receives; wire() later reads that log back. Results arrive
 * from another thread, so the helpers poll with a deadline instead of sleeping for a fixed time.
 */
#include "tests/net_socket/GameServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "framework/orvane/net/KvSocketCommService.h"
#include "framework/orvane/net/Network.h"
#include "framework/orvane/net/StateBlock.h"
#include "framework/orvane/net/StateBlockManager.h"

namespace kvtest {

void GameServerTest::SetUp() {
  StateBlockManager::Init();
  KvSocketCommService::setConnectTimeout(2000);
  Network::setProbeTimeout(1000);
  // Must be set before startServer, which passes the path to the server.
  wireLog_ = dir_.path() + "/wire.log";
  startServer();
}

void GameServerTest::TearDown() {
  server_.reset();
  StateBlockManager::End();
}

void GameServerTest::startServer(const std::vector<std::string>& args) {
  // The old server is stopped before a new one starts, as both would write to the same log.
  server_.reset();
  std::vector<std::string> all = {"--wire-log", wireLog_};
  all.insert(all.end(), args.begin(), args.end());
  server_ = std::make_unique<kvdev::DevServer>("gameserver.py", all);
  ASSERT_TRUE(server_->ok());
}

// Binding to port 0 makes the kernel pick a free port, which getsockname then reads back. The
// socket never listens and is closed again, so a connect to that port is refused.
int GameServerTest::closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// The condition is tested at least once, even with a limit of zero, and it runs on the calling
// thread, so it may do work such as ticking a network.
bool GameServerTest::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The count is a minimum: each poll empties the whole queue, so more notices may come back. On a
// time-out the result is shorter, so callers check its size.
std::vector<Notice> GameServerTest::collect(KvSocketCommService& service, size_t count,
                                            std::chrono::milliseconds limit) {
  std::vector<Notice> notices;
  waitFor([&] {
    std::deque<StateBlock*> blocks;
    service.getRecvPack(blocks);
    for (StateBlock* block : blocks) {
      notices.push_back({block->kind, block->code,
                         std::string(reinterpret_cast<char*>(block->start), block->GetContentSize())});
      block->Release();
    }
    return notices.size() >= count;
  }, limit);
  return notices;
}

std::vector<std::string> GameServerTest::wire() const {
  std::vector<std::string> lines;
  std::ifstream in(wireLog_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The length is given explicitly because the prefix contains a zero byte, at which a plain C
// string would end.
std::string GameServerTest::control(const std::string& command) { return std::string("\x7f\x00", 2) + command; }

std::string GameServerTest::hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  // Unsigned, since a negative char would give a negative index. The byte 0xab gives digits 10 and
  // 11, hence "ab".
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

// Takes two digits per byte, so "0001aabb" gives four bytes; a leftover odd digit is ignored.
std::string GameServerTest::unhex(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2) bytes += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace kvtest
