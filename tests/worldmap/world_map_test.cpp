// The sample's world map as kvclient draws it, against a reference composed here on the CPU from
// the map description and the painted pictures: the ground cells (flips included) and the plain
// decorations, each pixel of the view where it belongs. Decorations drawn scaled or with their own
// blending, and the world scene's dialog panel and controls, are left out of the comparison.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/textures/Image.h"
#include "framework/orvane/map/AdornmentElem.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/iImage.h"
#include "tests/support/TempDir.h"
#include "tools/mapgen/MapDescription.h"

namespace {

// RGBA pixels, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::array<int, 4>> pixels;
    const std::array<int, 4>& at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

Picture decode(const std::string& path) {
    const std::string bytes = kvtest::readFile(path);
    engine::Image image;
    Picture picture;
    if (!image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) return picture;
    picture.width = image.getWidth();
    picture.height = image.getHeight();
    const size_t channels = image.getDataLen() / static_cast<size_t>(picture.width * picture.height);
    for (int i = 0; i < picture.width * picture.height; ++i) {
        const unsigned char* p = image.getData() + static_cast<size_t>(i) * channels;
        picture.pixels.push_back({p[0], p[1], p[2], channels == 4 ? p[3] : 255});
    }
    return picture;
}

// Picture sets as config/static.csv names them.
std::string picturePath(int imageId) {
    const char* set = imageId / 10000 == 1 ? "ground" : "trees";
    char name[16];
    std::snprintf(name, sizeof name, "%.5d", imageId % 10000);
    return std::string(KV_SAMPLE_DIR) + "/map/" + set + "/" + name + ".png";
}

bool flipsX(int flag) {
    int x = 0;
    cmap::iImage::SetXYTurn(x, true, false);
    return (flag & x) != 0;
}

class Reference {
public:
    Reference(int beginX, int beginY, int width, int height)
        : m_beginX(beginX), m_beginY(beginY), m_width(width), m_height(height),
          m_rgb(static_cast<size_t>(width * height), {0, 0, 0}), m_compared(static_cast<size_t>(width * height), true) {}

    // Each pixel of the picture over map pixels from (left, top), mirrored when asked.
    void paint(const Picture& picture, int left, int top, bool mirror) {
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const std::array<int, 4>& p = picture.at(mirror ? picture.width - 1 - x : x, y);
                const int i = index(left + x, top + y);
                if (i < 0) continue;
                for (int c = 0; c < 3; ++c) m_rgb[i][c] = (p[c] * p[3] + m_rgb[i][c] * (255 - p[3]) + 127) / 255;
            }
    }
    // Screen pixels left out of the comparison (x, y from the screen's top left).
    void skipScreen(int left, int top, int w, int h) {
        for (int y = top; y < top + h; ++y)
            for (int x = left; x < left + w; ++x)
                if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_compared[static_cast<size_t>(y * m_width + x)] = false;
    }
    void skipMap(int left, int top, int w, int h) { skipScreen(left - m_beginX, top - m_beginY, w, h); }

    bool compared(int x, int y) const { return m_compared[static_cast<size_t>(y * m_width + x)]; }
    const std::array<int, 3>& rgb(int x, int y) const { return m_rgb[static_cast<size_t>(y * m_width + x)]; }

private:
    int index(int mapX, int mapY) const {
        const int x = mapX - m_beginX, y = mapY - m_beginY;
        return x < 0 || y < 0 || x >= m_width || y >= m_height ? -1 : y * m_width + x;
    }
    int m_beginX, m_beginY, m_width, m_height;
    std::vector<std::array<int, 3>> m_rgb;
    std::vector<bool> m_compared;
};

TEST(WorldMap, KvclientDrawsMap1001AsItsDescriptionAndPicturesSay) {
    // The view centre the world holds still (--arg worldview): begin (100, 180) of a 960 x 640 view,
    // over the pond, its mirrored half, the meadow, a tree and the sparkle.
    constexpr int kCentreX = 580, kCentreY = 500, kWidth = 960, kHeight = 640;
    kvtest::TempDir dir;
    for (const char* name : {"extend.zpk", "base.zpk"})
        dir.write(std::string("data/") + name, kvtest::readFile(std::string(KV_SAMPLE_DIR) + "/" + name));
    const std::string cmd = std::string(KVCLIENT_PATH) + " --fast --frames 0 --timeout 60 --data " + dir.file("data") +
                            " --arg frames=60 --arg worldview=" + std::to_string(kCentreX) + "," +
                            std::to_string(kCentreY) + " --arg shots=" + dir.file("") + " 2>" + dir.file("log.txt");
    const int raw = std::system(cmd.c_str());
    const std::string log = dir.read("log.txt");
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
    const size_t loaded = log.find("sample: world map pictures loaded");
    ASSERT_NE(loaded, std::string::npos) << log;
    ASSERT_NE(log.find("world.png", loaded), std::string::npos) << log;  // the shot after the pictures
    const Picture shot = decode(dir.file("world.png"));
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);

    mapgen::MapDescription description;
    std::string error;
    ASSERT_TRUE(mapgen::parseDescription(kvtest::readFile(std::string(KV_SAMPLE_SOURCE_DIR) + "/maps/1001.map"), "1001.map",
                                         description, error))
        << error;
    Reference reference(kCentreX - kWidth / 2, kCentreY - kHeight / 2, kWidth, kHeight);
    for (int i = 0; i < description.map.GetLayerCount(); ++i) {
        const cmap::Layer* layer = description.map.GetLayer(i);
        if (const auto* tiles = dynamic_cast<const cmap::Background*>(layer)) {
            for (int row = 0; row < tiles->GetRowNum(); ++row)
                for (int col = 0; col < tiles->GetColNum(); ++col) {
                    const cmap::BackgroundCell* cell = tiles->GetCellInfo(col, row);
                    if (!cell || cell->imageIds.empty()) continue;
                    const Picture picture = decode(picturePath(cell->imageIds.front()));
                    ASSERT_GT(picture.width, 0) << cell->imageIds.front();
                    reference.paint(picture, col * tiles->GetCellWidth(), row * tiles->GetCellHeight(),
                                    flipsX(cell->flag));
                }
        } else if (const auto* elems = dynamic_cast<const cmap::ElemGroup*>(layer)) {
            // Lower decorations over higher ones.
            std::vector<const cmap::AdornmentElem*> sorted;
            for (const auto& elem : elems->GetElems()) sorted.push_back(elem.get());
            std::stable_sort(sorted.begin(), sorted.end(), [](const cmap::AdornmentElem* a, const cmap::AdornmentElem* b) {
                return a->m_posY < b->m_posY;
            });
            for (const cmap::AdornmentElem* elem : sorted) {
                const int left = elem->m_posX - elem->m_basisX, top = elem->m_posY - elem->m_basisY;
                if (elem->m_scaleFlag != 0 || elem->m_drawType != 255) {
                    // Scaled up to 4x about its basis, or blended its own way: not composed here.
                    reference.skipMap(elem->m_posX - 4 * elem->m_width, elem->m_posY - 4 * elem->m_height,
                                      8 * elem->m_width, 8 * elem->m_height);
                    continue;
                }
                const Picture picture = decode(picturePath(elem->m_imageId));
                ASSERT_EQ(picture.width, elem->m_width) << elem->m_imageId;
                reference.paint(picture, left, top, false);
            }
        }
    }
    // The world scene's dialog panel (a quarter of the screen's height, from an eighth of it).
    reference.skipScreen(kWidth / 4, kHeight - kHeight / 8 - kHeight / 4, kWidth / 2, kHeight / 4);
    // The joystick's disc (160 px about (120, 120) from the bottom left), the hero marker (32 px at half
    // the width, 0.6 of the height up) and the "Bag" button (120 x 44 about 84, 38 from the top right).
    reference.skipScreen(40, kHeight - 200, 160, 160);
    reference.skipScreen(kWidth / 2 - 16, kHeight - kHeight * 6 / 10 - 16, 32, 32);
    reference.skipScreen(kWidth - 84 - 60, 38 - 22, 120, 44);

    int compared = 0, off = 0;
    std::string firstOff;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (!reference.compared(x, y)) continue;
            ++compared;
            const std::array<int, 4>& got = shot.at(x, y);
            const std::array<int, 3>& want = reference.rgb(x, y);
            bool near = true;
            for (int c = 0; c < 3; ++c) near = near && std::abs(got[c] - want[c]) <= 4;
            if (near) continue;
            if (off++ == 0) {
                std::ostringstream where;
                where << "(" << x << ", " << y << ") got " << got[0] << "," << got[1] << "," << got[2] << " want "
                      << want[0] << "," << want[1] << "," << want[2];
                firstOff = where.str();
            }
        }
    EXPECT_GT(compared, kWidth * kHeight / 3);
    // Within 4 per channel everywhere but a sliver: picture edges may land half a pixel apart.
    EXPECT_LE(off, compared / 200) << off << " of " << compared << " pixels differ; first at " << firstOff;
}

}  // namespace
