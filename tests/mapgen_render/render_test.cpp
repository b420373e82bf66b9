// mapgen render as outside checkers run it: the built tool on a map made here and pictures painted
// here, the PNG read back and compared with a picture composed on the CPU from the same map
// description and pictures; the route's red line; the printed lines and exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/FileSystem.h"
#include "engine/textures/Image.h"
#include "tests/support/TempDir.h"
#include "tools/mapgen/MapDescription.h"

namespace {

using Rgb = std::array<int, 3>;

constexpr int kTile = 32;
constexpr int kCols = 4;
constexpr int kRows = 3;
constexpr int kMapW = kTile * kCols;
constexpr int kMapH = kTile * kRows;

// Pictures of set 1, each 32 x 32 with four quarters of its own colours, so a misplaced or mirrored
// picture shows. Index i is picture id 10000 + i.
const std::array<Rgb, 4> kQuarters[] = {
    {},
    {{{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}}},
    {{{90, 90, 90}, {250, 250, 250}, {10, 120, 160}, {160, 10, 120}}},
    {{{255, 128, 0}, {0, 128, 255}, {128, 0, 255}, {0, 255, 128}}},
};

Rgb pictureAt(int index, int x, int y) { return kQuarters[index][(y >= kTile / 2) * 2 + (x >= kTile / 2)]; }

// Ground 10001 everywhere but cell (2, 1) with 10002 mirrored; 10003 as a decoration over
// (40, 20); for routes, a wall of blocked 16-pixel cells in column 4 from row 0 to row 3 (the
// grid's border ring is blocked too, so row 4 is the only way past it).
const char kDescription[] =
    "map id=7 name=\"render\"\n"
    "size columns=4 rows=3 tile_width=32 tile_height=32\n"
    "tile_layer cell_width=32 cell_height=32 columns=4 rows=3\n"
    "fill images=10001\n"
    "cell col=2 row=1 images=10002 flip=x\n"
    "adornment_layer\n"
    "elem image=10003 pos=40,20 size=32,32\n"
    "meta_layer kind=1 cell_width=16 cell_height=16 columns=8 rows=6\n"
    "fill value=0\n"
    "rect col=4 row=0 columns=1 rows=4 value=1\n";

// A larger map of the same ground, 640 x 544 pixels (four 512-pixel chunks), with a second
// decoration over the corner where the chunks meet.
const char kLargeDescription[] =
    "map id=9\n"
    "size columns=20 rows=17 tile_width=32 tile_height=32\n"
    "tile_layer cell_width=32 cell_height=32 columns=20 rows=17\n"
    "fill images=10001\n"
    "cell col=2 row=1 images=10002 flip=x\n"
    "adornment_layer\n"
    "elem image=10003 pos=40,20 size=32,32\n"
    "elem image=10003 pos=496,496 size=32,32\n";

// Either map as the game draws it, in map pixels.
Rgb expectedAt(int x, int y, int mapW = kMapW, int mapH = kMapH) {
    if (x < 0 || y < 0 || x >= mapW || y >= mapH) return {0, 0, 0};
    if (x >= 40 && x < 72 && y >= 20 && y < 52) return pictureAt(3, x - 40, y - 20);
    if (x >= 496 && x < 528 && y >= 496 && y < 528) return pictureAt(3, x - 496, y - 496);
    if (x / kTile == 2 && y / kTile == 1) return pictureAt(2, kTile - 1 - x % kTile, y % kTile);
    return pictureAt(1, x % kTile, y % kTile);
}

struct Png {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    Rgb at(int x, int y) const {
        const unsigned char* p = &rgba[static_cast<size_t>((y * width + x) * 4)];
        return {p[0], p[1], p[2]};
    }
    int alpha(int x, int y) const { return rgba[static_cast<size_t>((y * width + x) * 4 + 3)]; }
};

Png readPng(const std::string& path) {
    const std::string bytes = kvtest::readFile(path);
    engine::Image image;
    Png png;
    if (bytes.empty() || !image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
        return png;
    png.width = image.getWidth();
    png.height = image.getHeight();
    const size_t channels = image.getDataLen() / static_cast<size_t>(png.width * png.height);
    for (int i = 0; i < png.width * png.height; ++i) {
        const unsigned char* p = image.getData() + static_cast<size_t>(i) * channels;
        png.rgba.insert(png.rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : static_cast<unsigned char>(255)});
    }
    return png;
}

struct Outcome {
    int code;
    std::string out;
};

class MapgenRender : public ::testing::Test {
protected:
    void SetUp() override {
        map = buildMap("render", kDescription);
        dir.write("pictures/config/static.csv", "@id,path,type\n1,pictures/,png\n");
        for (int index = 1; index <= 3; ++index) writePicture(index);
    }

    std::string buildMap(const std::string& name, const char* text) const {
        mapgen::MapDescription description;
        std::string error;
        EXPECT_TRUE(mapgen::parseDescription(text, name + ".map", description, error)) << error;
        return dir.write(name + ".cm", mapgen::writeMapFile(description));
    }

    void writePicture(int index) const {
        std::vector<unsigned char> rgba;
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x) {
                const Rgb c = pictureAt(index, x, y);
                rgba.insert(rgba.end(), {static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                                         static_cast<unsigned char>(c[2]), 255});
            }
        engine::Image image;
        ASSERT_TRUE(image.initWithRawData(rgba.data(), rgba.size(), kTile, kTile));
        ASSERT_TRUE(engine::createDirectories(dir.file("pictures/pictures")));
        char name[64];
        std::snprintf(name, sizeof name, "pictures/pictures/%05d.png", index);
        ASSERT_TRUE(image.saveToFile(dir.file(name)));
    }

    Outcome run(const std::string& arguments) const {
        const std::string command = std::string(KV_MAPGEN) + " render " + arguments + " >" + dir.file("stdout") +
                                    " 2>" + dir.file("stderr");
        const int status = std::system(command.c_str());
        return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("stdout")};
    }

    // Every pixel of the PNG against the map pixel it shows, within `tolerance` per channel, and opaque.
    void expectShowsMap(const Png& png, int beginX, int beginY, int tolerance, int mapW = kMapW,
                        int mapH = kMapH) const {
        int wrong = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) {
                const Rgb got = png.at(x, y);
                const Rgb want = expectedAt(beginX + x, beginY + y, mapW, mapH);
                bool near = true;
                for (int c = 0; c < 3; ++c) near = near && std::abs(got[c] - want[c]) <= tolerance;
                near = near && png.alpha(x, y) == 255;
                if (!near && ++wrong <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") got " << ::testing::PrintToString(got)
                                  << " alpha " << png.alpha(x, y) << ", want " << ::testing::PrintToString(want);
            }
        EXPECT_EQ(wrong, 0);
    }

    kvtest::TempDir dir;
    std::string map;
};

TEST_F(MapgenRender, DrawsTheViewAsTheMapShowsIt) {
    const std::string large = buildMap("large", kLargeDescription);
    // Chunk textures hold 16-bit colour, hence the wider tolerance there. The large map spans four
    // chunks, so seams between them would show.
    const struct {
        const char* name;
        bool large;
        std::string options;
        std::string lines;
        int beginX, beginY, width, height, tolerance;
    } cases[] = {
        {"whole map", false, "", "view: 0 0 128 96\npictures: 3 loaded, 0 missing\n", 0, 0, kMapW, kMapH, 2},
        {"a window", false, "--view 30,10,60,50", "view: 30 10 60 50\npictures: 3 loaded, 0 missing\n", 30, 10, 60, 50,
         2},
        {"past the bottom right, clamped", false, "--view 100,80,40,30",
         "view: 88 66 40 30\npictures: 1 loaded, 0 missing\n", 88, 66, 40, 30, 2},
        {"wider than the map keeps begin 0", false, "--view 20,0,200,96",
         "view: 0 0 200 96\npictures: 3 loaded, 0 missing\n", 0, 0, 200, 96, 2},
        {"chunk mode", false, "--chunks", "view: 0 0 128 96\npictures: 3 loaded, 0 missing\n", 0, 0, kMapW, kMapH, 8},
        {"chunk mode, a window", false, "--chunks --view 30,10,60,50",
         "view: 30 10 60 50\npictures: 3 loaded, 0 missing\n", 30, 10, 60, 50, 8},
        {"large map", true, "", "view: 0 0 640 544\npictures: 3 loaded, 0 missing\n", 0, 0, 640, 544, 2},
        {"large map in chunks", true, "--chunks", "view: 0 0 640 544\npictures: 3 loaded, 0 missing\n", 0, 0, 640, 544,
         8},
        {"chunks, a window over their corner", true, "--chunks --view 480,480,80,60",
         "view: 480 480 80 60\npictures: 2 loaded, 0 missing\n", 480, 480, 80, 60, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file("out.png");
        std::remove(out.c_str());
        const Outcome o = run((c.large ? large : map) + " " + out + " --pictures " + dir.file("pictures") + " " +
                              c.options);
        EXPECT_EQ(o.code, 0) << dir.read("stderr");
        EXPECT_EQ(o.out, c.lines);
        const Png png = readPng(out);
        ASSERT_EQ(png.width, c.width);
        ASSERT_EQ(png.height, c.height);
        expectShowsMap(png, c.beginX, c.beginY, c.tolerance, c.large ? 640 : kMapW, c.large ? 544 : kMapH);
    }
}

TEST_F(MapgenRender, PicturesFromAPackageAsFromADirectory) {
    const std::string package = dir.file("pictures.zpk");
    ASSERT_EQ(std::system((std::string(KV_ZPK) + " pack " + package + " " + dir.file("pictures") + " >/dev/null").c_str()), 0);
    const Outcome o = run(map + " " + dir.file("out.png") + " --pictures " + package);
    EXPECT_EQ(o.code, 0) << dir.read("stderr");
    EXPECT_EQ(o.out, "view: 0 0 128 96\npictures: 3 loaded, 0 missing\n");
    expectShowsMap(readPng(dir.file("out.png")), 0, 0, 2);
}

TEST_F(MapgenRender, TheRouteIsARedLineThreePixelsWideThroughCellCentres) {
    // Around the wall: from cell (1, 1) to (6, 1) the route must pass cell (4, 4).
    const Outcome o = run(map + " " + dir.file("out.png") + " --pictures " + dir.file("pictures") + " --route 1,1,6,1");
    ASSERT_EQ(o.code, 0) << dir.read("stderr");
    EXPECT_NE(o.out.find("\nroute: "), std::string::npos) << o.out;
    const Png png = readPng(dir.file("out.png"));
    ASSERT_EQ(png.width, kMapW);
    const Rgb red{255, 0, 0};
    // Under the wall, at (4, 4): the centre (72, 72) and the pixel below are on the line, two below
    // is the map (the row under it is the blocked border, so no segment runs there).
    EXPECT_EQ(png.at(72, 72), red);
    EXPECT_EQ(png.at(72, 73), red);
    EXPECT_EQ(png.at(72, 74), expectedAt(72, 74));
    // Start and end centres are on it; the wall is never crossed.
    EXPECT_EQ(png.at(24, 24), red);
    EXPECT_EQ(png.at(104, 24), red);
    for (int y = 0; y < 64; ++y) EXPECT_NE(png.at(72, y), red) << y;
}

TEST_F(MapgenRender, PrintedLinesAndExitCodes) {
    const std::string pictures = " --pictures " + dir.file("pictures");
    dir.write("bad.cm", "not a map");
    dir.write("empty/config/static.csv", "@id,path,type\n");
    const std::string flat = buildMap("flat", "map id=8\nsize columns=1 rows=1 tile_width=32 tile_height=32\n");
    const struct {
        const char* name;
        std::string arguments;
        int code;
        std::string out;
        bool written;
    } cases[] = {
        {"no pictures given", map + " OUT", 0, "view: 0 0 128 96\npictures: 0 loaded, 3 missing\n", true},
        {"no picture sets", map + " OUT --pictures " + dir.file("empty"), 0,
         "view: 0 0 128 96\npictures: 0 loaded, 3 missing\n", true},
        {"a view on one picture", map + " OUT" + pictures + " --view 0,0,16,16", 0,
         "view: 0 0 16 16\npictures: 1 loaded, 0 missing\n", true},
        {"a route", map + " OUT" + pictures + " --view 0,0,40,40 --route 1,1,3,1", 0,
         "view: 0 0 40 40\npictures: 1 loaded, 0 missing\nroute: 2 points\n", true},
        {"no route into the wall", map + " OUT" + pictures + " --route 1,1,4,2", 1,
         "view: 0 0 128 96\npictures: 3 loaded, 0 missing\nroute: none\n", true},
        {"a route on a map without walkability", flat + " OUT --route 0,0,1,1", 2, "", false},
        {"unreadable map", dir.file("bad.cm") + " OUT", 2, "", false},
        {"missing map", dir.file("none.cm") + " OUT", 2, "", false},
        {"missing pictures", map + " OUT --pictures " + dir.file("nowhere"), 2, "", false},
        {"a side of 0", map + " OUT --view 0,0,0,10", 2, "", false},
        {"a side above 8192", map + " OUT --view 0,0,8193,10", 2, "", false},
        {"three numbers", map + " OUT --view 0,0,10", 2, "", false},
        {"a route that is not numbers", map + " OUT --route 1,1,a,2", 2, "", false},
        {"an unknown option", map + " OUT --zoom 2", 2, "", false},
        {"the PNG cannot be written", map + " " + dir.file("no/such/dir/out.png"), 2,
         "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.file("out.png");
        std::remove(out.c_str());
        std::string arguments = c.arguments;
        const size_t at = arguments.find(" OUT");
        if (at != std::string::npos) arguments.replace(at, 4, " " + out);
        const Outcome o = run(arguments);
        EXPECT_EQ(o.code, c.code) << dir.read("stderr");
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(readPng(out).width > 0, c.written);
    }
}

}  // namespace
