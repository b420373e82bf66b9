// The development SMTP server (tools/devserver/smtpserver.py) in a temporary folder with the one
// account kv, the process trusting its CA, and what it kept; a loopback listener that never speaks;
// checks that no log line gives the account's password away.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tools/devserver/DevServer.h"

namespace kvtest {

extern const char kMailUser[];
extern const char kMailPassword[];

class MailServer {
 public:
  // extraArgs go to the server after the folder and the account.
  explicit MailServer(const std::vector<std::string>& extraArgs = {});

  bool ok() const { return server_->ok(); }
  int port() const { return server_->port(); }
  // scheme://127.0.0.1:port
  std::string url(const std::string& scheme = "smtp") const;
  std::string caFile() const { return dir_.file("server/ca.pem"); }
  // How many mails the server has kept; mail n (from 1) as received, and its envelope's JSON.
  int mailCount() const;
  std::string message(int n) const { return dir_.read("server/mail/" + std::to_string(n) + ".eml"); }
  std::string envelope(int n) const { return dir_.read("server/mail/" + std::to_string(n) + ".json"); }

 private:
  TempDir dir_;
  std::unique_ptr<kvdev::DevServer> server_;
};

// A TCP listener on 127.0.0.1 that accepts nothing and says nothing.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  int port() const { return port_; }
  // Whether a client has connected since the listener opened.
  bool connected() const;
  // Stops listening: the port then refuses connections.
  void close();

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Fails the test when a captured line holds the password or a base64 form a login would carry.
void expectNoSecretIn(const LogCapture& log);

}  // namespace kvtest
