#include "tools/devserver/DevServer.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace kvdev {

namespace {

// A server that has not printed its port after this long is taken as failed.
const int kStartTimeoutMs = 15000;

// The first line the child writes, or an empty text.
std::string readFirstLine(int fd) {
  std::string line;
  char c;
  while (line.size() < 256) {
    pollfd pfd{fd, POLLIN, 0};
    if (poll(&pfd, 1, kStartTimeoutMs) != 1) return std::string();
    if (read(fd, &c, 1) != 1) return std::string();
    if (c == '\n') return line;
    line += c;
  }
  return std::string();
}

// The mail server needs a python3 with aiosmtpd, which the build found; the others any python3.
const char* interpreterFor(const std::string& script) { return script == "smtpserver.py" ? KV_SMTP_PYTHON : "python3"; }

}  // namespace

DevServer::DevServer(const std::string& script, const std::vector<std::string>& args) {
  int out[2];
  if (pipe(out) != 0) return;
  const std::string path = std::string(KV_DEVSERVER_DIR) + "/" + script;
  const char* python = interpreterFor(script);
  std::vector<std::string> words = {python, "-u", path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  if (posix_spawnp(&pid_, python, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (pid_ > 0) {
    std::string line = readFirstLine(out[0]);
    if (line.compare(0, 5, "PORT ") == 0) port_ = std::atoi(line.c_str() + 5);
    if (!ok()) std::fprintf(stderr, "DevServer: %s did not start (\"%s\")\n", script.c_str(), line.c_str());
  }
  close(out[0]);
}

DevServer::~DevServer() { stop(); }

void DevServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  port_ = 0;
}

}  // namespace kvdev
