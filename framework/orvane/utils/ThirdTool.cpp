#include "framework/orvane/utils/ThirdTool.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"

namespace {

// Opening a descriptor costs far more than a short conversion, so each thread keeps the ones it
// has used; iconv descriptors must not be shared between threads.
class ConverterCache {
 public:
  ~ConverterCache() {
    for (Entry& e : entries_) iconv_close(e.cd);
  }

  // A descriptor reset to its initial shift state, or (iconv_t)-1.
  iconv_t get(const char* from, const char* to) {
    for (Entry& e : entries_) {
      if (e.from == from && e.to == to) {
        iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
        return e.cd;
      }
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
    entries_.push_back({from, to, cd});
    return cd;
  }

 private:
  struct Entry {
    std::string from;
    std::string to;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

thread_local ConverterCache t_converters;

// "GBK" decodes every GB2312 text the same way and also the GBK-only characters.
const char* const kGbk = "GBK";
const char* const kUtf8 = "UTF-8";

}  // namespace

bool ThirdTool::IConvConvert(const char* from, const char* to, const char* input, size_t length,
                             char* output, size_t size) {
  iconv_t cd = t_converters.get(from, to);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    engine::log("ThirdTool::IConvConvert cannot convert from %s to %s", from, to);
    return false;
  }
  std::memset(output, 0, size);
  char* in = const_cast<char*>(input);
  size_t inLeft = length;
  char* out = output;
  size_t outLeft = size;
  if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
    engine::log("ThirdTool::IConvConvert %s to %s failed at byte %zu: %s", from, to,
                length - inLeft, std::strerror(errno));
    return false;
  }
  return true;
}

std::string ThirdTool::IConvConvert_GBKToUTF8(const std::string& text) {
  // Per thread, so calls from different threads do not overwrite each other's result.
  thread_local char buffer[256];
  // One byte is held back so the result is always terminated.
  if (!IConvConvert(kGbk, kUtf8, text.c_str(), std::strlen(text.c_str()), buffer, sizeof buffer - 1))
    return std::string();
  buffer[sizeof buffer - 1] = '\0';
  return std::string(buffer);
}

std::string ThirdTool::IConvConvert_UTF8ToGBK(const std::string& text) {
  size_t length = std::strlen(text.c_str());
  std::vector<char> buffer(length * 2 + 1);
  if (!IConvConvert(kUtf8, kGbk, text.c_str(), length, buffer.data(), buffer.size() - 1))
    return std::string();
  return std::string(buffer.data());
}
