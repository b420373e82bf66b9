// Typed network-order reads and writes against a plain memcpy + byte-swap loop, and the state block
// pool against malloc/free, each measured side by side in the same run (best of several rounds).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "bench/BenchGoal.h"
#include "framework/orvane/net/StateBlock.h"
#include "framework/orvane/net/StateBlockManager.h"
#include "framework/orvane/stream/BinaryReaderNet.h"
#include "framework/orvane/stream/BinaryWriterNet.h"
#include "framework/orvane/stream/MemoryStream.h"

namespace {

constexpr int kValues = 10000000;
constexpr int kRounds = 9;
volatile uint64_t g_sink;

double seconds(const std::function<void()>& run) {
  auto t0 = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best round of each, the two interleaved so that load on the machine hits both alike.
std::pair<double, double> bestOfBoth(const std::function<void()>& ours, const std::function<void()>& baseline) {
  double a = 1e30, b = 1e30;
  for (int i = 0; i < kRounds; ++i) {
    a = std::min(a, seconds(ours));
    b = std::min(b, seconds(baseline));
  }
  return {a, b};
}

// Stream-mode ratios (time over memcpy + swap) that carry a goal, printed after every figure line.
double g_readRatio = 0;
double g_writeRatio = 0;

void report(const char* name, double ours, const char* baselineName, double baseline, int ops) {
  std::printf("%-34s %8.2f ns/op   baseline %-22s %8.2f ns/op   ratio %6.2f\n", name, ours * 1e9 / ops,
              baselineName, baseline * 1e9 / ops, ours / baseline);
}

// A closed stream holding kValues big-endian ints.
MemoryStream* filledStream() {
  auto* s = new MemoryStream;
  s->SetSize(kValues * 4);
  auto* p = static_cast<unsigned char*>(s->GetRawPointer());
  for (int i = 0; i < kValues; ++i) {
    uint32_t v = __builtin_bswap32(static_cast<uint32_t>(i));
    std::memcpy(p + 4 * i, &v, 4);
  }
  return s;
}

void benchReads() {
  MemoryStream* s = filledStream();
  const unsigned char* raw = static_cast<const unsigned char*>(s->GetRawPointer());
  auto baseline = [&] {
    uint64_t sum = 0;
    for (int i = 0; i < kValues; ++i) {
      uint32_t v;
      std::memcpy(&v, raw + 4 * i, 4);
      sum += static_cast<int>(__builtin_bswap32(v));
    }
    g_sink = sum;
  };
  for (bool mapped : {false, true}) {
    auto ours = [&] {
      BinaryReaderNet r;
      r.SetStream(s, false);
      r.SetMemoryMappingEnabled(mapped);
      r.Open();
      uint64_t sum = 0;
      for (int i = 0; i < kValues; ++i) sum += r.ReadInt();
      g_sink = sum;
    };
    auto t = bestOfBoth(ours, baseline);
    report(mapped ? "BinaryReaderNet::ReadInt mapped" : "BinaryReaderNet::ReadInt stream", t.first, "memcpy+bswap",
           t.second, kValues);
    if (!mapped) g_readRatio = t.first / t.second;
  }
  delete s;
}

void benchWrites() {
  std::vector<unsigned char> out(static_cast<size_t>(kValues) * 4);
  auto baseline = [&] {
    for (int i = 0; i < kValues; ++i) {
      uint32_t v = __builtin_bswap32(static_cast<uint32_t>(i));
      std::memcpy(out.data() + 4 * i, &v, 4);
    }
    g_sink = out[static_cast<size_t>(kValues) * 2];
  };
  auto stream = bestOfBoth(
      [] {
        // Growth included: a fresh stream, as when a message or map is built.
        MemoryStream s;
        BinaryWriterNet w;
        w.SetStream(&s, false);
        w.Open();
        for (int i = 0; i < kValues; ++i) w.WriteInt(i);
        g_sink = static_cast<uint64_t>(s.GetSize());
      },
      baseline);
  report("BinaryWriterNet::WriteInt stream", stream.first, "memcpy+bswap", stream.second, kValues);
  g_writeRatio = stream.first / stream.second;
  // The same writes into a stream reused for the next message: its block is kept and already in
  // memory, as the baseline's buffer is.
  MemoryStream reused;
  auto warm = bestOfBoth(
      [&] {
        reused.SetSize(0);
        BinaryWriterNet w;
        w.SetStream(&reused, false);
        w.Open();
        for (int i = 0; i < kValues; ++i) w.WriteInt(i);
        w.Close();
        g_sink = static_cast<uint64_t>(reused.GetSize());
      },
      baseline);
  report("BinaryWriterNet::WriteInt stream warm", warm.first, "memcpy+bswap", warm.second, kValues);
  MemoryStream sized;
  sized.SetSize(kValues * 4);
  auto mapped = bestOfBoth(
      [&] {
        BinaryWriterNet w;
        w.SetStream(&sized, false);
        w.SetMemoryMappingEnabled(true);
        w.Open();
        for (int i = 0; i < kValues; ++i) w.WriteInt(i);
        w.Close();
      },
      baseline);
  report("BinaryWriterNet::WriteInt mapped", mapped.first, "memcpy+bswap", mapped.second, kValues);
}

void benchBlocks() {
  // A packet mix: mostly small, some large, up to the largest class.
  const uint32_t sizes[] = {60, 200, 480, 600, 1400, 5000, 9000, 20000, 40000, 64000};
  constexpr int kOps = 1000000;
  constexpr int kInFlight = 8;
  StateBlockManager::Init();
  auto run = [&](const std::function<void*(uint32_t)>& get, const std::function<void(void*)>& put) {
    void* held[kInFlight] = {};
    for (int i = 0; i < kOps; ++i) {
      int slot = i % kInFlight;
      if (held[slot]) put(held[slot]);
      held[slot] = get(sizes[i % 10]);
    }
    for (void* p : held)
      if (p) put(p);
  };
  auto pool = [&] {
    run([](uint32_t n) -> void* { return StateBlock::GetFreeBlock(n); },
        [](void* p) { static_cast<StateBlock*>(p)->Release(); });
  };
  auto plain = bestOfBoth(pool, [&] {
    run([](uint32_t n) -> void* {
          void* p = std::malloc(n);
          static_cast<unsigned char*>(p)[0] = 1;
          return p;
        },
        [](void* p) { std::free(p); });
  });
  auto cleared = bestOfBoth(pool, [&] {
    run([](uint32_t n) { return std::calloc(1, n); }, [](void* p) { std::free(p); });
  });
  report("StateBlock get/release", plain.first, "malloc/free", plain.second, kOps);
  report("StateBlock get/release", cleared.first, "calloc/free (cleared)", cleared.second, kOps);
  StateBlockManager::End();
}

}  // namespace

int main() {
  std::printf("streams bench: %d values, %d rounds, best round reported\n", kValues, kRounds);
  benchReads();
  benchWrites();
  benchBlocks();
  using benchgoal::Better;
  benchgoal::print("ReadInt stream, time over memcpy+bswap", g_readRatio, Better::Below, 3);
  benchgoal::print("WriteInt stream, time over memcpy+bswap", g_writeRatio, Better::Below, 3);
  return 0;
}
