// Whom the process's TLS connections trust: the system's certificate store, or one PEM file chosen
// for the whole process (the desktop host's --ca-file, or a test's own development CA).
// Read by every libcurl transfer that may speak TLS; safe from any thread.
#pragma once

#include <curl/curl.h>

#include <string>

namespace engine {

class TlsTrust {
 public:
  // Trusts only the certificates of the PEM file from then on. A file that cannot be read or holds
  // no certificate is refused (false and one log line) and the earlier trust stays.
  static bool setCaFile(const std::string& path);
  // Back to the system's store.
  static void useSystemStore();
  // The PEM file in use, empty for the system's store.
  static std::string caFile();
  // Verification of the peer's chain and host name, against the trust in use.
  static void apply(CURL* handle);
};

}  // namespace engine
