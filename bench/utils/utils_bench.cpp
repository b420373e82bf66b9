// Each figure: this project's result, a baseline measured in the same run, and their ratio
// (project / baseline, so above 1 is faster than the baseline).
#include <csv.h>
#include <iconv.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/orvane/utils/Base64Code.h"
#include "framework/orvane/download/MD5_CTX.h"
#include "framework/orvane/utils/CsvFile.h"
#include "framework/orvane/utils/ThirdTool.h"

namespace {

using Clock = std::chrono::steady_clock;

// Results are stored here because a volatile write can't be optimised away, which keeps the
// measured calls from being dropped as unused.
volatile size_t g_sink;

// Best of several rounds of at least minSeconds each (batches of `batch` calls); operations per second.
template <typename F>
double rate(F&& once, double minSeconds = 0.2, int rounds = 3, int batch = 16) {
  // The clock is read once per batch, so its cost is spread over the calls. Each round runs at
  // least one batch: with minSeconds 0 and batch 1 it is exactly one call.
  double best = 0;
  for (int r = 0; r < rounds; ++r) {
    size_t n = 0;
    Clock::time_point start = Clock::now();
    double elapsed = 0;
    do {
      for (int i = 0; i < batch; ++i) once();
      n += static_cast<size_t>(batch);
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < minSeconds);
    best = std::max(best, n / elapsed);
  }
  return best;
}

// Both values must be rates in the same unit, higher being better; with times the ratio would read
// the wrong way round.
void report(const char* what, const char* unit, double ours, double baseline, const char* baselineName) {
  std::printf("%-44s ours %10.1f %s   %-22s %10.1f %s   ratio %.2f\n", what, ours, unit, baselineName,
              baseline, unit, ours / baseline);
}

// --- GBK to UTF-8 ---------------------------------------------------------------------------

std::string gbkText(std::mt19937& rng, size_t bytes) {
  std::string s;
  while (s.size() < bytes) {
    // A two-byte character is added only while both bytes fit, so the result is exactly `bytes`
    // long and never ends in half a character. About two picks in three are two-byte.
    if (s.size() + 2 <= bytes && rng() % 3 != 0) {
      s += static_cast<char>(0xB0 + rng() % 0x28);  // GB2312 level-1 characters
      s += static_cast<char>(0xA1 + rng() % 0x5E);
    } else {
      s += static_cast<char>('a' + rng() % 26);
    }
  }
  return s;
}

std::string rawIconv(iconv_t cd, const std::string& text) {
  char out[256];
  // Puts the shared descriptor back in its initial state, so a conversion that failed part-way
  // can't affect the next one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* o = out;
  // At most 255 bytes of output. The longest input, 85 characters of 3 bytes each in UTF-8, fills
  // that exactly. Any iconv error, a full buffer included, returns an empty string.
  size_t outLeft = sizeof out - 1;
  if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) return std::string();
  return std::string(out, static_cast<size_t>(o - out));
}

void benchGbk() {
  std::mt19937 rng(7);
  std::vector<std::string> shortTexts;
  for (int i = 0; i < 64; ++i) shortTexts.push_back(gbkText(rng, 16 + rng() % 49));
  std::string longest;
  for (int i = 0; i < 85; ++i) longest += "\xC4\xE3";  // 255 bytes once in UTF-8
  // Opened once for all calls, so the baseline pays for conversion only and not for opening a
  // descriptor each time.
  iconv_t cd = iconv_open("UTF-8", "GBK");
  for (const std::string& t : shortTexts) {
    // Compares the two results before any timing; a difference is printed but doesn't stop the
    // run.
    if (ThirdTool::IConvConvert_GBKToUTF8(t) != rawIconv(cd, t)) std::printf("MISMATCH\n");
  }

  // The mask 63 wraps the index over the 64 texts, so their number must stay a power of two that
  // matches it. k isn't reset between the two measurements; both go round the same set.
  size_t k = 0;
  double ours = rate([&] { g_sink = ThirdTool::IConvConvert_GBKToUTF8(shortTexts[k++ & 63]).size(); });
  double base = rate([&] { g_sink = rawIconv(cd, shortTexts[k++ & 63]).size(); });
  report("GBK->UTF-8, 16-64 byte texts", "k/s", ours / 1e3, base / 1e3, "iconv cached cd");
  ours = rate([&] { g_sink = ThirdTool::IConvConvert_GBKToUTF8(longest).size(); });
  base = rate([&] { g_sink = rawIconv(cd, longest).size(); });
  report("GBK->UTF-8, 170 bytes -> 255-byte result", "k/s", ours / 1e3, base / 1e3, "iconv cached cd");
  iconv_close(cd);
}

// --- CSV ------------------------------------------------------------------------------------

std::string makeTable(size_t bytes) {
  std::mt19937 rng(11);
  std::string t = "@id,name,path,x,y,scale,flag,note\n";
  char line[256];
  // Adds whole rows until the size is reached, so the table always ends with a newline and may
  // exceed `bytes` by part of a row.
  for (int id = 1; t.size() < bytes; ++id) {
    // The random values are drawn in declarations, which run left to right. Drawn as snprintf
    // arguments their order would be unspecified, and the table could differ between compilers.
    unsigned a = rng() % 100000, b = rng() % 5000, x = rng() % 4096, y = rng() % 4096, flag = rng() % 2;
    double scale = (rng() % 2000) / 1000.0;
    // Every seventh row has a quoted note with a comma inside, so splitting at commas alone would
    // not parse the table.
    int n = std::snprintf(line, sizeof line, "%d,npc_%u,map/obj/%u.png,%u,%u,%.3f,%u,%s\n", id, a, b, x, y,
                          scale, flag, (id % 7 == 0) ? "\"quoted, with comma\"" : "plain note");
    t.append(line, static_cast<size_t>(n));
  }
  return t;
}

// Looks up one column per row, so the figure includes a field access by name as well as the
// parsing. A row without that column still counts.
class CountRows : public ICsvStreamCallBack {
 public:
  void onCsvRow(CsvReader& reader, const std::string&) override {
    ++rows;
    if (const std::string* v = reader.getVal("id")) bytes += v->size();
  }
  size_t rows = 0;
  size_t bytes = 0;
};

struct LibcsvCount {
  size_t fields = 0;
  size_t rows = 0;
};

// libcsv hands back the pointer given to csv_parse as data. It knows nothing of headers, so the
// header line adds to both counts.
void onField(void*, size_t, void* data) { ++static_cast<LibcsvCount*>(data)->fields; }
void onRow(int, void* data) { ++static_cast<LibcsvCount*>(data)->rows; }

void benchCsv() {
  std::string table = makeTable(50000000);
  double mb = table.size() / 1e6;
  auto ours = [&] {
    CsvFile csv;
    CountRows rows;
    csv.ReadCsvMemory(table.data(), table.size(), "bench", &rows);
    g_sink = rows.rows;
  };
  auto libcsv = [&] {
    struct csv_parser p;
    csv_init(&p, 0);
    LibcsvCount count;
    csv_parse(&p, table.data(), table.size(), onField, onRow, &count);
    // csv_fini delivers a last field or row that has no newline after it, so it needs the same
    // callbacks and must come before csv_free.
    csv_fini(&p, onField, onRow, &count);
    csv_free(&p);
    g_sink = count.rows;
  };
  // One call parses the whole table, so parses per second times its megabytes gives MB/s. The
  // arguments ask for the best of three single parses.
  double o = rate(ours, 0.0, 3, 1) * mb;
  double b = rate(libcsv, 0.0, 3, 1) * mb;
  char what[64];
  std::snprintf(what, sizeof what, "ReadCsvMemory, %.0f MB table", mb);
  report(what, "MB/s", o, b, "libcsv csv_parse");
}

// --- MD5 and Base64 -------------------------------------------------------------------------

void benchMd5(size_t size) {
  std::vector<unsigned char> data(size);
  std::mt19937 rng(3);
  for (unsigned char& c : data) c = static_cast<unsigned char>(rng());
  MD5_CTX ctx;
  unsigned char digest[16];
  unsigned char reference[16];
  unsigned int len = 0;
  EVP_Digest(data.data(), size, reference, &len, EVP_md5(), nullptr);
  ctx.MD5Update(data.data(), size);
  ctx.MD5Final(digest);
  if (std::memcmp(digest, reference, 16) != 0) std::printf("MISMATCH\n");

  // No init call separates the messages: the loop relies on MD5Final leaving ctx ready for the
  // next MD5Update.
  double ours = rate([&] {
    ctx.MD5Update(data.data(), size);
    ctx.MD5Final(digest);
    g_sink = digest[0];
  });
  // Allocated once outside the loop, so the baseline pays for starting a digest on each message
  // but not for allocation.
  EVP_MD_CTX* evp = EVP_MD_CTX_new();
  double base = rate([&] {
    EVP_DigestInit_ex(evp, EVP_md5(), nullptr);
    EVP_DigestUpdate(evp, data.data(), size);
    EVP_DigestFinal_ex(evp, reference, &len);
    g_sink = reference[0];
  });
  EVP_MD_CTX_free(evp);
  char what[64];
  std::snprintf(what, sizeof what, "MD5, %zu-byte messages", size);
  report(what, "MB/s", ours * size / 1e6, base * size / 1e6, "EVP_md5");
}

void benchBase64(size_t size) {
  std::vector<unsigned char> data(size);
  std::mt19937 rng(5);
  for (unsigned char& c : data) c = static_cast<unsigned char>(rng());
  // Has to hold the encoded text and the NUL that EVP_EncodeBlock adds: 16 bytes need 24 + 1, and
  // 36 are there.
  std::vector<unsigned char> out(size * 2 + 4);
  std::string text = Base64Code::encode(data.data(), size);
  int n = EVP_EncodeBlock(out.data(), data.data(), static_cast<int>(size));
  if (text != std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n))) std::printf("MISMATCH\n");

  double ours = rate([&] { g_sink = Base64Code::encode(data.data(), size).size(); });
  double base = rate([&] {
    // A fair comparison returns a string too.
    int m = EVP_EncodeBlock(out.data(), data.data(), static_cast<int>(size));
    g_sink = std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(m)).size();
  });
  char what[64];
  std::snprintf(what, sizeof what, "Base64 encode, %zu-byte input", size);
  report(what, "MB/s", ours * size / 1e6, base * size / 1e6, "EVP_EncodeBlock");

  ours = rate([&] { g_sink = Base64Code::decode(text).size(); });
  base = rate([&] {
    // EVP_DecodeBlock counts padding as output, so the 24 characters for 16 bytes return 18. The
    // MB/s figures use size on both sides and aren't affected.
    int m = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    g_sink = std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(m)).size();
  });
  std::snprintf(what, sizeof what, "Base64 decode, %zu-byte output", size);
  report(what, "MB/s", ours * size / 1e6, base * size / 1e6, "EVP_DecodeBlock");
}

}  // namespace

int main() {
  benchGbk();
  benchCsv();
  // 16 bytes mostly shows the fixed cost of a call, 64 KB the speed of the inner loop; the Base64
  // sizes are paired alike.
  benchMd5(16);
  benchMd5(64 * 1024);
  benchBase64(16);
  benchBase64(64 * 1024);
  return 0;
}
