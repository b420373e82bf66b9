// mapgen: builds map files from readable descriptions and prints map files as the game reads them.
//   mapgen build DESCRIPTION OUT.cm
//   mapgen dump FILE.cm
//   mapgen grid IN.map OUT.cm
//   mapgen route FILE.cm SX SY EX EY
//   mapgen render MAP.cm OUT.png [--pictures PATH] [--view X,Y,W,H] [--route SX,SY,EX,EY] [--chunks]
#include <iostream>
#include <string>

#include "engine/platform/FileSystem.h"
#include "framework/orvane/map/SpriteMove.h"
#include "tools/mapgen/CommandLine.h"
#include "tools/mapgen/GridMap.h"
#include "tools/mapgen/MapDescription.h"
#include "tools/mapgen/MapDump.h"
#include "tools/mapgen/RenderCommand.h"
#include "tools/mapgen/RouteQuery.h"

namespace {

const char kUsageText[] =
    "usage: mapgen build DESCRIPTION OUT.cm\n       mapgen dump FILE.cm\n"
    "       mapgen grid IN.map OUT.cm\n       mapgen route FILE.cm SX SY EX EY\n"
    "       mapgen render MAP.cm OUT.png [--pictures PATH] [--view X,Y,W,H] [--route SX,SY,EX,EY] [--chunks]\n"
    "       mapgen -h | --help\n";

// Status 2 for bad arguments. `route` also exits with 2 for an unusable map, because it returns
// its RouteResult value as the exit status.
int usage() {
    std::cerr << kUsageText;
    return 2;
}

// Both text formats fill the same MapDescription, so `grid` only picks the parser and the writing
// is shared. The target is not touched until the whole source has parsed, so a mistake in the
// description leaves an existing output file as it was.
int build(const std::string& source, const std::string& target, bool grid) {
    std::string text;
    if (!mapgen::readAll(source, text)) {
        std::cerr << "mapgen: cannot read " << source << "\n";
        return 1;
    }
    mapgen::MapDescription description;
    std::string error;
    if (!(grid ? mapgen::parseGridText(text, source, description, error)
               : mapgen::parseDescription(text, source, description, error))) {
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
    if (!mapgen::readAll(path, bytes)) {
        std::cerr << "mapgen: cannot read " << path << "\n";
        return 1;
    }
    // The reader hands walkability layers to the process's grid, as in the game.
    cmap::SpriteMove::Init();
    // The result is kept rather than tested at once, so that End() runs on success and failure
    // alike before any return.
    const bool loaded = mapgen::dumpMapFile(bytes, std::cout);
    cmap::SpriteMove::End();
    if (!loaded) {
        std::cerr << "mapgen: " << path << " does not load as a map\n";
        return 1;
    }
    return 0;
}

// Relies on main having checked argc == 7: argv[2] is the file and argv[3] to argv[6] are the
// cells.
int route(char** argv) {
    // Filled in command line order, so `1 2 5 7` gives the start (1, 2) and the end (5, 7).
    int c[4];
    for (int i = 0; i < 4; ++i) {
        if (!mapgen::parseInt(argv[3 + i], c[i])) {
            std::cerr << "mapgen: '" << argv[3 + i] << "' is not a cell number\n";
            return usage();
        }
    }
    std::string bytes;
    if (!mapgen::readAll(argv[2], bytes)) {
        std::cerr << "mapgen: cannot read " << argv[2] << "\n";
        // An unreadable file gets the same status as one that does not load as a map, which leaves
        // 1 to mean that no route was found.
        return mapgen::kRouteUnusable;
    }
    return mapgen::printRoute(bytes, cmap::IntPoint(c[0], c[1]), cmap::IntPoint(c[2], c[3]), std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if ((command == "-h" || command == "--help") && argc == 2) {
        std::cout << kUsageText;
        return 0;
    }
    // The exact argument counts matter: the handlers index argv without checking it again.
    if (command == "build" && argc == 4) return build(argv[2], argv[3], false);
    if (command == "grid" && argc == 4) return build(argv[2], argv[3], true);
    if (command == "route" && argc == 7) return route(argv);
    if (command == "dump" && argc == 3) return dump(argv[2]);
    if (command == "render" && argc >= 4) {
        // Skips the program name and the command. For `mapgen render a.cm b.png --chunks` argc is
        // 5, and renderCommand sees three arguments starting with a.cm.
        const mapgen::RenderResult result = mapgen::renderCommand(argc - 2, argv + 2, std::cout, std::cerr);
        if (result == mapgen::kRenderUsage) return usage();
        return result;
    }
    return usage();
}
