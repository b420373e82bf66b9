// Package downloads driven from a script against the development HTTP server: the events the
// script's delegate sees (codes, order, one completion), the files left in the storage folder, and
// the faults a server can produce (404, a wrong, cut or stalled body, answers without a length).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/MainThreadQueue.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/platform/FileSystem.h"
#include "framework/orvane/download/CBackgroundDownLoadTask.h"
#include "framework/orvane/download/KvDownLoadDelegateLua.h"
#include "framework/orvane/download/MD5_CTX.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "tests/support/Bindings.h"
#include "tests/support/EngineEnv.h"
#include "tests/support/LuaFixture.h"
#include "tests/support/TempDir.h"
#include "tools/devserver/DevServer.h"

namespace {

// Turns the 16 digest bytes into 32 lower-case hex digits, the form the package digests are given
// in.
std::string md5Of(const std::string& bytes) {
  MD5_CTX md5;
  unsigned char digest[16];
  md5.MD5Update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  md5.MD5Final(digest);
  static const char hex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : digest) {
    // The high half comes first, so a byte of 0x3f becomes "3f".
    text += hex[byte >> 4];
    text += hex[byte & 15];
  }
  return text;
}

// Distinct bytes per name, so a file can only match its own digest.
std::string contentOf(const std::string& name, size_t size = 3000) {
  std::string bytes;
  while (bytes.size() < size) bytes += name + ":" + std::to_string(bytes.size()) + ";";
  // The last piece is cut off, so the size is exact. The expected events depend on it, as in
  // "3,3000,good.zpk".
  bytes.resize(size);
  return bytes;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A missing file reads as an empty string, the same as an empty one, so tests that care also ask
// exists().
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Lua string literal's body for any text.
std::string luaQuoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    // The callers put the text between single quotes, so only the quote and the backslash would
    // change its meaning. A tab goes through as it is.
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out;
}

// Drives a Lua-owned download object against a separate server process. The worker and the server
// run in real time, but the script sees events only when the scheduler is ticked, which the
// helpers below do by hand. The tests then compare the recorded events and the storage folder.
class DownloadTest : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    kvtest::openBindings({kvlua_open_orvane_download_lua});
    KvScriptManager::shareScriptManager();
    LuaFixture::SetUp();
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    // Everything after this needs the server's port, so a server that did not start ends the
    // set-up here.
    ASSERT_TRUE(server_.ok());
    // Short limits: a stalled body ends within about a second (libcurl averages the speed over a
    // few seconds, so the limit is well above the stalled body's first bytes per second).
    CBackgroundDownLoadTask::setTransferLimits(2, 1000, 1);
    engine::createDirectories(storage_);
    // Progress is only counted and speed is dropped, because how many of those arrive depends on
    // timing. The other events are kept as "kind,value,name", so a test can compare the full list.
    run("events = {}; progress = 0\n"
        "function onDownload(kind, value, name, number)\n"
        "  if kind == kOnProgress then progress = progress + 1\n"
        "  elseif kind ~= kOnDownloadSpeed then events[#events + 1] = kind .. ',' .. value .. ',' .. name end\n"
        "end\n"
        "delegate = KvDownLoadDelegateLua:new(); delegate:setHandler(onDownload)\n"
        "dl = KvDownload:new(); dl:setDelegate(delegate); dl:setStoragePath('" + storage_ + "')");
  }
  void TearDown() override {
    // The download goes before the delegate it reports to. A test may have deleted it already and
    // set dl to nil, hence the check.
    run("if dl then dl:delete(); dl = nil end; delegate:release(); delegate = nil");
    engine::Director::purgeDirector();
    // Calls queued for the main thread by this test must not run in the next one.
    engine::clearMainThreadQueue();
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    LuaFixture::TearDown();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  // Writes into the folder the server was started on, so the file is available under its name at
  // once.
  std::string served(const std::string& name, const std::string& bytes) const { return root_.write(name, bytes); }
  std::string stored(const std::string& name) const { return storage_ + "/" + name; }

  void add(const std::string& address, const std::string& md5, bool accepted = true) {
    // The address may hold quotes or backslashes and is escaped, while a digest is plain hex. A
    // refusal shows up as a false result in Lua, not as an error.
    EXPECT_EQ(eval("dl:addPackageUrl('" + luaQuoted(address) + "', '" + md5 + "')"), accepted ? "true" : "false")
        << address;
  }

  std::string logText() const {
    std::string all;
    for (const std::string& line : log_.texts()) all += line + "\n";
    return all;
  }
  // The events the script recorded, as "kind,value,name".
  std::vector<std::string> events() {
    std::vector<std::string> out;
    // Results come back from Lua as text, and Lua tables count from 1.
    const int n = std::stoi(eval("#events"));
    for (int i = 1; i <= n; ++i) out.push_back(eval("events[" + std::to_string(i) + "]"));
    return out;
  }
  // Runs the engine's timers in 0.3 s steps until the Lua condition holds.
  bool tickUntil(const std::string& condition, int seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (eval(condition) != "true") {
      // A lost event ends in a false result after the time limit, not in a test that hangs.
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Events are delivered from timers, so without this the condition would not change. Engine
      // time moves 0.3 s per round while the short real pause gives the worker and the server time
      // to get on.
      engine::Director::getInstance()->getScheduler()->update(0.3f);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Goes on ticking without a condition, for tests that want to show that nothing more arrives.
  void tick(int times) {
    for (int i = 0; i < times; ++i) {
      engine::Director::getInstance()->getScheduler()->update(0.3f);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Waits for the completion event, then ticks on to make sure no second one follows.
  std::vector<std::string> runSeries() {
    run("dl:startDownload()");
    // Kind 6 is the completion, with value 0 and a single space as its name. On a time-out the log
    // text is added to the failure message.
    EXPECT_TRUE(tickUntil("events[#events] == '6,0, '")) << "no completion; log:\n" << logText();
    tick(10);
    return events();
  }

  kvtest::EngineEnv env_;
  // Declared before the server, which is given this path. Members are destroyed in reverse order,
  // so the server goes before the folder it serves.
  kvtest::TempDir root_;
  std::string storage_ = env_.writablePath() + "packages";
  // The stall option makes the server hold a stalled answer for 20 s, much longer than the
  // transfer limits set above.
  kvdev::DevServer server_{"httpserver.py", {"--root", root_.path(), "--stall", "20"}};
};

// Runs nine packages in one series, so a failure in one must not stop those after it. A transfer
// reports its size (kind 3) and then success (2) or error (0). A package already present with the
// right digest reports success alone.
TEST_F(DownloadTest, EachPackageEndsInSuccessOrErrorInUrlOrderThenOneCompletion) {
  struct Case {
    const char* name;
    std::string path;        // served path; the file name is its last component
    std::string onServer;    // bytes the server has for the file
    std::string before;      // bytes already in the storage folder ("" for none)
    std::vector<std::string> expected;  // events for this package
    std::string after;       // bytes in the storage folder afterwards ("" for no file)
    std::string logFragment;
  };
  const std::string good = contentOf("good.zpk"), present = contentOf("present.zpk"), stale = contentOf("old");
  const std::string missing = contentOf("missing.zpk"), wrong = contentOf("wrong.zpk"), cut = contentOf("cut.zpk");
  const std::string stalled = contentOf("stalled.zpk"), bare = contentOf("bare.zpk"), kept = contentOf("kept.zpk");
  const std::string renewed = contentOf("renewed.zpk");
  // The first folder of the path chooses the server's fault, and the file name is the same with or
  // without it. In the log, 22, 18 and 28 are libcurl's codes for an HTTP error, a partial
  // transfer and a time-out.
  const Case cases[] = {
      {"downloaded", "/good.zpk", good, "", {"3,3000,good.zpk", "2,3000,good.zpk"}, good, ""},
      {"present with its digest: no transfer", "/present.zpk", present, present, {"2,3000,present.zpk"}, present, ""},
      {"stale copy replaced", "/renewed.zpk", renewed, stale, {"3,3000,renewed.zpk", "2,3000,renewed.zpk"},
       renewed, ""},
      {"404", "/gone/missing.zpk", missing, "", {"3,0,missing.zpk", "0,1,"}, "", "onComplete is error 22"},
      {"wrong body", "/wrong/wrong.zpk", wrong, "", {"3,3000,wrong.zpk", "0,1,"}, "",
       "MD5 CHECK FAIL: file:" + stored("wrong.zpk.part")},
      {"cut body", "/cut/cut.zpk", cut, "", {"3,3000,cut.zpk", "0,1,"}, "", "onComplete is error 18"},
      {"cut body keeps the package there", "/cut/kept.zpk", kept, stale, {"3,3000,kept.zpk", "0,1,"}, stale, ""},
      {"stalled body", "/stallbody/stalled.zpk", stalled, "", {"3,3000,stalled.zpk", "0,1,"}, "",
       "onComplete is error 28"},
      {"no length", "/nolength/bare.zpk", bare, "", {"3,0,bare.zpk", "2,0,bare.zpk"}, bare, ""},
  };
  // Packages run in order of their URLs, not in the order they were added. This map sorts its keys
  // the same way, so walking it gives the expected order.
  std::map<std::string, const Case*> byUrl;
  unsigned total = 0;
  for (const Case& c : cases) {
    const std::string name = c.path.substr(c.path.rfind('/') + 1);
    // The file is left out of the served folder, so the server has nothing to send and answers
    // 404.
    if (c.path.rfind("/gone/", 0) != 0) served(name, c.onServer);
    if (!c.before.empty()) env_.writeWritable("packages/" + name, c.before);
    // The digest is that of the right bytes in each row, so a changed or shortened body cannot
    // match it.
    add(url(c.path), md5Of(c.onServer));
    byUrl[url(c.path)] = &c;
    // The total covers only the packages whose size the server tells. Seven of the nine rows
    // count, the one already present among them, which makes 7 * 3000 = 21000.
    if (c.path.rfind("/gone/", 0) != 0 && c.path.rfind("/nolength/", 0) != 0) total += c.onServer.size();
  }
  std::vector<std::string> expected = {"4," + std::to_string(total) + ", "};
  for (const auto& entry : byUrl) {
    expected.insert(expected.end(), entry.second->expected.begin(), entry.second->expected.end());
  }
  expected.push_back("6,0, ");

  EXPECT_EQ(runSeries(), expected);
  // The number of progress reports varies from run to run, so the test asks only that there were
  // some.
  EXPECT_NE(eval("progress"), "0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.path.substr(c.path.rfind('/') + 1);
    EXPECT_EQ(readFile(stored(name)), c.after);
    // Tells a missing file from an empty one, which the comparison of contents above cannot do.
    EXPECT_EQ(exists(stored(name)), !c.after.empty());
    // Bodies are written to a ".part" file beside the target, so a failed transfer leaves an older
    // package as it was. No such file may remain, whatever the outcome.
    EXPECT_FALSE(exists(stored(name + ".part")));
    if (!c.logFragment.empty()) {
      EXPECT_TRUE(log_.contains(c.logFragment)) << c.logFragment;
    }
  }
  // The present package was never asked for.
  EXPECT_FALSE(log_.contains("local:" + stored("present.zpk")));
}

TEST_F(DownloadTest, DigestsAreComparedInLowerCaseAndTheLastOneAddedCounts) {
  const std::string bytes = contentOf("case.zpk");
  served("case.zpk", bytes);
  std::string upper = md5Of(bytes);
  for (char& c : upper) c = static_cast<char>(toupper(c));
  // This digest would fail the check. Adding the same URL again replaces it and does not make a
  // second package, so the total stays 3000.
  add(url("/case.zpk"), std::string(32, '0'));
  add(url("/case.zpk"), upper);
  EXPECT_EQ(runSeries(), (std::vector<std::string>{"4,3000, ", "3,3000,case.zpk", "2,3000,case.zpk", "6,0, "}));
  EXPECT_EQ(readFile(stored("case.zpk")), bytes);
}

TEST_F(DownloadTest, TheFileIsNamedAfterThePathWithoutTheQuery) {
  const std::string bytes = contentOf("token.zpk");
  served("token.zpk", bytes);
  // The name ends at the question mark, so neither the query nor the part after the hash reaches
  // the file name.
  add(url("/token.zpk?session=secret#part"), md5Of(bytes));
  EXPECT_EQ(runSeries(), (std::vector<std::string>{"4,3000, ", "3,3000,token.zpk", "2,3000,token.zpk", "6,0, "}));
  EXPECT_EQ(readFile(stored("token.zpk")), bytes);
  // A query can carry a session token, so it must not appear in the log.
  EXPECT_FALSE(log_.contains("secret"));
}

TEST_F(DownloadTest, WithoutADelegateFilesAreStillVerified) {
  const std::string good = contentOf("quiet.zpk"), wrong = contentOf("unchecked.zpk");
  served("quiet.zpk", good);
  served("unchecked.zpk", wrong);
  // With no delegate there are no events to wait for, so the test watches the folder and the
  // worker.
  run("dl:setDelegate(nil)");
  add(url("/quiet.zpk"), md5Of(good));
  add(url("/wrong/unchecked.zpk"), md5Of(wrong));
  run("dl:startDownload()");
  // "/quiet.zpk" comes first; once it is there, the worker ending means the other one is done too.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Both conditions are needed: the worker also counts as not running before it has started, and
  // the file alone does not show that the second package is finished. The loop does not tick the
  // scheduler, so the transfers have to go ahead without timers.
  while ((!exists(stored("quiet.zpk")) || CBackgroundDownLoadTask::instance()->isRunning()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(readFile(stored("quiet.zpk")), good);
  EXPECT_FALSE(exists(stored("unchecked.zpk")));
  EXPECT_FALSE(exists(stored("unchecked.zpk.part")));
  EXPECT_TRUE(log_.contains("MD5 CHECK FAIL: file:" + stored("unchecked.zpk.part")));
}

TEST_F(DownloadTest, ADownloadFolderStartsFromTheCopyBesideIt) {
  const std::string bytes = contentOf("seed.zpk");
  env_.writeWritable("packages/seed.zpk", bytes);
  // The new storage folder lies inside the one that already holds the package, so the copy is
  // found one level up.
  engine::createDirectories(stored("download"));
  served("seed.zpk", contentOf("other"));
  run("dl:setStoragePath('" + stored("download") + "')");
  // The server's copy differs, so a transfer would fail the digest: success means no transfer.
  add(url("/seed.zpk"), md5Of(bytes));
  // There is no size event of kind 3, which a transfer would have sent. The total still counts the
  // 3000 bytes the server reported.
  EXPECT_EQ(runSeries(), (std::vector<std::string>{"4,3000, ", "2,3000,seed.zpk", "6,0, "}));
  EXPECT_EQ(readFile(stored("download/seed.zpk")), bytes);
}

TEST_F(DownloadTest, UnsafeNamesSchemesAndStoragePathsAreRefused) {
  served("ok.zpk", contentOf("ok.zpk"));
  // A wrong or missing scheme is refused when it is added, so these never become part of the
  // series.
  for (const std::string& address : {std::string("ftp://127.0.0.1/ok.zpk"), std::string("file:///etc/passwd"),
                                     std::string("127.0.0.1/ok.zpk")}) {
    add(address, md5Of("x"), false);
  }
  EXPECT_TRUE(log_.contains("KvDownload::addPackageUrl refuses ftp://127.0.0.1/ok.zpk"));
  // Names that are no plain file of the folder; the server answers the size of none of them, so one
  // good package makes the series start.
  add(url("/ok.zpk"), md5Of(contentOf("ok.zpk")));
  // These four have an accepted scheme, so adding them works. The name is checked when the
  // package's turn comes, and each then gives "0,0,": an error with code kCreateFile.
  add(url("/"), md5Of("x"));
  add(url("/a/.."), md5Of("x"));
  add(url("/a\\b"), md5Of("x"));
  add(url("/a\tb"), md5Of("x"));
  std::vector<std::string> seen = runSeries();
  // The lines below read and erase the first element, which an empty list does not have.
  ASSERT_FALSE(seen.empty());
  // The total counts whatever the server answers for "/" (its folder listing).
  EXPECT_EQ(seen.front().substr(0, 2), "4,");
  seen.erase(seen.begin());
  // In byte-wise URL order: "/", "/a\tb", "/a/..", "/a\\b", "/ok.zpk".
  EXPECT_EQ(seen, (std::vector<std::string>{"0,0,", "0,0,", "0,0,", "0,0,", "3,3000,ok.zpk", "2,3000,ok.zpk",
                                            "6,0, "}));
  EXPECT_TRUE(log_.contains("CBackgroundDownLoadTask refuses the file name of " + url("/a/..")));

  // A storage folder outside the writable directory: one error, the completion, nothing fetched.
  ASSERT_EQ(symlink("/tmp", (env_.writablePath() + "outside").c_str()), 0);
  // Three ways out of the writable directory: a path elsewhere, one that climbs out with dots, and
  // a link that looks like an inside folder. The last can only be found by following the link.
  for (const std::string& path : {std::string("/tmp"), env_.writablePath() + "packages/../../escape",
                                  env_.writablePath() + "outside"}) {
    SCOPED_TRACE(path);
    // Adding is refused while a series is started, so each round stops the previous one first.
    run("events = {}; dl:stopDownLoad(); dl:setStoragePath('" + path + "')");
    add(url("/ok.zpk"), md5Of(contentOf("ok.zpk")));
    // No total of kind 4 appears, so the path is refused before any size is asked for.
    EXPECT_EQ(runSeries(), (std::vector<std::string>{"0,0,", "6,0, "}));
  }
  EXPECT_TRUE(log_.contains("KvDownload::startDownload refuses the storage path \"/tmp\""));
}

TEST_F(DownloadTest, ASeriesWithoutSizesStopsAndTheObjectRunsFurtherSeries) {
  // The only package gives a 404, so no size is known and the total is 0. The series then ends
  // with that one event, without a completion.
  add(url("/gone/a.zpk"), md5Of("a"));
  run("dl:startDownload()");
  ASSERT_TRUE(tickUntil("#events == 1"));
  // Ticks on to show that neither a transfer nor a completion follows.
  tick(10);
  EXPECT_EQ(events(), (std::vector<std::string>{"4,0, "}));

  for (const char* name : {"first.zpk", "second.zpk"}) {
    SCOPED_TRACE(name);
    const std::string bytes = contentOf(name, 5000);
    served(name, bytes);
    // Stopping clears the started state, so the same object takes new packages and starts again.
    run("events = {}; dl:stopDownLoad()");
    add(url(std::string("/") + name), md5Of(bytes));
    std::vector<std::string> seen = runSeries();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "6,0, ");
    EXPECT_EQ(readFile(stored(name)), bytes);
  }
}

TEST_F(DownloadTest, AddingIsRefusedWhileStartedAndStartingTwiceChecksSizesOnce) {
  const std::string bytes = contentOf("twice.zpk");
  served("twice.zpk", bytes);
  add(url("/twice.zpk"), md5Of(bytes));
  // Its size request stalls for the low-speed limit (1 s), so the size check is still pending below.
  add(url("/stall"), md5Of("late"));
  // A second start during the size check must not begin another, which would show up as a second
  // total event.
  run("dl:startDownload(); dl:startDownload()");
  add(url("/late.zpk"), md5Of("late"), false);
  ASSERT_TRUE(tickUntil("events[#events] == '6,0, '"));
  tick(10);
  // "/stall" sorts before "/twice.zpk" and so runs first. Its size is unknown: it adds nothing to
  // the total, reports 0 and ends in a network error, and the next package is still fetched.
  EXPECT_EQ(events(), (std::vector<std::string>{"4,3000, ", "3,0,stall", "0,1,", "3,3000,twice.zpk",
                                                "2,3000,twice.zpk", "6,0, "}));
}

TEST_F(DownloadTest, FailedWritesEndTheTransferWithAnError) {
  const std::string bytes = contentOf("full.zpk", 256 * 1024);
  served("full.zpk", bytes);
  // Writing to this device fails as if the disk were full. The link has the name of the partial
  // file, so the body goes there.
  ASSERT_EQ(symlink("/dev/full", stored("full.zpk.part").c_str()), 0);
  add(url("/full.zpk"), md5Of(bytes));
  EXPECT_EQ(runSeries(), (std::vector<std::string>{"4,262144, ", "3,262144,full.zpk", "0,1,", "6,0, "}));
  // 23 is libcurl's code for a failed write. The size events still give 256 * 1024 = 262144, since
  // the server's answer was in order.
  EXPECT_TRUE(log_.contains("CBackgroundDownLoadTask::onComplete is error 23"));
  EXPECT_FALSE(exists(stored("full.zpk")));
}

TEST_F(DownloadTest, StoppingOrDestroyingNeverWaitsForAStalledServer) {
  // Long limits: only the stop itself may end these transfers early.
  CBackgroundDownLoadTask::setTransferLimits(30, 1, 30);
  const std::string bytes = contentOf("slow.zpk");
  served("slow.zpk", bytes);
  add(url("/stallbody/slow.zpk"), md5Of(bytes));
  run("dl:startDownload()");
  // The size event shows that the transfer has begun, so the stop below meets a running one.
  ASSERT_TRUE(tickUntil("events[2] == '3,3000,slow.zpk'"));
  auto started = std::chrono::steady_clock::now();
  run("dl:stopDownLoad()");
  // Far below the server's 20 s stall and the 30 s limits, with room for a slow, loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // Stopping also removes the partial file.
  EXPECT_FALSE(exists(stored("slow.zpk.part")));

  // A size check waiting on a HEAD that is never answered is cancelled and joined by delete. The
  // silent peer is a listener of our own, so the test sees the request arrive.
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port was left at zero, so the system picks a free one, which getsockname reads back below.
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(silent, 1), 0);
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string stalled = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/stall";
  run("dl:addPackageUrl('" + stalled + "', '" + md5Of("late") + "'); dl:startDownload()");
  pollfd arrival{silent, POLLIN, 0};
  // The system completes connections to a listening socket before accept is called, so this
  // returns once the request is on its way. Waiting for it makes sure that delete meets a size
  // check in progress.
  ASSERT_EQ(poll(&arrival, 1, 20000), 1) << "the size check never connected";
  // The connection is taken but not answered, so the size check gets no reply to finish on.
  int request = accept(silent, nullptr, nullptr);
  ASSERT_GE(request, 0);
  started = std::chrono::steady_clock::now();
  // Setting dl to nil keeps TearDown from deleting the object a second time.
  run("dl:delete(); dl = nil");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  close(request);
  close(silent);
}

// Drives the delegate directly, without a download. Speed and downloaded size keep their last
// value and are sent on every tick, while success and error reports wait in a queue and leave it
// one per tick.
TEST(DownloadDelegateLua, QueuedReportsComeOneATickAfterSpeedAndProgress) {
  kvtest::LogCapture log;
  kvtest::openBindings({kvlua_open_orvane_download_lua});
  KvScriptManager::shareScriptManager();
  engine::LuaEngine* lua = engine::LuaEngine::defaultEngine();
  engine::ScriptEngineManager::sharedManager()->setScriptEngine(lua);
  lua->executeString("calls = {}\n"
                     "function onDownload(kind, value, name, number)\n"
                     "  calls[#calls + 1] = kind .. ',' .. value .. ',' .. name .. ',' .. number\n"
                     "end");
  lua_getglobal(lua->getLuaStack()->getLuaState(), "onDownload");
  // Registers the function on top of the stack and keeps it under this number. The pop below then
  // leaves the stack as it was.
  const int handler = lua->getLuaStack()->registerHandler(-1);
  lua_pop(lua->getLuaStack()->getLuaState(), 1);

  KvDownLoadDelegateLua* delegate = new KvDownLoadDelegateLua();
  delegate->onSuccess("dropped.zpk", 1);  // no handler yet: dropped
  delegate->setHandler(engine::ScriptHandler(lua, handler));
  delegate->start();
  delegate->setSpeed(2.5);
  delegate->setDownloadedSize(700);
  delegate->onSuccess("a.zpk", 10);
  delegate->onError(kNetwork);
  engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
  // The first tick sends speed, size and the success; the second sends speed, size and the error.
  // By the third the queue is empty, so only speed and size are sent.
  for (int i = 0; i < 3; ++i) scheduler->update(0.3f);
  delegate->stop();
  // After the stop this tick must add nothing to the calls.
  scheduler->update(0.3f);
  lua->executeString("result = table.concat(calls, '|')");
  lua_getglobal(lua->getLuaStack()->getLuaState(), "result");
  EXPECT_STREQ(lua_tostring(lua->getLuaStack()->getLuaState(), -1),
               "5,0,,2.5|1,700,,0|2,10,a.zpk,0|5,0,,2.5|1,700,,0|0,1,,0|5,0,,2.5|1,700,,0");
  lua_pop(lua->getLuaStack()->getLuaState(), 1);
  // Stopping ended the timer, so the scheduler no longer holds the delegate and only the creation
  // reference is left.
  EXPECT_EQ(delegate->retainCount(), 1u);
  delegate->release();
  engine::Director::purgeDirector();
  engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
  // This test has no fixture, so it takes down the Lua engine itself.
  engine::LuaEngine::purgeDefaultEngine();
}

}  // namespace

// Has the Lua engine and the bindings but no server and no download object, for tests of what
// scripts can see and of handler ownership.
class DownloadBindings : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    kvtest::openBindings({kvlua_open_orvane_download_lua, kvlua_open_orvane_utils_lua});
    KvScriptManager::shareScriptManager();
    LuaFixture::SetUp();
  }
};

TEST_F(DownloadBindings, AReplacedDelegateHandlerIsFreed) {
  engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
  KvDownLoadDelegateLua* delegate = new KvDownLoadDelegateLua();
  // The handler is moved in, so the delegate becomes its owner and has to free it when another one
  // takes its place.
  const int second = expectReplacementFrees([&](engine::ScriptHandler h) { delegate->setHandler(std::move(h)); });
  // Drops the only reference, so the delegate is destroyed and must free the handler it still
  // holds.
  delegate->release();
  EXPECT_FALSE(isRegistered(second)) << "the last handler goes with the delegate";
  engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
}

TEST_F(DownloadBindings, ScriptsSeeTheClassesAndConstantsByTheirNames) {
  const char* functions[] = {
      "HttpTools.getInstance", "HttpTools.send", "HttpTools.requestCallBack", "HttpTools.registLuaCallBack",
      "HttpTools.new", "HttpTools.new_local", "HttpTools.delete",
      "KvDownLoadDelegateLua.new", "KvDownLoadDelegateLua.new_local", "KvDownLoadDelegateLua.delete",
      "KvDownLoadDelegateLua.setHandler", "KvDownload.new", "KvDownload.new_local", "KvDownload.delete",
      "KvDownload.setDelegate", "KvDownload.setConnectionTimeout", "KvDownload.getConnectionTimeout",
      "KvDownload.setStoragePath", "KvDownload.getStoragePath", "KvDownload.addPackageUrl",
      "KvDownload.startDownload", "KvDownload.stopDownLoad", "Base64Code.encode", "Base64Code.decode",
  };
  // Checks only that each name exists and can be called. Scripts use these exact spellings, so
  // renaming one in the bindings would break them.
  for (const char* name : functions) EXPECT_EQ(eval("type(" + std::string(name) + ")"), "function") << name;
  EXPECT_EQ(eval("type(KvDownloadDelegateProtocl)"), "table");
  // Handlers compare the kind and the error code they get with these values. The error codes and
  // the event kinds are two separate sets that both start at 0, so kCreateFile and kOnError are
  // equal.
  const std::pair<const char*, int> constants[] = {
      {"kTypePost", 0},     {"kTypeGet", 1},        {"kCreateFile", 0},       {"kNetwork", 1},
      {"kNoNewVersion", 2}, {"kUncompress", 3},     {"kOnError", 0},          {"kOnProgress", 1},
      {"kOnSuccess", 2},    {"kOnFilesize", 3},     {"kOnAllFilesSize", 4},   {"kOnDownloadSpeed", 5},
      {"kOnComplete", 6},
  };
  for (const auto& constant : constants) {
    EXPECT_EQ(eval(constant.first), std::to_string(constant.second)) << constant.first;
  }
  // The call form makes a collected object; the time-out keeps what was set.
  EXPECT_EQ(eval("(function() local d = KvDownload(); d:setConnectionTimeout(7); return d:getConnectionTimeout() end)()"),
            "7");
}
