/*
 * Runs the development SMTP server on a temporary folder and learns what it accepted from the
 * files it leaves there. The password constant goes both into the server's password file and into
 * the log check, so the check looks for the very password in use. The silent listener stands apart
 * from the server: it opens a port and never accepts.
 */
#include "tests/mail/MailServerFixture.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "framework/orvane/utils/Base64Code.h"

namespace kvtest {

const char kMailUser[] = "kv";
const char kMailPassword[] = "pw-Tr0ub4dor&3";

MailServer::MailServer(const std::vector<std::string>& extraArgs) {
  const std::string passwordFile = dir_.write("password", std::string(kMailPassword) + "\n");
  std::vector<std::string> args = {"--dir", dir_.file("server"), "--user", kMailUser, "--password-file", passwordFile};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  server_ = std::make_unique<kvdev::DevServer>("smtpserver.py", args);
}

std::string MailServer::url(const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(port());
}

int MailServer::mailCount() const {
  int count = 0;
  // A folder that can't be opened counts as no mail.
  if (DIR* d = opendir(dir_.file("server/mail").c_str())) {
    while (dirent* e = readdir(d)) {
      const size_t n = std::strlen(e->d_name);
      // Counting only the envelopes gives one per mail: "1.json" counts, "1.eml" does not.
      if (n > 5 && std::strcmp(e->d_name + n - 5, ".json") == 0) ++count;
    }
    closedir(d);
  }
  return count;
}

SilentListener::SilentListener() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is left at 0, so the system picks a free one and getsockname tells which.
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 8) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ADD_FAILURE() << "cannot listen on loopback: " << std::strerror(errno);
    return;
  }
  port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() { close(); }

bool SilentListener::connected() const {
  // A connection waiting to be accepted makes a listening socket readable.
  pollfd pending{fd_, POLLIN, 0};
  return fd_ >= 0 && poll(&pending, 1, 0) == 1;
}

void SilentListener::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void expectNoSecretIn(const LogCapture& log) {
  const std::string password = kMailPassword;
  // The PLAIN login form, NUL user NUL password.
  const std::string plain = std::string(1, '\0') + kMailUser + '\0' + password;
  auto base64 = [](const std::string& bytes) {
    return Base64Code::encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  };
  for (const std::string& secret : {password, base64(password), base64(plain)}) {
    for (const std::string& line : log.texts()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

}  // namespace kvtest
