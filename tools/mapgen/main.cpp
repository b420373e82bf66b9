// mapgen: builds map files from readable descriptions and prints map files as the game reads them.
//   mapgen build DESCRIPTION OUT.cm
//   mapgen dump FILE.cm
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/platform/FileSystem.h"
#include "tools/mapgen/MapDescription.h"
#include "tools/mapgen/MapDump.h"

namespace {

bool readAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    out = bytes.str();
    return !in.bad();
}

int usage() {
    std::cerr << "usage: mapgen build DESCRIPTION OUT.cm\n       mapgen dump FILE.cm\n";
    return 2;
}

int build(const std::string& source, const std::string& target) {
    std::string text;
    if (!readAll(source, text)) {
        std::cerr << "mapgen: cannot read " << source << "\n";
        return 1;
    }
    mapgen::MapDescription description;
    std::string error;
    if (!mapgen::parseDescription(text, source, description, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    if (!engine::writeFileAtomically(target, mapgen::writeMapFile(description))) {
        std::cerr << "mapgen: cannot write " << target << "\n";
        return 1;
    }
    return 0;
}

int dump(const std::string& path) {
    std::string bytes;
    if (!readAll(path, bytes)) {
        std::cerr << "mapgen: cannot read " << path << "\n";
        return 1;
    }
    if (!mapgen::dumpMapFile(bytes, std::cout)) {
        std::cerr << "mapgen: " << path << " does not load as a map\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "build" && argc == 4) return build(argv[2], argv[3]);
    if (command == "dump" && argc == 3) return dump(argv[2]);
    return usage();
}
