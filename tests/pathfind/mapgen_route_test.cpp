// mapgen grid and mapgen route: text grids become walkability maps, and routes come back as the
// game's reader, grid and finder make them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/mapgen/GridMap.h"
#include "tools/mapgen/MapDump.h"

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// The command goes through the shell unquoted, so paths in arguments must hold no spaces or shell
// characters. Each run overwrites both redirect files, so their text is copied into the Outcome at
// once. A code of -1 marks a process that did not exit normally.
Outcome runMapgen(const kvtest::TempDir& dir, const std::string& arguments) {
  const std::string command = std::string(KV_MAPGEN) + " " + arguments + " >" + dir.file("stdout") + " 2>" +
                              dir.file("stderr");
  const int status = std::system(command.c_str());
  return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("stdout"), dir.read("stderr")};
}

std::string gridText(int width, int height, const std::string& rows) {
  return "type octile\nheight " + std::to_string(height) + "\nwidth " + std::to_string(width) + "\nmap\n" + rows;
}

}  // namespace

TEST(MapgenGrid, OneWalkabilityLayerOfSixteenPixelCells) {
  mapgen::MapDescription parsed;
  std::string error;
  // '.' and 'G' come out as 0 and '@', 'T' and 'W' as 1. The second row ends in CR LF, and the CR
  // must not count as a fourth cell.
  ASSERT_TRUE(mapgen::parseGridText(gridText(3, 2, ".G@\nT.W\r\n"), "g.map", parsed, error)) << error;
  std::ostringstream dump;
  ASSERT_TRUE(mapgen::dumpMapFile(mapgen::writeMapFile(parsed), dump));
  EXPECT_EQ(dump.str().find("layer: tile"), std::string::npos) << dump.str();
  const char* expected[] = {
      "columns: 3\nrows: 2\ntile_width: 16\ntile_height: 16\nwidth: 48\nheight: 32\n",
      "layer: meta\nid: 1\nname: meta_layer_1\nkind: 1\ncell_width: 16\ncell_height: 16\ncolumns: 3\nrows: 2\n",
      "row: index=0 values=0,0,1\nrow: index=1 values=1,0,1\n",
  };
  for (const char* part : expected) EXPECT_NE(dump.str().find(part), std::string::npos) << part << "\nin\n" << dump.str();
}

TEST(MapgenGrid, BadGridsAreRefusedByLine) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {gridText(32768, 1, ""), "g.map:3: width 32768 is above 32767"},
      {gridText(1, 40000, ""), "g.map:2: height 40000 is above 32767"},
      {gridText(0, 1, ""), "g.map:3: bad width '0'"},
      {"type octile\nwidth 2\nmap\n..\n", "g.map:3: the header gives no width or height"},
      {"type octile\nheight 1\nwidth 2\n", "g.map:3: no 'map' line"},
      {"hello\n", "g.map:1: unexpected header line 'hello'"},
      {gridText(3, 2, "...\n..\n"), "g.map:6: a row of 2 cells in a grid 3 wide"},
      {gridText(2, 2, "..\n"), "g.map:6: the grid has 1 of its 2 rows"},
      {gridText(2, 1, "..\n..\n"), "g.map:6: more rows than the height 1"},
  };
  for (const Case& c : cases) {
    mapgen::MapDescription parsed;
    std::string error;
    EXPECT_FALSE(mapgen::parseGridText(c.text, "g.map", parsed, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(MapgenRoute, RoutesFromTheGameReaderAndFinder) {
  kvtest::TempDir dir;
  // The ring is drawn free: the route command must still block it, as the game does.
  const std::string map = dir.write("corridor.map", gridText(12, 5,
                                                             "............\n"
                                                             "..........G.\n"
                                                             "@@@@@@@@@@..\n"
                                                             "............\n"
                                                             "............\n"));
  const std::string cm = dir.file("corridor.cm");
  ASSERT_EQ(runMapgen(dir, "grid " + map + " " + cm).code, 0);

  // Output lines are column, row and direction, with -1 for the start. With the ring blocked,
  // column 10 is the one gap in row 2, so the way to 10 3 runs right (2) to 10 1 and then down
  // (4). A query without a route exits with 1 and prints nothing to stdout.
  struct Case {
    const char* query;
    int code;
    const char* out;
  } cases[] = {
      {"1 1 10 1", 0, "1 1 -1\n10 1 2\n"},
      {"1 1 10 3", 0, "1 1 -1\n10 1 2\n10 3 4\n"},
      {"1 1 0 1", 1, ""},    // on the ring
      {"1 1 5 2", 1, ""},    // blocked end, taken as it is
      {"1 1 1 1", 1, ""},
      {"1 1 40 1", 1, ""},   // outside the grid
  };
  for (const Case& c : cases) {
    const Outcome r = runMapgen(dir, "route " + cm + " " + c.query);
    EXPECT_EQ(r.code, c.code) << c.query << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.query;
  }
}

TEST(MapgenRoute, UnusableInputsAndUsageErrors) {
  kvtest::TempDir dir;
  // A tile layer but no walkability layer: build accepts the map, yet route has nothing to search
  // and must exit with 2.
  const std::string tilesOnly = dir.write("tiles.map",
                                          "map id=1\nsize columns=2 rows=2 tile_width=16 tile_height=16\n"
                                          "tile_layer cell_width=16 cell_height=16 columns=2 rows=2\n");
  ASSERT_EQ(runMapgen(dir, "build " + tilesOnly + " " + dir.file("tiles.cm")).code, 0);
  dir.write("broken.cm", "SMCX");
  const std::string big = dir.write("big.map", gridText(32768, 1, std::string(32768, '.') + "\n"));

  // Status 2 covers wrong arguments and maps that route cannot use; status 1 here is a grid
  // command whose input is missing or refused. 99999999999 does not fit in 32 bits and must not
  // wrap into a valid cell.
  struct Case {
    std::string arguments;
    int code;
  } cases[] = {
      {"route " + dir.file("tiles.cm") + " 1 1 2 2", 2},
      {"route " + dir.file("broken.cm") + " 1 1 2 2", 2},
      {"route " + dir.file("missing.cm") + " 1 1 2 2", 2},
      {"route " + dir.file("tiles.cm") + " 1 1 2", 2},
      {"route " + dir.file("tiles.cm") + " 1 1 2 x", 2},
      {"route " + dir.file("tiles.cm") + " 1 1 2 99999999999", 2},
      {"grid " + dir.file("missing.map") + " " + dir.file("out.cm"), 1},
      {"grid " + big + " " + dir.file("big.cm"), 1},
      {"grid " + big, 2},
  };
  for (const Case& c : cases) {
    const Outcome r = runMapgen(dir, c.arguments);
    EXPECT_EQ(r.code, c.code) << c.arguments << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.arguments;
    EXPECT_NE(r.err, "") << c.arguments;
  }
  // The refused grid must leave no map content behind.
  EXPECT_EQ(dir.read("big.cm"), "");
}
