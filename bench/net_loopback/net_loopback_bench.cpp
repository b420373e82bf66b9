// Game messages over loopback TCP through the simulator (pack, socket worker, framing, tick, events)
// against the same frames written and read on a plain blocking socket, both talking to the same
// in-process frame server. Prints messages per second one way and round-trip latency percentiles,
// also for messages sent after an idle stretch; medians of rounds that interleave the two paths.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchGoal.h"
#include "framework/orvane/net/KvGameSimulator.h"
#include "framework/orvane/net/MemberFunctionSlot.h"
#include "framework/orvane/net/Network.h"
#include "framework/orvane/stream/BinaryWriterNet.h"

namespace {

using Clock = std::chrono::steady_clock;

bool readAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size) {
    ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size) {
    ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void noDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Counts the frames it receives; echoes them while echo is set. One connection at a time.
class FrameServer {
 public:
  FrameServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~FrameServer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  int port() const { return port_; }
  std::atomic<long> received{0};
  std::atomic<bool> echo{true};

 private:
  void serve() {
    for (;;) {
      int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      noDelay(fd);
      std::vector<unsigned char> frame(65540);
      while (readAll(fd, frame.data(), 2)) {
        size_t length = static_cast<size_t>(frame[0] << 8 | frame[1]);
        if (!readAll(fd, frame.data() + 2, length)) break;
        received.fetch_add(1);
        if (echo && !writeAll(fd, frame.data(), length + 2)) break;
      }
      close(fd);
    }
  }

  int listener_;
  int port_;
  std::thread thread_;
};

struct Figures {
  double perSecond;
  double p50us;
  double p99us;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

// Goals, printed after every figure line.
struct Goal {
  std::string figure;
  double ratio;
  benchgoal::Better better;
  double bound;
};
std::vector<Goal> g_goals;

// The client side of each path: send one message of size bytes (id included), wait for one echo.
class SimulatorPath {
 public:
  explicit SimulatorPath(FrameServer& server) {
    simulator_ = KvGameSimulator::sharedGameSimulator();
    simulator_->enableTcpCommService();
    simulator_->getNetwork()->SubscribeEvent(
        Network::RecvEvent, new SubscriberSlot(new MemberFunctionSlot<SimulatorPath>(&SimulatorPath::onRecv, this)));
    simulator_->tcpConnect("127.0.0.1", server.port(), 0);
    while (!simulator_->isTcpConnect()) simulator_->tick();
    simulator_->tick();
  }
  ~SimulatorPath() { KvGameSimulator::purgeGameSimulator(); }

  bool onRecv(const EventArgs&) {
    ++echoes_;
    return true;
  }

  void prepare(size_t size) { body_.assign(size - 2, 'x'); }
  // As a game does: the message is packed and queued, and the frame loop ticks the simulator.
  void send() {
    simulator_->getBinaryWriter(1)->WriteRawData(body_.data(), body_.size());
    simulator_->sendTcpActionEventInLua(nullptr);
    simulator_->tick();
  }
  void idle() { simulator_->tick(); }
  // The echo arrives during a later tick.
  void sendAndWaitEcho() {
    long before = echoes_;
    send();
    while (echoes_ == before) simulator_->tick();
  }

 private:
  KvGameSimulator* simulator_;
  std::string body_;
  long echoes_ = 0;
};

class RawPath {
 public:
  explicit RawPath(FrameServer& server) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    noDelay(fd_);
  }
  ~RawPath() { close(fd_); }

  void prepare(size_t size) {
    frame_.assign(size + 3, 'x');
    frame_[0] = static_cast<unsigned char>((size + 1) >> 8);
    frame_[1] = static_cast<unsigned char>(size + 1);
    frame_[2] = 0;
    reply_.resize(frame_.size());
  }
  void send() { writeAll(fd_, frame_.data(), frame_.size()); }
  void idle() { std::this_thread::yield(); }
  void sendAndWaitEcho() {
    send();
    readAll(fd_, reply_.data(), reply_.size());
  }

 private:
  int fd_;
  std::vector<unsigned char> frame_;
  std::vector<unsigned char> reply_;
};

// One round of one path: oneWay messages back to back until the server has counted them all, then
// roundTrips exchanges, each started idleMs after the previous echo.
template <typename Path>
Figures measure(FrameServer& server, size_t size, int oneWay, int roundTrips, int idleMs) {
  Path path(server);
  path.prepare(size);
  double perSecond = 0;
  if (oneWay > 0) {
    server.echo = false;
    long start = server.received;
    auto begin = Clock::now();
    for (int i = 0; i < oneWay; ++i) path.send();
    while (server.received - start < oneWay) path.idle();
    perSecond = oneWay / std::chrono::duration<double>(Clock::now() - begin).count();
    server.echo = true;
  }
  std::vector<double> latencies;
  for (int i = 0; i < roundTrips; ++i) {
    if (idleMs > 0) {
      auto until = Clock::now() + std::chrono::milliseconds(idleMs);
      while (Clock::now() < until) {
        path.idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    auto sent = Clock::now();
    path.sendAndWaitEcho();
    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
  }
  return {perSecond, percentile(latencies, 0.5), percentile(latencies, 0.99)};
}

// Rounds of the two paths interleaved, so load on the machine hits both alike; medians reported.
void compare(FrameServer& server, const char* name, size_t size, int oneWay, int roundTrips, int idleMs, int rounds,
             const char* label, bool goals) {
  std::vector<double> simRate, simP50, simP99, rawRate, rawP50, rawP99;
  for (int r = 0; r < rounds; ++r) {
    Figures sim = measure<SimulatorPath>(server, size, oneWay, roundTrips, idleMs);
    Figures raw = measure<RawPath>(server, size, oneWay, roundTrips, idleMs);
    simRate.push_back(sim.perSecond);
    simP50.push_back(sim.p50us);
    simP99.push_back(sim.p99us);
    rawRate.push_back(raw.perSecond);
    rawP50.push_back(raw.p50us);
    rawP99.push_back(raw.p99us);
  }
  if (oneWay > 0) {
    std::printf("%-6s %-34s %12.0f %12.0f %7.2f\n", name, "one way, messages/s", median(simRate), median(rawRate),
                median(simRate) / median(rawRate));
  }
  std::string p50 = std::string(label) + " p50, us";
  std::string p99 = std::string(label) + " p99, us";
  std::printf("%-6s %-34s %12.1f %12.1f %7.2f\n", name, p50.c_str(), median(simP50), median(rawP50),
              median(simP50) / median(rawP50));
  std::printf("%-6s %-34s %12.1f %12.1f %7.2f\n", name, p99.c_str(), median(simP99), median(rawP99),
              median(simP99) / median(rawP99));
  if (!goals) return;
  const std::string prefix = name;
  g_goals.push_back({prefix + " one way, messages/s over raw socket", median(simRate) / median(rawRate),
                     benchgoal::Better::Above, 0.80});
  g_goals.push_back({prefix + " round trip p50 over raw socket", median(simP50) / median(rawP50),
                     benchgoal::Better::Below, 1.25});
  g_goals.push_back({prefix + " round trip p99 over raw socket", median(simP99) / median(rawP99),
                     benchgoal::Better::Below, 1.50});
}

}  // namespace

// Optional argument: round trips per round (default 2000).
int main(int argc, char** argv) {
  const int roundTrips = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  const int rounds = 5;
  FrameServer server;
  struct Size {
    const char* name;
    size_t bytes;
    int oneWay;
  };
  const Size sizes[] = {{"16 B", 16, 100000}, {"1 KiB", 1024, 50000}, {"8 KiB", 8192, 10000}};
  std::printf("net_loopback bench: %d rounds interleaved, medians; ratio = simulator / raw socket\n", rounds);
  std::printf("%-6s %-34s %12s %12s %7s\n", "size", "figure", "simulator", "raw socket", "ratio");
  for (const Size& size : sizes) {
    compare(server, size.name, size.bytes, size.oneWay, roundTrips, 0, rounds, "round trip", true);
  }
  // The first message after an idle stretch, when the worker sits in its socket wait.
  compare(server, "16 B", 16, 0, std::max(1, roundTrips / 100), 150, rounds, "round trip after 150 ms idle", false);
  for (const Goal& g : g_goals) benchgoal::print(g.figure.c_str(), g.ratio, g.better, g.bound);
  return 0;
}
