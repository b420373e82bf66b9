// The sample's walk as kvclient runs it: the player sent round the pond by a tap arrives, facing
// three ways or more (one of them mirrored), and each screenshot shows its body where the log says
// it stands, with the facing mark on the side it faces.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "engine/textures/Image.h"
#include "tests/support/TempDir.h"

namespace {

struct Shot {
    int x, y, facing, beginX, beginY;
};

// "walkN.png: player at X Y facing F, view at BX BY"
bool findShot(const std::string& log, const std::string& name, Shot& shot) {
    const size_t at = log.find("sample: " + name + ": player at ");
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at, ("sample: " + name + ": player at %d %d facing %d, view at %d %d").c_str(),
                       &shot.x, &shot.y, &shot.facing, &shot.beginX, &shot.beginY) == 5;
}

class Picture {
public:
    explicit Picture(const std::string& bytes) {
        ok = image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        if (ok) channels = image.getDataLen() / static_cast<size_t>(image.getWidth() * image.getHeight());
    }
    std::array<int, 3> at(int x, int y) const {
        if (!ok || x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight()) return {-1, -1, -1};
        const unsigned char* p = image.getData() + (static_cast<size_t>(y) * image.getWidth() + x) * channels;
        return {p[0], p[1], p[2]};
    }
    bool ok = false;

private:
    engine::Image image;
    size_t channels = 4;
};

bool near(const std::array<int, 3>& got, const std::array<int, 3>& want) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > 8) return false;
    return true;
}

TEST(SampleWalk, ThePlayerArrivesRoundThePondAndEachShotShowsItWhereItStands) {
    kvtest::TempDir dir;
    for (const char* name : {"extend.zpk", "base.zpk"})
        dir.write(std::string("data/") + name, kvtest::readFile(std::string(KV_SAMPLE_DIR) + "/" + name));
    const std::string cmd = std::string(KVCLIENT_PATH) + " --fast --frames 0 --timeout 60 --strict --data " +
                            dir.file("data") + " --arg shots=" + dir.file("") + " 2>" + dir.file("log.txt");
    const int raw = std::system(cmd.c_str());
    const std::string log = dir.read("log.txt");
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    ASSERT_NE(log.find("sample: player arrived at "), std::string::npos) << log;

    // Facings along the route, 0 up clockwise to 7: three or more, one mirrored (5-7).
    const size_t faced = log.find("sample: player faced ");
    ASSERT_NE(faced, std::string::npos) << log;
    std::istringstream list(log.substr(faced + 21, log.find('\n', faced) - faced - 21));
    std::set<int> facings;
    for (int f; list >> f;) facings.insert(f);
    EXPECT_GE(facings.size(), 3u) << log;
    EXPECT_TRUE(facings.count(5) || facings.count(6) || facings.count(7)) << log;

    // The body's picture: 24 x 40 standing on the position, its middle in the model's colour, the
    // facing mark on the head (facings 5-7 mirror 3-1).
    const std::array<int, 2> marks[5] = {{12, 3}, {17, 4}, {19, 8}, {17, 12}, {12, 14}};
    for (const char* name : {"walk1.png", "walk2.png", "walk3.png"}) {
        Shot shot{};
        ASSERT_TRUE(findShot(log, name, shot)) << name << "\n" << log;
        const Picture picture(dir.read(name));
        ASSERT_TRUE(picture.ok) << name;
        const int sx = shot.x - shot.beginX, sy = shot.y - shot.beginY;
        EXPECT_TRUE(near(picture.at(sx, sy - 17), {60, 120, 230})) << name << " body at " << sx << "," << sy;
        const bool mirrored = shot.facing > 4;
        const std::array<int, 2> mark = marks[mirrored ? 8 - shot.facing : shot.facing];
        const int mx = mirrored ? sx + 11 - mark[0] : sx + mark[0] - 12;
        bool dark = false;
        for (int dy = -2; dy <= 1 && !dark; ++dy) {
            const std::array<int, 3> p = picture.at(mx, sy - 40 + mark[1] + dy);
            dark = p[0] >= 0 && p[0] < 60 && p[1] < 60 && p[2] < 60;
        }
        EXPECT_TRUE(dark) << name << " facing " << shot.facing << " mark at " << mx;
    }
}

}  // namespace
