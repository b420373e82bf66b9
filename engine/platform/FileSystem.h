// File-system helpers shared by every area that writes to the device: a containment check for
// paths built from outside input, an atomic whole-file write and recursive directory creation.
// POSIX only (realpath, mkstemp, fsync, rename).
#pragma once

#include <cstddef>
#include <string>

namespace engine {

// True when path (absolute, or relative to base) lies inside base, or is base itself, once ".",
// ".." and symbolic links are resolved. Paths that do not exist yet are judged by resolving their
// deepest existing parent and applying the rest lexically; a dangling link on the way is refused
// because its target cannot be judged. An empty path is never inside.
bool isPathInside(const std::string& base, const std::string& path);

// Writes the bytes to a temporary file in the same directory, syncs it and renames it over path,
// so readers see either the old file or the whole new one. On failure: false, one log line, the
// old file untouched and no temporary file left behind. The directory must exist.
bool writeFileAtomically(const std::string& path, const void* data, size_t size);
bool writeFileAtomically(const std::string& path, const std::string& bytes);

// mkdir -p with mode 0755; true when the directory exists afterwards.
bool createDirectories(const std::string& path);

}  // namespace engine
