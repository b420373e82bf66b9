// Prints a map file as "key: value" lines, as the game's own reader sees it.
#pragma once

#include <ostream>
#include <string>

namespace mapgen {

// False (after printing what was read) when the bytes do not load as a map.
bool dumpMapFile(const std::string& bytes, std::ostream& out);

}  // namespace mapgen
