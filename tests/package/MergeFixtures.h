// Helpers of the patch-merge tests: packages packed by the zpk tool from generated files, their
// contents and versions as read back, and the one thing zpk cannot write (an entry flagged deleted).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/zp/ZpFixtures.h"

namespace mergetest {

using zptest::Bytes;

Bytes text(const std::string& s);

struct PackSpec {
  std::vector<std::pair<std::string, Bytes>> files;
  bool compress = false;
  uint32_t chunk = 262144;
  uint32_t subVersion = 0;
  uint32_t oldSubVersion = 0;
  uint32_t mainVersion = 0;
};

// Runs zpk with the arguments (each quoted); its exit code.
int zpk(const std::vector<std::string>& args);
// Packs the files into `out` with zpk, through a fresh folder below `scratch`; false when zpk fails.
bool pack(const kvtest::TempDir& scratch, const std::string& out, const PackSpec& recipe);
// zpk add of one raw member.
bool addRaw(const kvtest::TempDir& scratch, const std::string& package, const std::string& name, const Bytes& content);

struct PackageState {
  std::map<std::string, Bytes> members;
  uint32_t subVersion = 0;
  uint32_t oldSubVersion = 0;
  bool opened = false;
};
bool operator==(const PackageState& a, const PackageState& b);
// Every live member's content as read back, and the versions.
PackageState readState(const std::string& path);

// Rewrites the package's entry table with the named entry flagged deleted (the tables go to the end of
// the file, the header is switched to them).
bool flagDeleted(const std::string& path, const std::string& name);

}  // namespace mergetest
