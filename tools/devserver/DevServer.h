// Starts one of the development servers of this folder (gameserver.py, httpserver.py, smtpserver.py) as a child
// process on 127.0.0.1 with a free port, for tests and benchmarks, and stops it when destroyed.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvdev {

class DevServer {
 public:
  // script is a file name of this folder; args are passed after it.
  explicit DevServer(const std::string& script, const std::vector<std::string>& args = {});
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // The server listens (its port is known).
  bool ok() const { return port_ > 0; }
  int port() const { return port_; }
  // Terminates the server and waits for it; also done by the destructor.
  void stop();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kvdev
