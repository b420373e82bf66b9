// TextureCache::addImageAsync / cancelImageAsync against real files, a real decoder on the cache's
// worker and uploads into the headless context; deliveries are awaited by draining the next-frame
// queue until the handlers have run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/MainThreadQueue.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/LuaEngine.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "tests/support/GLContext.h"
#include "tests/support/LuaFixture.h"

namespace {

using engine::Texture2D;
using engine::TextureCache;

// Builds a uniform RGBA picture in memory and returns it as PNG bytes: pngBytes(4, 2) fills 4 * 2
// * 4 = 32 bytes with the value 200. If the image refuses the raw data, the result is an empty
// string.
std::string pngBytes(int w, int h) {
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4, 200);
  engine::Image image;
  std::vector<unsigned char> out;
  if (image.initWithRawData(rgba.data(), rgba.size(), w, h)) image.encodePNG(out);
  return std::string(out.begin(), out.end());
}

// Counts reads per file and, while closed, holds the worker inside a read; then lets the file
// utilities read the file system as usual.
class GateLoader : public engine::FileLoader {
 public:
  int getFileLength(const char*) override { return 0; }
  // The read is counted and inside_ raised before the wait, so a read held at a closed gate
  // already shows in reads() and wakes waitUntilInside(). The length argument is left untouched,
  // because the null result hands the read on.
  unsigned char* getFileData(const char* name, long*) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++reads_[name];
    ++inside_;
    changed_.notify_all();
    // The wait gives up mutex_ while it blocks, which lets the test thread call open() or reads()
    // in the meantime. With the gate already open it returns at once.
    changed_.wait(lock, [this] { return open_; });
    --inside_;
    return nullptr;
  }
  bool isFileExist(const std::string&) override { return false; }

  void close() { set(false); }
  void open() { set(true); }
  // Use it with the gate closed. While the gate is open a read can come and go before this thread
  // wakes, and the wait has no time limit.
  void waitUntilInside() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return inside_ > 0; });
  }
  // Matches by substring and adds up the counts, so a bare name such as "shared.png" also finds
  // the full path the worker asked for. File names used within one test must therefore not contain
  // each other.
  int reads(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& entry : reads_) n += entry.first.find(name) != std::string::npos ? entry.second : 0;
    return n;
  }

 private:
  void set(bool isOpen) {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = isOpen;
    // Both the held worker and waitUntilInside() may be waiting on this one condition variable, so
    // all waiters are woken and each checks its own condition again.
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, int> reads_;
  int inside_ = 0;
  bool open_ = true;
};

// Handlers run inside drainMainThreadQueue(), which the test thread calls, so got needs no lock.
// Only the state inside the loader is shared with the worker.
class AsyncLoadTest : public kvtest::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    // Drops deliveries left over from an earlier test, which would otherwise run among this test's
    // own.
    engine::clearMainThreadQueue();
    engine::FileUtils::getInstance()->setFileLoader(&loader);
  }
  // The order matters. The gate opens first because the purge joins the worker, and a worker held
  // inside a read would never finish. The queue is cleared after the join, when nothing more can
  // be added by it. The loader is unset last, once no worker can be using it, and before the
  // member itself is destroyed.
  void TearDown() override {
    loader.open();
    TextureCache::purgeSharedTextureCache();
    engine::clearMainThreadQueue();
    engine::resetShutdownHooksForTest();
    engine::FileUtils::getInstance()->setFileLoader(nullptr);
  }
  TextureCache* cache() { return TextureCache::sharedTextureCache(); }

  // A handler that records what it got.
  TextureCache::AsyncHandler record(const std::string& name) {
    // The handler captures the fixture, so it must be dropped before the test object goes;
    // TearDown sees to that. The texture is stored as a plain pointer with no reference taken, so
    // it is only good to follow while the cache still holds it.
    return [this, name](Texture2D* texture) { got.emplace_back(name, texture); };
  }
  // Drains the next-frame queue until n deliveries were recorded; a stuck load fails instead of
  // hanging the run.
  ::testing::AssertionResult waitFor(size_t n) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.size() < n) {
      if (std::chrono::steady_clock::now() > giveUp) {
        return ::testing::AssertionFailure() << got.size() << " of " << n << " deliveries";
      }
      // An empty queue means the worker is still busy, so this thread gives way to it. One drain
      // can deliver more than one handler, so got may end up larger than n; a test that needs an
      // exact number has to check it.
      if (engine::drainMainThreadQueue() == 0) std::this_thread::yield();
    }
    return ::testing::AssertionSuccess();
  }

  GateLoader loader;
  std::vector<std::pair<std::string, Texture2D*>> got;
};

// One request and its outcome. When written is false no file is made and name itself is the path
// requested. logLine is read only when loads is false, so it may be null for a success.
struct OutcomeCase {
  const char* name;
  bool written;
  std::string contents;
  bool loads;
  const char* logLine;  // the one line a failure logs
};

TEST_F(AsyncLoadTest, EachRequestIsDeliveredOnALaterFrameWithTheTextureOrNull) {
  // Half of these bytes still begin with the PNG signature, so the damaged case gets past the "not
  // PNG data" check and fails in the decoder instead.
  const std::string goodPng = pngBytes(4, 2);
  const OutcomeCase cases[] = {
      {"good.png", true, goodPng, true, nullptr},
      {"missing.png", false, "", false, "Image: cannot read"},
      {"damaged.png", true, goodPng.substr(0, goodPng.size() / 2), false, "Image: PNG decode failed"},
      {"text.png", true, "not a picture", false, "Image: not PNG data"},
      {"", false, "", false, "TextureCache: empty picture path"},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The checks below read got[0] and expect exactly one log line, so both lists start empty for
    // each case. The cache is kept, which does no harm because the paths differ.
    got.clear();
    log.clear();
    const std::string path = c.written ? env.writeWritable(c.name, c.contents) : c.name;
    cache()->addImageAsync(path, record(c.name));
    // Holds for the empty path too: even a request that can be turned down on the spot must report
    // through the queue.
    EXPECT_TRUE(got.empty()) << "the handler ran inside the call";
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(got[0].second != nullptr, c.loads);
    if (c.loads) {
      EXPECT_EQ(got[0].second->getPixelsWide(), 4u);
      EXPECT_EQ(cache()->textureForKey(path), got[0].second);
    } else {
      // The file utilities log a missing file on their own; the texture layer adds one line.
      std::vector<std::string> ours;
      for (const std::string& line : log.texts()) {
        // rfind with position 0 can only match at the start of the line, so this is a "starts
        // with" test.
        if (line.rfind("Image:", 0) == 0 || line.rfind("TextureCache:", 0) == 0) ours.push_back(line);
      }
      ASSERT_EQ(ours.size(), 1u) << ::testing::PrintToString(log.texts());
      EXPECT_NE(ours[0].find(c.logLine), std::string::npos) << ours[0];
    }
    EXPECT_EQ(cache()->pendingAsyncCount(), 0u);
  }
}

// The texture is in the cache before the request, so nothing has to be decoded. The handler must
// still wait for a drain, and must get the very object addImage returned rather than a second
// copy.
TEST_F(AsyncLoadTest, ACachedPictureIsStillDeliveredLater) {
  const std::string path = env.writeWritable("a.png", pngBytes(2, 2));
  Texture2D* cached = cache()->addImage(path);
  ASSERT_NE(cached, nullptr);
  cache()->addImageAsync(path, record("a"));
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(got[0].second, cached);
}

TEST_F(AsyncLoadTest, RequestsForOnePathShareOneDecode) {
  const std::string path = env.writeWritable("shared.png", pngBytes(2, 2));
  loader.close();
  cache()->addImageAsync(path, record("first"));
  // With the worker held inside the first read, the second request is certain to arrive while the
  // first is pending. Without the gate the first load could finish early, and the second would
  // merely be a cache hit.
  loader.waitUntilInside();
  cache()->addImageAsync(path, record("second"));
  loader.open();
  ASSERT_TRUE(waitFor(2));
  EXPECT_EQ(got[0].first, "first");
  EXPECT_EQ(got[1].first, "second");
  EXPECT_NE(got[0].second, nullptr);
  EXPECT_EQ(got[0].second, got[1].second);
  EXPECT_EQ(loader.reads("shared.png"), 1);
}

// Three loads are caught in different states: one being read, one waiting behind it and cancelled,
// and one left alone.
TEST_F(AsyncLoadTest, ACancelledLoadRunsNoHandlerAndAddsNothing) {
  const std::string decoding = env.writeWritable("decoding.png", pngBytes(2, 2));
  const std::string queued = env.writeWritable("queued.png", pngBytes(2, 2));
  const std::string kept = env.writeWritable("kept.png", pngBytes(2, 2));
  loader.close();
  cache()->addImageAsync(decoding, record("decoding"));
  loader.waitUntilInside();  // the worker is reading this one
  cache()->addImageAsync(queued, record("queued"));
  cache()->addImageAsync(kept, record("kept"));
  cache()->cancelImageAsync(decoding);
  cache()->cancelImageAsync(queued);
  loader.open();
  // One worker, first in first out: once "kept" is delivered the cancelled ones are done.
  ASSERT_TRUE(waitFor(1));
  // Empties the queue completely before counting, so a late delivery for a cancelled path would
  // show up in got.
  while (engine::drainMainThreadQueue() > 0) {
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, "kept");
  EXPECT_EQ(cache()->textureForKey(decoding), nullptr);
  EXPECT_EQ(cache()->textureForKey(queued), nullptr);
  // Only the queued file can be expected to have no reads; "decoding.png" was already inside its
  // read when it was cancelled.
  EXPECT_EQ(loader.reads("queued.png"), 0) << "a cancelled queued load was still read";
}

// Both ways of stopping the cache must behave alike: the handler of a pending load never runs, its
// texture is not added, and a later request works. Each pass uses its own file name.
TEST_F(AsyncLoadTest, PurgeAndShutdownDropPendingLoadsAndJoinTheWorker) {
  const struct {
    const char* name;
    void (*stop)();
  } stops[] = {
      {"purge", [] { TextureCache::purgeSharedTextureCache(); }},
      {"shutdown hooks", [] { engine::runShutdownHooks(); }},
  };
  for (const auto& s : stops) {
    SCOPED_TRACE(s.name);
    got.clear();
    const std::string path = env.writeWritable(std::string(s.name) + ".png", pngBytes(2, 2));
    cache()->addImageAsync(path, record("dropped"));
    s.stop();  // joins the worker, so anything it decoded is already queued
    while (engine::drainMainThreadQueue() > 0) {
    }
    EXPECT_TRUE(got.empty());
    // cache() asks for the shared instance on each call, so after the stop no pointer to the old
    // cache is used.
    EXPECT_EQ(cache()->textureForKey(path), nullptr);
    // The cache loads again afterwards.
    cache()->addImageAsync(path, record("again"));
    ASSERT_TRUE(waitFor(1));
    EXPECT_NE(got[0].second, nullptr);
  }
}

// One load has two handlers, and the first destroys the cache in the middle of the delivery. The
// second must still be served. The new request made inside the first handler is delivered after
// it, hence the order of got.
TEST_F(AsyncLoadTest, AHandlerMayPurgeTheCacheOrRequestAgain) {
  const std::string path = env.writeWritable("p.png", pngBytes(2, 2));
  int width = 0;
  cache()->addImageAsync(path, [&](Texture2D* texture) {
    TextureCache::purgeSharedTextureCache();
    width = static_cast<int>(texture->getPixelsWide());  // still held for the handler
    cache()->addImageAsync(path, record("again"));
  });
  cache()->addImageAsync(path, record("second handler of the first load"));
  // Two records and not three, because the first handler writes only width.
  ASSERT_TRUE(waitFor(2));
  EXPECT_EQ(width, 2);
  EXPECT_EQ(got[0].first, "second handler of the first load");
  EXPECT_NE(got[1].second, nullptr);
}

class AsyncLoadScriptTest : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    LuaFixture::SetUp();
    ASSERT_TRUE(gl.open(16, 16));
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    engine::clearMainThreadQueue();
  }
  // The cache and the queue are emptied while the script engine is still set, since pending
  // handlers refer to Lua functions. The Lua fixture goes last.
  void TearDown() override {
    TextureCache::purgeSharedTextureCache();
    engine::clearMainThreadQueue();
    engine::resetShutdownHooksForTest();
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    LuaFixture::TearDown();
  }
  // Evaluates the Lua expression between drains until it reads "true" or 30 seconds pass. The last
  // check turns a timeout into a failure, but it leaves only this helper, so the calling test goes
  // on.
  void drainUntil(const std::string& expr) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (eval(expr) != "true" && std::chrono::steady_clock::now() < giveUp) {
      if (engine::drainMainThreadQueue() == 0) std::this_thread::yield();
    }
    ASSERT_EQ(eval(expr), "true");
  }
  kvtest::EngineEnv env;
  kvtest::GLContext gl;
};

TEST_F(AsyncLoadScriptTest, ScriptsGetTheTextureOrNilAndTheirHandlerIsFreed) {
  const std::string path = env.writeWritable("s.png", pngBytes(3, 1));
  // The missing handler stores tostring(t), so the string 'nil' tells "called with nil" apart from
  // "not called yet". held has weak keys and does not keep the cancelled function alive itself;
  // once the local is cleared, only a reference held by the engine could. inside is computed at
  // the end of the same chunk, so it shows that no handler ran during the calls.
  run("cache = TextureCache:sharedTextureCache()\n"
      "results = {}\n"
      "cache:addImageAsync('" + path + "', function(t) results.good = t and t:getPixelsWide() or 'nil' end)\n"
      "cache:addImageAsync('nothing.png', function(t) results.missing = tostring(t) end)\n"
      "held = setmetatable({}, {__mode = 'k'})\n"
      "local cancelled = function() results.cancelled = true end\n"
      "held[cancelled] = true\n"
      "cache:addImageAsync('" + path + "x', cancelled)\n"
      "cache:cancelImageAsync('" + path + "x')\n"
      "cancelled = nil\n"
      "inside = results.good == nil and results.missing == nil");
  EXPECT_EQ(eval("inside"), "true");
  drainUntil("results.good ~= nil and results.missing ~= nil");
  EXPECT_EQ(eval("results.good"), "3");
  EXPECT_EQ(eval("results.missing"), "nil");
  EXPECT_EQ(eval("results.cancelled"), "nil");
  // Delivered and cancelled handlers were let go of: nothing keeps the function alive.
  run("collectgarbage() collectgarbage() left = next(held) == nil");
  EXPECT_EQ(eval("left"), "true");
}

// The dotted calls pass self by hand: nil, an object of another class and a plain table. The colon
// calls have a proper self but missing or swapped arguments.
TEST_F(AsyncLoadScriptTest, WrongSelfOrArgumentsAreLuaErrorsNamingTheFunction) {
  const struct {
    const char* code;
    const char* function;
  } cases[] = {
      {"TextureCache.addImageAsync(nil, 'a.png', print)", "TextureCache:addImageAsync"},
      {"TextureCache.addImageAsync(Node:create(), 'a.png', print)", "TextureCache:addImageAsync"},
      {"TextureCache:sharedTextureCache():addImageAsync('a.png')", "TextureCache:addImageAsync"},
      {"TextureCache:sharedTextureCache():addImageAsync(print, 'a.png')", "TextureCache:addImageAsync"},
      {"TextureCache.cancelImageAsync({}, 'a.png')", "TextureCache:cancelImageAsync"},
      {"TextureCache:sharedTextureCache():cancelImageAsync()", "TextureCache:cancelImageAsync"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Cleared for each case, so a function name logged by an earlier one cannot satisfy the check
    // below.
    log_.clear();
    EXPECT_NE(tryRun(c.code), 0);
    EXPECT_TRUE(log_.contains(c.function));
  }
}

}  // namespace
