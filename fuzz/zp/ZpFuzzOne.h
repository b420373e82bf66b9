// One fuzz input for the package library: the bytes become a package file that is opened, read member by
// member, edited, defragmented and read again; the bytes are also fed to the stand-alone inflate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zpfuzz {

// `scratch` is a file path the run may create, overwrite and leave behind (with a "_" sibling).
void runOne(const uint8_t* data, size_t size, const std::string& scratch);

}  // namespace zpfuzz
