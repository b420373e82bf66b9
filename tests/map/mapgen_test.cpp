// mapgen: descriptions to map files, mistakes reported by line, and dumps through the game's reader.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/MetaLayer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tools/mapgen/MapDescription.h"
#include "tools/mapgen/MapDump.h"

namespace {

// Takes a description through the parser, the file writer and the reader, and returns the dumped
// text. The checks are EXPECT because ASSERT returns without a value, which a function returning a
// string cannot do.
std::string dumpOf(const std::string& description) {
    mapgen::MapDescription parsed;
    std::string error;
    EXPECT_TRUE(mapgen::parseDescription(description, "test.map", parsed, error)) << error;
    std::ostringstream out;
    EXPECT_TRUE(mapgen::dumpMapFile(mapgen::writeMapFile(parsed), out));
    return out.str();
}

int run(const std::string& arguments) {
    // The arguments pass through a shell unquoted, so a path must not contain spaces. Output is
    // thrown away; only the exit status counts.
    const int status = std::system((std::string(KV_MAPGEN) + " " + arguments + " >/dev/null 2>&1").c_str());
    // An exit code can be read only after a normal exit. A command killed by a signal gives -1,
    // which matches none of the expected codes.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Mapgen, EveryFieldSurvivesBuildAndDump) {
    kvtest::LogCapture log;
    // The adornment layer has no id here and the legend sets only row 1, so the dump also shows
    // defaults: the smallest free id and rows of zeros.
    const std::string dump = dumpOf(
        "map id=7 name=\"Two words\"\n"
        "size columns=4 rows=2 tile_width=32 tile_height=16\n"
        "tile_layer id=3 name=ground cell_width=64 cell_height=32 columns=2 rows=1  # trailing comment\n"
        "cell col=1 row=0 images=5,6 flip=xy zoom=0.5\n"
        "adornment_layer name=\"a \\\"quoted\\\" name\"\n"
        "elem image=30001 pos=1,2 size=3,4 basis=5,6 alpha=0.5 blend=5,1 equation=3 zoom=2\n"
        "meta_layer id=9 name=walk kind=1 cell_width=16 cell_height=16 columns=3 rows=2\n"
        "legend color=0xFF0000 value=1\n"
        "row index=1 values=1,0,1\n");
    // Some lines are derived: width 128 is 4 columns of 32, and the cell's index 1 is row 0 times
    // 2 columns plus column 1. Flip and zoom of the cell come back packed in its flag word, and
    // the element's alpha, blend and equation in its draw word.
    const char* expected[] = {
        "map_id: 7\n", "map_name: Two words\n", "columns: 4\n", "tile_height: 16\n", "width: 128\n",
        "layer: tile\nid: 3\nname: ground\ncell_width: 64\ncell_height: 32\ncolumns: 2\nrows: 1\n",
        "cell: col=1 row=0 index=1 images=5,6 flag=0x0000f003\n",
        "layer: adornment\nid: 1\nname: a \"quoted\" name\nelements: 1\n",
        "elem: image=30001 draw=0x0315007f scale=0x00001000 basis=5,6 pos=1,2 size=3,4\n",
        "layer: meta\nid: 9\nname: walk\nkind: 1\n", "legend: color=0x00ff0000 value=1\n",
        "row: index=0 values=0,0,0\nrow: index=1 values=1,0,1\n",
    };
    // Each entry is searched for on its own, so the order of entries is not checked, but the lines
    // inside one entry must follow each other directly.
    for (const char* line : expected) EXPECT_NE(dump.find(line), std::string::npos) << line << "\nin\n" << dump;
}

TEST(Mapgen, MistakesAreReportedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"bogus x=1", "test.map:1: unknown keyword bogus"},
        {"map name=x", "test.map:1: map needs id"},
        {"map id=x1", "test.map:1: bad number for id: 'x1'"},
        {"map id=1 colour=red", "test.map:1: unknown key colour for map"},
        {"map id=1 name=\"open", "test.map:1: unterminated quoted value for name"},
        {"\n\ncell col=0 row=0", "test.map:3: cell belongs to a tile_layer"},
        {"tile_layer cell_width=0 cell_height=1 columns=1 rows=1", "test.map:1: cell_width 0 is out of range"},
        {"tile_layer cell_width=8 cell_height=8 columns=2 rows=2\ncell col=2 row=0", "test.map:2: cell outside the grid"},
        {"size columns=40000 rows=1 tile_width=1 tile_height=1", "test.map:1: columns 40000 is out of range"},
        {"meta_layer kind=1 cell_width=16 cell_height=16 columns=2 rows=1\nrow index=0 values=1,1,1",
         "test.map:2: more values than columns"},
        {"meta_layer kind=1 cell_width=16 cell_height=16 columns=2 rows=1\nlegend color=1 value=1\nlegend color=1 value=2",
         "test.map:3: legend colour or value already in the legend"},
        {"adornment_layer\nelem image=1 pos=1 size=1,1", "test.map:2: pos takes two numbers: x,y"},
        {"adornment_layer id=4\nadornment_layer id=4", "test.map:2: layer id 4 is taken"},
    };
    for (const Case& c : cases) {
        // Both are fresh for each case, so no id, layer or message carries over from the one
        // before.
        mapgen::MapDescription parsed;
        std::string error;
        EXPECT_FALSE(mapgen::parseDescription(c.text, "test.map", parsed, error)) << c.text;
        // The whole message is compared, including the file name passed to the parser, so changing
        // any wording means changing this table.
        EXPECT_EQ(error, c.error);
    }
}

TEST(Mapgen, CommandExitCodes) {
    kvtest::TempDir dir;
    const std::string good = dir.write("good.map", "map id=1\nsize columns=1 rows=1 tile_width=8 tile_height=8\n");
    const std::string bad = dir.write("bad.map", "map\n");
    const std::string out = dir.file("out.cm");
    EXPECT_EQ(run("build " + good + " " + out), 0);
    // Reads the file the build above has just written, so the order of these two matters.
    EXPECT_EQ(run("dump " + out), 0);
    EXPECT_EQ(run("dump " + std::string(KV_MAP_1001)), 0);
    // A bad description gives 1, the same code as an unreadable or missing map file; 2 is kept for
    // an unknown command.
    EXPECT_EQ(run("build " + bad + " " + dir.file("bad.cm")), 1);
    // The failed build must not leave map data behind under the output name.
    EXPECT_EQ(dir.read("bad.cm"), "");
    // Four bytes that differ from the expected tag in the last letter and end long before a full
    // header.
    dir.write("broken.cm", "SMCX");
    EXPECT_EQ(run("dump " + dir.file("broken.cm")), 1);
    EXPECT_EQ(run("dump " + dir.file("missing.cm")), 1);
    EXPECT_EQ(run("frobnicate"), 2);
}
