/*
 * Builds packages for the patch-merge tests by running the packing tool in a shell, and reads them
 * back through the package library so that tests compare contents and versions rather than raw
 * files. Generated bytes first go to files in a scratch folder, whose paths the tool is given.
 * Marking an entry as deleted bypasses the tool and edits the package's own bytes, with the
 * integers in its entries read and written lowest byte first.
 */
#include "tests/package/MergeFixtures.h"

#include <sys/wait.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "framework/orvane/package/zp/Package.h"

namespace mergetest {

namespace {

// Single quotes keep the shell from interpreting anything inside. A quote in the text closes the
// string, adds an escaped one and reopens it: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The top byte is widened to unsigned before the shift, as 0x80 or more would not fit a signed
// int.
uint32_t get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t get64(const uint8_t* p) { return get32(p) | (static_cast<uint64_t>(get32(p + 4)) << 32); }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

int zpk(const std::vector<std::string>& args) {
  std::string command = quote(ZPK_EXE);
  for (const std::string& a : args) command += " " + quote(a);
  const int status = std::system((command + " >/dev/null").c_str());
  // A tool ended by a signal, or a shell that could not be started, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool pack(const kvtest::TempDir& scratch, const std::string& out, const PackSpec& recipe) {
  // A new number per call gives each package its own folder, so files from an earlier one cannot
  // slip in.
  static std::atomic<int> serial{0};
  const std::string dir = "src" + std::to_string(serial++);
  for (const auto& [name, content] : recipe.files) {
    scratch.write(dir + "/" + name, std::string(content.begin(), content.end()));
  }
  std::vector<std::string> args = {"pack", out, scratch.file(dir), "--chunk", std::to_string(recipe.chunk),
                                    "--sub-version", std::to_string(recipe.subVersion), "--old-sub-version",
                                    std::to_string(recipe.oldSubVersion), "--main-version",
                                    std::to_string(recipe.mainVersion)};
  if (recipe.compress) args.push_back("--compress");
  return zpk(args) == 0;
}

bool addRaw(const kvtest::TempDir& scratch, const std::string& package, const std::string& name, const Bytes& content) {
  static std::atomic<int> serial{0};
  const std::string file = scratch.write("raw" + std::to_string(serial++), std::string(content.begin(), content.end()));
  return zpk({"add", package, name, file}) == 0;
}

// The opened flag is compared too, so a package that failed to open differs from an empty one.
bool operator==(const PackageState& a, const PackageState& b) {
  return a.opened == b.opened && a.members == b.members && a.subVersion == b.subVersion &&
         a.oldSubVersion == b.oldSubVersion;
}

PackageState readState(const std::string& path) {
  PackageState state;
  zp::IPackage* package = zp::open(path.c_str(), zp::OPEN_READONLY);
  if (!package) return state;
  state.opened = true;
  state.subVersion = package->getSubVersion();
  state.oldSubVersion = package->getOldSubVersion();
  std::vector<char> name(zp::kMaxNameLength + 1);
  for (uint32_t i = 0; i < package->getFileCount(); ++i) {
    uint32_t flags = 0;
    package->getFileInfo(i, name.data(), static_cast<uint32_t>(name.size()), nullptr, nullptr, &flags);
    if (flags & zp::FILE_DELETE) continue;
    Bytes content;
    // An unreadable member stays in the list with a marker text, so a comparison shows it instead
    // of missing it.
    if (!zptest::readMember(package, name.data(), content)) content = text("<unreadable>");
    state.members[name.data()] = content;
  }
  zp::close(package);
  return state;
}

bool flagDeleted(const std::string& path, const std::string& name) {
  Bytes file = zptest::readFileBytes(path);
  if (file.size() < zp::kHeaderSize) return false;
  zp::PackageHeader header = zp::decodeHeader(file.data());
  // An entry size of zero in the header stands for the base size.
  const uint32_t entrySize = header.entrySize ? header.entrySize : zp::kEntryBaseSize;
  Bytes entries(static_cast<size_t>(header.fileCount) * entrySize);
  const uint8_t* stored = file.data() + header.entryTableOffset;
  // A stored size equal to the full size means the table is not compressed.
  if (header.entryTableStoredSize == entries.size()) {
    std::memcpy(entries.data(), stored, entries.size());
  } else {
    uLongf size = entries.size();
    if (uncompress(entries.data(), &size, stored, header.entryTableStoredSize) != Z_OK || size != entries.size()) {
      return false;
    }
  }
  const uint64_t hash = zp::stringHash(name.c_str());
  bool found = false;
  for (uint32_t i = 0; i < header.fileCount; ++i) {
    uint8_t* e = &entries[static_cast<size_t>(i) * entrySize];
    // Entries are matched by name hash, not by name.
    if (get64(e + 8) != hash) continue;
    put32(e + 24, get32(e + 24) | zp::FILE_DELETE);
    found = true;
  }
  if (!found) return false;
  // Copied out first, because inserting into the vector may move its storage while the source is
  // being read.
  const Bytes names(file.begin() + header.nameTableOffset,
                    file.begin() + header.nameTableOffset + header.nameTableStoredSize);
  // With a 1000-byte file and 160 bytes of entries, the entry table starts at 1000 and the names
  // at 1160.
  header.entryTableOffset = file.size();
  header.entryTableStoredSize = static_cast<uint32_t>(entries.size());
  header.nameTableOffset = header.entryTableOffset + entries.size();
  file.insert(file.end(), entries.begin(), entries.end());
  file.insert(file.end(), names.begin(), names.end());
  // Written after the inserts, since they may have moved the data. The old tables remain in the
  // file, no longer referred to.
  zp::encodeHeader(header, file.data());
  zptest::writeFileBytes(path, file);
  return true;
}

}  // namespace mergetest
