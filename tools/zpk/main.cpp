// zpk: builds, inspects and edits .zpk packages for the people who make and ship them.
// Exit codes: 0 success, 1 a failure (package and member named on standard error), 2 a usage error.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/orvane/package/zp/Package.h"
#include "framework/orvane/package/zp/zp.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "usage:\n"
    "  zpk pack PKG DIR [--compress] [--chunk BYTES] [--main-version N] [--sub-version N] [--old-sub-version N]\n"
    "  zpk list PKG\n"
    "  zpk info PKG\n"
    "  zpk cat PKG NAME\n"
    "  zpk add PKG NAME FILE [--compress]\n"
    "  zpk rm PKG NAME...\n"
    "  zpk defrag PKG\n"
    "  zpk extract PKG DIR\n"
    "  zpk verify PKG\n"
    "  zpk -h | --help\n";

// `why` may be null, which prints the usage text alone. The status is returned so that callers can
// leave with `return usage(...)`.
int usage(const char* why) {
  if (why) std::fprintf(stderr, "zpk: %s\n", why);
  std::fputs(kUsageText, stderr);
  return kUsage;
}

// Declared apart from the definition to carry the attribute, which makes the compiler check the
// arguments against the format as it does for printf.
int fail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Hands back kFailure, so a caller can return it at once or store it in a status and go on with
// the next member.
int fail(const char* format, ...) {
  std::fputs("zpk: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  return kFailure;
}

// Signs are refused up front because strtoull accepts "-1" and wraps it to a huge value. A null
// `text` is an option with no value after it. `out` is written only on success, so with max 255
// the text "256" leaves the default untouched.
bool parseNumber(const char* text, uint32_t max, uint32_t& out) {
  if (!text || !*text || *text == '-' || *text == '+') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || value > max) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

// Packages must go back through zp::close rather than delete. unique_ptr does not call this for a
// null pointer, so a failed open needs no special care.
struct PackageCloser {
  void operator()(zp::IPackage* p) const { zp::close(p); }
};
using PackagePtr = std::unique_ptr<zp::IPackage, PackageCloser>;

PackagePtr openPackage(const std::string& path, bool readonly) {
  return PackagePtr(zp::open(path.c_str(), readonly ? zp::OPEN_READONLY : 0));
}

// Reads a member to its end, handing each piece to `sink`; false when a read fails early.
bool readWhole(zp::IPackage* package, const std::string& name, const std::function<bool(const uint8_t*, uint32_t)>& sink) {
  zp::IReadFile* file = package->openFile(name.c_str());
  if (!file) return false;
  // Members pass through in pieces of at most 64 KiB, so a large one is never held whole in
  // memory.
  std::vector<uint8_t> buffer(1 << 16);
  bool ok = true;
  // An empty member skips the loop and counts as success without a call to `sink`; extract
  // therefore still creates its empty file.
  while (file->tell() < file->size()) {
    const uint32_t got = file->read(buffer.data(), static_cast<uint32_t>(buffer.size()));
    // A read of 0 bytes before the end would otherwise loop for ever. Leaving by break rather than
    // return lets closeFile run. The caller cannot tell a failed read from a sink that refused the
    // data.
    if (got == 0 || !sink(buffer.data(), got)) {
      ok = false;
      break;
    }
  }
  package->closeFile(file);
  return ok;
}

// Copies the names out, so callers can open members while going through the list. Entries marked
// FILE_DELETE still take up an index and are skipped, as are those whose information cannot be
// read.
std::vector<std::string> liveNames(zp::IPackage* package) {
  std::vector<std::string> names;
  std::vector<char> name(zp::kMaxNameLength + 1);
  for (uint32_t i = 0; i < package->getFileCount(); ++i) {
    uint32_t flags = 0;
    if (package->getFileInfo(i, name.data(), static_cast<uint32_t>(name.size()), nullptr, nullptr, &flags) &&
        !(flags & zp::FILE_DELETE)) {
      names.emplace_back(name.data());
    }
  }
  return names;
}

// Everything that can be checked without writing comes first: options, the listing, the names. The
// package is then built under a temporary name and renamed, so a failure on the way leaves an
// existing PKG as it was.
int cmdPack(const std::vector<std::string>& args) {
  if (args.size() < 2) return usage("pack needs PKG and DIR");
  const std::string pkg = args[0];
  const std::string dir = args[1];
  uint32_t flags = 0;
  uint32_t chunk = 262144;
  uint32_t mainVersion = 0, subVersion = 0, oldSubVersion = 0;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Only a look ahead, null for the last argument. The index moves past the value further down,
    // once it has been accepted, and --compress takes none.
    const char* value = i + 1 < args.size() ? args[i + 1].c_str() : nullptr;
    if (a == "--compress") {
      flags = zp::FILE_COMPRESS;
      continue;
    }
    // The pointer picks the variable to fill and also tells the options apart below: the main
    // version is stored as a byte, hence its limit of 255.
    uint32_t* target = a == "--chunk" ? &chunk
                       : a == "--main-version" ? &mainVersion
                       : a == "--sub-version" ? &subVersion
                       : a == "--old-sub-version" ? &oldSubVersion
                                                  : nullptr;
    if (!target) return usage(("unknown option " + a).c_str());
    if (!parseNumber(value, target == &mainVersion ? 255 : UINT32_MAX, *target)) {
      return usage((a + " needs a decimal number" + (target == &mainVersion ? " up to 255" : "")).c_str());
    }
    ++i;
  }
  // The message spells the limit out, so it has to change together with kMinChunkSize.
  if (chunk < zp::kMinChunkSize) return usage("--chunk must be at least 4096");

  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return fail("%s: %s is not a directory", pkg.c_str(), dir.c_str());
  // Regular files only; symbolic links are neither followed nor packed.
  std::vector<std::pair<std::string, fs::path>> files;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // symlink_status looks at the entry itself; status would report on a link's target and let
    // links through.
    if (it->symlink_status(ec).type() != fs::file_type::regular) continue;
    // Member names are relative to DIR with forward slashes: with DIR `assets`, the file
    // `assets/img/a.png` becomes `img/a.png`.
    files.emplace_back(it->path().lexically_relative(dir).generic_string(), it->path());
  }
  // A listing error ends the loop just as the last entry does, so without this test an incomplete
  // tree would be packed.
  if (ec) return fail("%s: cannot list %s: %s", pkg.c_str(), dir.c_str(), ec.message().c_str());
  // Directory order is unspecified; sorting gives the same tree the same member order on each run.
  std::sort(files.begin(), files.end());
  // Keyed by hash instead of text, because two different paths with equal hashes also count as the
  // same member name. The stored text lets the message name both.
  std::map<uint64_t, std::string> seen;
  for (const auto& [name, path] : files) {
    if (name.size() > zp::kMaxNameLength || name.find('\n') != std::string::npos) {
      return fail("%s: %s: name cannot be stored", pkg.c_str(), name.c_str());
    }
    auto [it, fresh] = seen.emplace(zp::stringHash(name.c_str()), name);
    if (!fresh) return fail("%s: %s and %s have the same member name", pkg.c_str(), it->second.c_str(), name.c_str());
  }

  // Placed beside PKG, so the final rename stays within one directory. The process id keeps runs
  // at the same time from sharing a file.
  const std::string temp = pkg + ".tmp" + std::to_string(getpid());
  PackagePtr package(zp::create(temp.c_str(), chunk, 0));
  if (!package) return fail("%s: cannot create %s", pkg.c_str(), temp.c_str());
  // Closes the package before deleting its file. It prints nothing itself, so each caller reports
  // with fail() first.
  auto abandon = [&]() {
    package.reset();
    std::remove(temp.c_str());
    return kFailure;
  };
  for (const auto& [name, path] : files) {
    // addFile takes a 32-bit size, so a file above 4294967295 bytes is refused here; the cast
    // below would silently shorten it.
    const uintmax_t size = fs::file_size(path, ec);
    if (ec || size > UINT32_MAX) {
      fail("%s: %s: cannot read %s", pkg.c_str(), name.c_str(), path.c_str());
      return abandon();
    }
    if (!package->addFile(name.c_str(), path.c_str(), static_cast<uint32_t>(size), flags)) {
      fail("%s: %s: cannot add %s", pkg.c_str(), name.c_str(), path.c_str());
      return abandon();
    }
  }
  package->setMainVersion(static_cast<uint8_t>(mainVersion));
  package->setSubVersion(subVersion);
  package->setOldSubVersion(oldSubVersion);
  package->flush();
  // A package still dirty after flush() is the sign that its data did not reach the file.
  if (package->dirty()) {
    fail("%s: cannot write %s", pkg.c_str(), temp.c_str());
    return abandon();
  }
  package.reset();
  // The package has been closed by now, so the file is complete before it takes PKG's name. An
  // existing PKG is replaced in one step.
  if (std::rename(temp.c_str(), pkg.c_str()) != 0) {
    std::remove(temp.c_str());
    return fail("%s: cannot rename %s into place: %s", pkg.c_str(), temp.c_str(), std::strerror(errno));
  }
  return 0;
}

int cmdList(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("list needs PKG");
  PackagePtr package = openPackage(args[0], true);
  if (!package) return fail("%s: cannot open the package", args[0].c_str());
  for (const std::string& name : liveNames(package.get())) {
    uint32_t content = 0, stored = 0, flags = 0;
    package->getFileInfo(name.c_str(), &content, &stored, &flags);
    std::printf("%s\t%u\t%u\t%u\n", name.c_str(), content, stored, flags);
  }
  return 0;
}

int cmdInfo(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("info needs PKG");
  PackagePtr package = openPackage(args[0], true);
  if (!package) return fail("%s: cannot open the package", args[0].c_str());
  const auto* impl = dynamic_cast<const zp::Package*>(package.get());
  // The number of indexes that liveNames goes through, before it drops the deleted ones, so it can
  // exceed the number of lines `list` prints.
  std::printf("file count: %u\n", package->getFileCount());
  std::printf("chunk size: %u\n", impl->headerChunkSize());
  std::printf("entry size: %u\n", zp::kEntryBaseSize + package->getFileUserDataSize());
  std::printf("main version: %u\n", package->getMainVersion());
  std::printf("sub version: %u\n", package->getSubVersion());
  std::printf("old sub version: %u\n", package->getOldSubVersion());
  return 0;
}

int cmdCat(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage("cat needs PKG and NAME");
  PackagePtr package = openPackage(args[0], true);
  if (!package) return fail("%s: cannot open the package", args[0].c_str());
  // Asked separately because readWhole returns false both for a missing member and for a failed
  // read.
  if (!package->hasFile(args[1].c_str())) return fail("%s: %s: no such member", args[0].c_str(), args[1].c_str());
  const bool ok = readWhole(package.get(), args[1], [](const uint8_t* data, uint32_t size) {
    return std::fwrite(data, 1, size, stdout) == size;
  });
  // Output is buffered, so a full disk may show only here. The flush comes first in the condition
  // and thus happens even after a failed read.
  if (std::fflush(stdout) != 0 || !ok) return fail("%s: %s: cannot read the member", args[0].c_str(), args[1].c_str());
  return 0;
}

// Unlike pack, this changes PKG in place with no temporary copy. FILE's size is therefore read
// before the package is opened for writing, so a missing FILE never touches it.
int cmdAdd(const std::vector<std::string>& args) {
  if (args.size() < 3 || args.size() > 4) return usage("add needs PKG NAME FILE");
  uint32_t flags = 0;
  if (args.size() == 4) {
    if (args[3] != "--compress") return usage(("unknown option " + args[3]).c_str());
    flags = zp::FILE_COMPRESS;
  }
  const std::string& name = args[1];
  if (name.empty() || name.size() > zp::kMaxNameLength || name.find('\n') != std::string::npos) {
    return fail("%s: %s: name cannot be stored", args[0].c_str(), name.c_str());
  }
  std::error_code ec;
  const uintmax_t size = fs::file_size(args[2], ec);
  if (ec || size > UINT32_MAX) return fail("%s: %s: cannot read %s", args[0].c_str(), name.c_str(), args[2].c_str());
  PackagePtr package = openPackage(args[0], false);
  if (!package) return fail("%s: cannot open the package for writing", args[0].c_str());
  if (!package->addFile(name.c_str(), args[2].c_str(), static_cast<uint32_t>(size), flags)) {
    return fail("%s: %s: cannot add %s", args[0].c_str(), name.c_str(), args[2].c_str());
  }
  package->flush();
  if (package->dirty()) return fail("%s: cannot write the tables", args[0].c_str());
  return 0;
}

int cmdRm(const std::vector<std::string>& args) {
  if (args.size() < 2) return usage("rm needs PKG and at least one NAME");
  PackagePtr package = openPackage(args[0], false);
  if (!package) return fail("%s: cannot open the package for writing", args[0].c_str());
  int status = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    // A missing name is reported and remembered, but the remaining names are still removed and the
    // tables written.
    if (!package->removeFile(args[i].c_str())) status = fail("%s: %s: no such member", args[0].c_str(), args[i].c_str());
  }
  package->flush();
  if (package->dirty()) return fail("%s: cannot write the tables", args[0].c_str());
  return status;
}

struct Progress {
  uint32_t done = 0;
  uint32_t total = 0;
};

bool showProgress(const char* name, uint32_t, void* param) {
  auto* progress = static_cast<Progress*>(param);
  ++progress->done;
  const int width = 30;
  // Ten of 40 entries give 10 * 30 / 40 = 7 marks. The product is taken in 64 bits so that large
  // counts do not wrap, and a total of 0 shows a full bar.
  const int filled = progress->total ? static_cast<int>(static_cast<uint64_t>(progress->done) * width / progress->total) : width;
  // The carriage return redraws the same line. The name is padded or cut to 40 characters so that
  // a shorter one wipes out the one before. The literal must hold at least `width` marks.
  std::fprintf(stderr, "\r[%.*s%*s] %u/%u %-40.40s", filled, "##############################", width - filled, "",
               progress->done, progress->total, name);
  return true;
}

int cmdDefrag(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("defrag needs PKG");
  PackagePtr package = openPackage(args[0], false);
  if (!package) return fail("%s: cannot open the package for writing", args[0].c_str());
  Progress progress;
  progress.total = package->getFileCount();
  // No bar when standard error is a file or a pipe, where the redrawn lines would pile up.
  const bool bar = isatty(STDERR_FILENO);
  const bool ok = package->defrag(bar ? showProgress : nullptr, &progress);
  if (bar) std::fputc('\n', stderr);
  if (!ok) return fail("%s: defragmentation failed", args[0].c_str());
  return 0;
}

// Names come from the package, so they may try to leave the target directory.
bool safeRelativeName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  size_t start = 0;
  // Goes part by part, so "a/../b" is refused while "a..b" passes. Backslashes separate parts too,
  // since cmdExtract turns them into slashes after this check. The <= lets the empty part after a
  // closing separator end the loop normally.
  while (start <= name.size()) {
    const size_t end = name.find_first_of("/\\", start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

// A member that fails is reported and skipped; the others are still extracted, and the final
// status is 1.
int cmdExtract(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage("extract needs PKG and DIR");
  PackagePtr package = openPackage(args[0], true);
  if (!package) return fail("%s: cannot open the package", args[0].c_str());
  int status = 0;
  for (const std::string& name : liveNames(package.get())) {
    if (!safeRelativeName(name)) {
      status = fail("%s: %s: refused, the name leaves the target directory", args[0].c_str(), name.c_str());
      continue;
    }
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const fs::path target = fs::path(args[1]) / relative;
    std::error_code ec;
    // The error code is not looked at here: if the directory is missing, the fopen below fails and
    // reports it.
    fs::create_directories(target.parent_path(), ec);
    // Data goes to a side name first, so a member broken off halfway never appears under its real
    // name.
    const std::string temp = target.string() + ".part";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
      status = fail("%s: %s: cannot write %s", args[0].c_str(), name.c_str(), temp.c_str());
      continue;
    }
    const bool ok = readWhole(package.get(), name, [out](const uint8_t* data, uint32_t size) {
      return std::fwrite(data, 1, size, out) == size;
    });
    // fclose writes out the last buffered bytes and can fail, so its result counts. It is called
    // before the test so that the file is closed even when reading failed, and before the rename.
    const bool closed = std::fclose(out) == 0;
    if (!ok || !closed || std::rename(temp.c_str(), target.c_str()) != 0) {
      std::remove(temp.c_str());
      status = fail("%s: %s: cannot extract", args[0].c_str(), name.c_str());
    }
  }
  return status;
}

// Reads each live member to its end and throws the bytes away. Nothing is compared here, so a pass
// means only that every read went through.
int cmdVerify(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("verify needs PKG");
  PackagePtr package = openPackage(args[0], true);
  if (!package) return fail("%s: cannot open the package", args[0].c_str());
  int status = 0;
  for (const std::string& name : liveNames(package.get())) {
    if (!readWhole(package.get(), name, [](const uint8_t*, uint32_t) { return true; })) {
      status = fail("%s: %s: cannot be read to its end", args[0].c_str(), name.c_str());
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage(nullptr);
  const std::string command = argv[1];
  if (command == "-h" || command == "--help") {
    std::fputs(kUsageText, stdout);
    return 0;
  }
  // Starts after the command word, so args[0] is PKG in every handler. Each handler checks its own
  // argument count and returns the exit status.
  const std::vector<std::string> args(argv + 2, argv + argc);
  const std::map<std::string, int (*)(const std::vector<std::string>&)> commands = {
      {"pack", cmdPack}, {"list", cmdList},       {"info", cmdInfo},       {"cat", cmdCat},      {"add", cmdAdd},
      {"rm", cmdRm},     {"defrag", cmdDefrag}, {"extract", cmdExtract}, {"verify", cmdVerify}};
  const auto it = commands.find(command);
  if (it == commands.end()) return usage(("unknown command " + command).c_str());
  return it->second(args);
}
