#include "engine/network/TlsTrust.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/base/Log.h"

namespace engine {

namespace {

std::mutex g_mutex;
std::string g_caFile;

}  // namespace

bool TlsTrust::setCaFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log("TlsTrust: cannot read the CA file %s", path.c_str());
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
    log("TlsTrust: %s holds no PEM certificate", path.c_str());
    return false;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  g_caFile = path;
  return true;
}

void TlsTrust::useSystemStore() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_caFile.clear();
}

std::string TlsTrust::caFile() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_caFile;
}

void TlsTrust::apply(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string file = caFile();
  if (file.empty()) return;
  // libcurl copies the text, so the setting may change while the transfer runs. The system's
  // certificate directory is dropped too: the file alone is trusted.
  curl_easy_setopt(handle, CURLOPT_CAINFO, file.c_str());
  curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
}

}  // namespace engine
