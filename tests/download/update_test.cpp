// The sample's update step in the desktop host: the patch list from the development HTTP server,
// the verified download, the merge into the mounted base package and the patched script run anew.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/devserver/DevServer.h"

namespace {

// The status is the host's exit code, or -1 when it did not exit normally, for instance when a
// signal ended it.
struct HostRun {
  int status;
  std::string log;
};

void copy(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
}

// Fresh copies go into the temporary directory because the merge rewrites the base package, and
// the originals in UPDATE_DIR serve later tests too. The call blocks until the host exits.
HostRun runHost(const kvtest::TempDir& dir, const std::string& server) {
  copy(std::string(UPDATE_DIR) + "/extend.zpk", dir.file("extend.zpk"));
  copy(std::string(UPDATE_DIR) + "/base.zpk", dir.file("base.zpk"));
  const std::string cmd = std::string(KVCLIENT_PATH) + " --fast --frames 0 --timeout 40 --data " + dir.path() +
                          " --arg update=" + server + " 2>" + dir.file("log.txt");
  const int raw = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as 256,
  // and WEXITSTATUS has a meaning only if WIFEXITED holds.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("log.txt")};
}

// Matches any part of the log, so callers can stop before text that varies, as after the bracket
// in "fetching base_patch.zpk (".
bool has(const HostRun& run, const std::string& line) { return run.log.find(line) != std::string::npos; }

TEST(SampleUpdate, DownloadsMergesAndRunsThePatchedScript) {
  kvdev::DevServer server("httpserver.py", {"--patches", std::string(UPDATE_DIR) + "/patches"});
  ASSERT_TRUE(server.ok());
  kvtest::TempDir dir;
  const HostRun run = runHost(dir, "http://127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(run.status, 0) << run.log;
  // Each text is looked up on its own, so the loop proves that the steps happened but not their
  // order.
  for (const char* line : {"test: content base v1", "update: 1 patches listed", "update: fetching base_patch.zpk (",
                           "update: downloaded base_patch.zpk", "update: merge done with 0 errors",
                           "update: content patched base v2", "update: finished"}) {
    EXPECT_TRUE(has(run, line)) << line << "\n" << run.log;
  }
  // The patch is gone once merged; nothing half-written stays.
  EXPECT_NE(access(dir.file("base_patch.zpk").c_str(), F_OK), 0);
  EXPECT_NE(access(dir.file("base_patch.zpk.part").c_str(), F_OK), 0);

  // The merged package starts with the patched script next time, and the patch is not merged again.
  ASSERT_EQ(mkdir(dir.file("none").c_str(), 0755), 0);
  // An empty patch directory yields a list with no entries, unlike a server started without
  // --patches, which answers 404 in the next test.
  kvdev::DevServer empty("httpserver.py", {"--patches", dir.file("none")});
  ASSERT_TRUE(empty.ok());
  // The command is spelled out because runHost would copy the unpatched base.zpk over the merged
  // one. The separate log file keeps the first run's messages out of the search.
  const std::string again = std::string(KVCLIENT_PATH) + " --fast --frames 0 --timeout 40 --data " + dir.path() +
                            " --arg update=http://127.0.0.1:" + std::to_string(empty.port()) + " 2>" +
                            dir.file("again.txt");
  const int raw = std::system(again.c_str());
  const std::string log = dir.read("again.txt");
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << log;
  // This server offers no patch, so v2 can come only from what the first run left in the
  // directory.
  EXPECT_NE(log.find("test: content patched base v2"), std::string::npos) << log;
  EXPECT_NE(log.find("update: no patches"), std::string::npos) << log;
}

TEST(SampleUpdate, AServerWithoutPatchesLeavesThePackagesAlone) {
  kvdev::DevServer server("httpserver.py");
  ASSERT_TRUE(server.ok());
  kvtest::TempDir dir;
  const HostRun run = runHost(dir, "http://127.0.0.1:" + std::to_string(server.port()));
  // A missing list makes the host exit with 1, whereas the empty list above ends with 0.
  EXPECT_EQ(run.status, 1) << run.log;
  EXPECT_TRUE(has(run, "update: no patch list from http://127.0.0.1:" + std::to_string(server.port()) + " (code 404)"))
      << run.log;
}

}  // namespace
