// Map pictures as they land in the frame: blending by draw type, scale steps, flips, the quad geometry,
// and the order the shows and sprite cells draw in.
#include <gtest/gtest.h>

#include <vector>

#include "engine/gl/GLStateCache.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Sprite.h"
#include "framework/orvane/map/GlMapRender.h"
#include "framework/orvane/map/ShowManager.h"
#include "framework/orvane/map/iBackgroundShow.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/map/iSpriteShow.h"
#include "framework/orvane/map/iSpriteShowCell.h"
#include "tests/maprender/MapRenderFixture.h"

using cmap::GlMapRender;
using kvtest::Rgb;

namespace {

// Each rendering test clears the frame to a known colour, draws small solid or quartered pictures
// and reads back single pixels chosen to lie inside, outside or in the overlap of those pictures.
// The blending and scaling tests call GlMapRender directly, while the later ones fill shows made
// by a local ShowManager and let its Render call draw them. Those tests then change a show or the
// image set, clear and render again, so the second frame proves that the change took effect. The
// CalVertice test checks corner arithmetic alone and needs no GL context.
class DrawTest : public kvtest::MapRenderTest {};

// Blue only, while the picture is red only: after blending, the red channel shows what the source
// gave and the blue channel what the destination kept.
constexpr Rgb kBackdrop{0, 0, 200};

// The low byte is alpha, bits 16 to 19 pick the source factor, bits 20 to 23 the destination
// factor, and the bits from 24 up the equation. Index 0 keeps the source whole and weights the
// destination by one minus alpha, so 0x80 gives red 255 and blue 200 * 127 / 255, about 100.
// Subtract clamps 0 - 100 to 0 in blue; min ignores the factors, so it yields black.
TEST_F(DrawTest, DrawTypeAlphaScalesAlphaAndTheTableChoosesBlending) {
    const struct {
        const char* name;
        int drawType;
        Rgb want;  // an opaque red picture over kBackdrop
    } cases[] = {
        {"opaque default", 0x000000FF, {255, 0, 0}},
        {"zero word: alpha 0 adds the colour", 0x00000000, {255, 0, 200}},
        {"alpha 128 keeps the colour", 0x00000080, {255, 0, 100}},
        {"source one-minus-src-alpha", 0x00050080, {127, 0, 100}},
        {"factor index 15 falls back to 0", 0x00FF0080, {255, 0, 100}},
        {"equation 5 falls back to add", 0x05000080, {255, 0, 100}},
        {"equation 7 falls back to add", 0x07000080, {255, 0, 100}},
        {"additive destination", 0x00200080, {255, 0, 200}},
        {"min", 0x01000080, {0, 0, 0}},
        {"max", 0x02000080, {255, 0, 200}},
        {"subtract", 0x03000080, {255, 0, 0}},
        {"reverse subtract", 0x04000080, {0, 0, 100}},
    };
    engine::Texture2D* red = solid(16, 16, kvtest::kRed);
    for (const auto& c : cases) {
        clear(kBackdrop);
        // Reset for each case, so the count of 1 below belongs to this picture alone.
        engine::GLStateCache::resetCounters();
        // The 16-pixel picture covers 8 to 23 on both axes: (16, 16) is inside it and (30, 30)
        // must keep the backdrop.
        GlMapRender::RenderMapImage(red, c.drawType, 0, 8, 8);
        EXPECT_TRUE(kvtest::near(rgbAt(16, 16), c.want)) << c.name;
        EXPECT_TRUE(kvtest::near(rgbAt(30, 30), kBackdrop)) << c.name;
        EXPECT_EQ(engine::GLStateCache::getDrawCalls(), 1u) << c.name;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
    }
}

// The blend equation is GL state shared by later draws, so a picture that left min or subtract set
// would spoil the next one. The three pictures don't overlap, so each probe sees one blend over
// the backdrop.
TEST_F(DrawTest, EquationIsBackToAddAfterEachPicture) {
    engine::Texture2D* red = solid(16, 16, kvtest::kRed);
    for (int equation = 1; equation <= 4; ++equation) {
        clear(kBackdrop);
        GlMapRender::RenderMapImage(red, (equation << 24) | 0x80, 0, 0, 0);
        GLint current = 0;
        // Asks GL itself, so the check doesn't depend on what a state cache believes.
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &current);
        EXPECT_EQ(current, GL_FUNC_ADD) << "equation " << equation;
        // An opaque picture drawn next covers, a half-alpha one blends by addition.
        GlMapRender::RenderMapImage(red, 0xFF, 0, 32, 0);
        EXPECT_TRUE(kvtest::near(rgbAt(40, 8), kvtest::kRed)) << "equation " << equation;
        GlMapRender::RenderMapImage(red, 0x80, 0, 32, 32);
        EXPECT_TRUE(kvtest::near(rgbAt(40, 40), {255, 0, 100})) << "equation " << equation;
    }
}

// Bits 8 to 15 of the flag hold a signed scale step in sixteenths, and bits 0 and 1 the flips.
// 0x1000 is step 16, a scale of 1 + 16/16 = 2, so the 8-pixel picture at 8 ends at 23; 0xF000 is
// step -16, a scale of 1 / (1 + 16/16), so it ends at 11. The black probes lie just outside and
// catch a wrong size or a flip that moves the picture.
TEST_F(DrawTest, ScaleStepsAndFlipsPlaceTheQuarters) {
    // Quarters: red top left, green top right, blue bottom left, white bottom right.
    engine::Texture2D* quarters = picture(8, 8, [](int x, int y) {
        if (y < 4) return x < 4 ? kvtest::kRed : kvtest::kGreen;
        return x < 4 ? kvtest::kBlue : kvtest::kWhite;
    });
    struct Probe {
        int x, y;
        Rgb want;
    };
    const struct {
        const char* name;
        int flag;
        std::vector<Probe> probes;
    } cases[] = {
        {"upright", 0x0000, {{9, 9, kvtest::kRed}, {14, 9, kvtest::kGreen}, {9, 14, kvtest::kBlue}, {14, 14, kvtest::kWhite}, {17, 17, kvtest::kBlack}}},
        {"step 16 doubles", 0x1000, {{9, 9, kvtest::kRed}, {22, 9, kvtest::kGreen}, {9, 22, kvtest::kBlue}, {22, 22, kvtest::kWhite}, {25, 25, kvtest::kBlack}}},
        {"step -16 halves", 0xF000, {{8, 8, kvtest::kRed}, {11, 8, kvtest::kGreen}, {8, 11, kvtest::kBlue}, {11, 11, kvtest::kWhite}, {12, 12, kvtest::kBlack}}},
        {"flip x", 0x0001, {{9, 9, kvtest::kGreen}, {14, 9, kvtest::kRed}, {9, 14, kvtest::kWhite}, {14, 14, kvtest::kBlue}, {17, 9, kvtest::kBlack}}},
        {"flip y", 0x0002, {{9, 9, kvtest::kBlue}, {14, 9, kvtest::kWhite}, {9, 14, kvtest::kRed}, {14, 14, kvtest::kGreen}, {9, 17, kvtest::kBlack}}},
        {"both flips mirror in place", 0x0003, {{9, 9, kvtest::kWhite}, {14, 9, kvtest::kBlue}, {9, 14, kvtest::kGreen}, {14, 14, kvtest::kRed}, {7, 7, kvtest::kBlack}}},
        {"flip x doubled", 0x1001, {{9, 9, kvtest::kGreen}, {22, 22, kvtest::kBlue}}},
    };
    for (const auto& c : cases) {
        clear(kvtest::kBlack);
        GlMapRender::RenderMapImage(quarters, 0xFF, c.flag, 8, 8);
        for (const Probe& p : c.probes) {
            EXPECT_TRUE(kvtest::near(rgbAt(p.x, p.y), p.want)) << c.name << " at " << p.x << "," << p.y;
        }
    }
}

// The eight values are x, y pairs for top left, top right, bottom left and bottom right; a flip
// swaps the coordinates between corners. Rounding up comes after scaling and offset: at step -1
// the right edge is 10 + 100 * 16/17 = 104.12, which becomes 105, and the bottom is 20 + 50 *
// 16/17 = 67.06, which becomes 68.
TEST(CalVertice, CornersFollowSizeScaleFlipsAndRoundUp) {
    // The origin is deliberately not zero: only the 40 x 30 size reaches the corners, and the
    // offset of 5 must not shift them.
    const engine::Rect rect(5, 5, 40, 30);
    const struct {
        const char* name;
        float w, h, x, y;
        const engine::Rect* rect;
        bool flipX, flipY;
        float scale;
        float want[8];
    } cases[] = {
        {"plain", 100, 50, 10, 20, nullptr, false, false, 1.f, {10, 20, 110, 20, 10, 70, 110, 70}},
        {"flip x", 100, 50, 10, 20, nullptr, true, false, 1.f, {110, 20, 10, 20, 110, 70, 10, 70}},
        {"flip y", 100, 50, 10, 20, nullptr, false, true, 1.f, {10, 70, 110, 70, 10, 20, 110, 20}},
        {"doubled", 100, 50, 10, 20, nullptr, false, false, 2.f, {10, 20, 210, 20, 10, 120, 210, 120}},
        {"step -1 rounds up", 100, 50, 10, 20, nullptr, false, false, 1.f / (1.f + 1.f / 16.f), {10, 20, 105, 20, 10, 68, 105, 68}},
        {"fractional corner rounds up", 10, 10, 0.25f, -0.5f, nullptr, false, false, 1.f, {1, -0, 11, -0, 1, 10, 11, 10}},
        {"rectangle size wins", 100, 50, 0, 0, &rect, false, false, 1.f, {0, 0, 40, 0, 0, 30, 40, 30}},
    };
    for (const auto& c : cases) {
        float out[8];
        GlMapRender::CalVertice(out, c.w, c.h, c.x, c.y, c.rect, c.flipX, c.flipY, c.scale);
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], c.want[i]) << c.name << " value " << i;
    }
}

// Order follows the cell's y, not the order of creation: red is created first but, at y 30 against
// 22, is drawn after green. With the basis applied, red covers rows 14 to 29 and green rows 6 to
// 21, so (20, 20) lies in both.
TEST_F(DrawTest, SpriteCellsDrawFromTheTopDownAndEqualRowsKeepListOrder) {
    cmap::ShowManager manager;
    cmap::iSpriteShow* show = manager.CreateSprite(0);
    cmap::GlMapFactory* factory = cmap::GlMapFactory::Instance();
    ASSERT_TRUE(factory->GetImageSetInfo()->SetStaticImage(1, "pictures/", "png"));
    engine::Texture2D* red = solid(16, 16, kvtest::kRed);
    engine::Texture2D* green = solid(16, 16, kvtest::kGreen);
    engine::Texture2D* blue = solid(16, 16, kvtest::kBlue);
    // Picture id 10001 resolves to set 1, number 1, and so to the prefix, five digits and
    // extension matched here. The fixture still holds these textures and releases them after the
    // factory is destroyed.
    factory->SetTextureLoader([&](const std::string& path) -> engine::Texture2D* {
        if (path == "pictures/00001.png") return red;
        if (path == "pictures/00002.png") return green;
        if (path == "pictures/00003.png") return blue;
        return nullptr;
    });
    // Basis (0, 16): the cell position is the picture's bottom-left corner.
    const auto cellAt = [&](int x, int y, int imageId) {
        cmap::iSpriteShowCell* cell = show->CreateCell();
        // An EXPECT rather than an ASSERT, because a fatal assertion can't be used in a lambda
        // that returns a value.
        EXPECT_NE(cell->CreateId(0, 0xFF, 0, 10000 + imageId, 0, 16), 0);
        cell->SetPos(x, y);
        return cell;
    };
    cmap::iSpriteShowCell* red10 = cellAt(10, 30, 1);  // lower on the map: drawn last, over the green
    cellAt(14, 22, 2);
    cellAt(40, 40, 2);  // same row, listed first: drawn first
    cellAt(44, 40, 3);
    clear(kvtest::kBlack);
    manager.Render();
    EXPECT_TRUE(kvtest::near(rgbAt(20, 20), kvtest::kRed));    // overlap of red and green
    EXPECT_TRUE(kvtest::near(rgbAt(27, 10), kvtest::kGreen));  // green alone
    EXPECT_TRUE(kvtest::near(rgbAt(50, 30), kvtest::kBlue));   // overlap of the equal-row pair
    EXPECT_TRUE(kvtest::near(rgbAt(42, 30), kvtest::kGreen));

    // Moved above the green one, the red cell is drawn first and the green one covers the overlap.
    red10->SetPos(10, 18);
    clear(kvtest::kBlack);
    manager.Render();
    EXPECT_TRUE(kvtest::near(rgbAt(20, 12), kvtest::kGreen));
    EXPECT_TRUE(kvtest::near(rgbAt(12, 12), kvtest::kRed));
}

// The higher show is created first, so green over red at (24, 8) proves that the draw order number
// decides, not the order of creation.
TEST_F(DrawTest, ShowsDrawInDrawOrderAndBackgroundsByKey) {
    cmap::ShowManager manager;
    cmap::iBackgroundShow* upper = manager.CreateBackground(200);
    cmap::iBackgroundShow* lower = manager.CreateBackground(100);
    EXPECT_EQ(manager.GetBackground(100), lower);
    EXPECT_EQ(manager.GetBackground(200), upper);
    EXPECT_EQ(manager.GetBackground(300), nullptr);
    // Sprite shows are looked up apart from backgrounds, so a number used by a background finds no
    // sprite show.
    EXPECT_EQ(manager.GetSprite(100), nullptr);

    engine::Texture2D* red = solid(32, 32, kvtest::kRed);
    engine::Texture2D* green = solid(32, 32, kvtest::kGreen);
    engine::Texture2D* blue = solid(32, 32, kvtest::kBlue);
    EXPECT_TRUE(lower->create(0, red, 1, 0, 0));
    EXPECT_TRUE(upper->create(0, green, 1, 16, 0));
    // Key 2 over key 1 within a show, whatever order they were made in.
    EXPECT_TRUE(lower->create(0, blue, 2, 0, 32));
    // Key 0 is added after key 2 at the same place yet lies beneath it, so (8, 40) stays blue
    // until key 2 is removed.
    EXPECT_TRUE(lower->create(0, red, 0, 0, 32));
    EXPECT_FALSE(lower->create(0, green, 2, 0, 32));  // a taken key changes nothing
    // A picture still loading is skipped until its texture arrives.
    EXPECT_TRUE(upper->create(0, 30042, 7, 40, 40));
    clear(kvtest::kBlack);
    manager.Render();
    EXPECT_TRUE(kvtest::near(rgbAt(8, 8), kvtest::kRed));
    EXPECT_TRUE(kvtest::near(rgbAt(24, 8), kvtest::kGreen));
    EXPECT_TRUE(kvtest::near(rgbAt(8, 40), kvtest::kBlue));
    EXPECT_TRUE(kvtest::near(rgbAt(50, 50), kvtest::kBlack));

    // The waiting entry kept its key and its position (40, 40), so supplying the texture is enough
    // to make (50, 50) blue.
    upper->updateTexture(7, blue);
    upper->updateTexture(99, red);  // unknown key: nothing
    lower->Remove(2);
    clear(kvtest::kBlack);
    manager.Render();
    EXPECT_TRUE(kvtest::near(rgbAt(50, 50), kvtest::kBlue));
    EXPECT_TRUE(kvtest::near(rgbAt(8, 40), kvtest::kRed));

    // Destroying the show takes its entries along: the red of the lower show reappears at (24, 8),
    // and the late picture at (50, 50) is gone.
    manager.DestroyBackground(upper);
    EXPECT_EQ(manager.GetBackground(200), nullptr);
    clear(kvtest::kBlack);
    manager.Render();
    EXPECT_TRUE(kvtest::near(rgbAt(24, 8), kvtest::kRed));
    EXPECT_TRUE(kvtest::near(rgbAt(50, 50), kvtest::kBlack));
}

TEST_F(DrawTest, DynamicEntriesDrawTheirSpriteAndSkipMissingOnes) {
    cmap::iImageSetInfo* images = cmap::GlMapFactory::Instance()->GetImageSetInfo();
    engine::Sprite* sprite = engine::Sprite::createWithTexture(solid(8, 8, kvtest::kGreen));
    // The test's own reference keeps the sprite alive after it leaves the image set, until the
    // release at the end.
    sprite->retain();
    sprite->setPosition(engine::Point(20, 20));  // centre, in the show's coordinates
    const int id = images->AddDynamicImage(sprite);
    cmap::ShowManager manager;
    cmap::iBackgroundShow* show = manager.CreateBackground(0);
    // The 8-pixel sprite centred on 20 starts at 16, which matches the position given here.
    show->CreateDynamic(0, id, 16, 16);
    show->CreateDynamic(0, id + 1, 0, 0);  // not in the image set
    clear(kvtest::kBlack);
    manager.Render();
    EXPECT_TRUE(kvtest::near(rgbAt(20, 20), kvtest::kGreen));
    EXPECT_TRUE(kvtest::near(rgbAt(10, 10), kvtest::kBlack));
    // The show keeps its entry, but the id no longer resolves when drawing, so the sprite vanishes
    // without the show being told.
    images->RemoveDynamicImage(id);
    clear(kvtest::kBlack);
    manager.Render();
    EXPECT_TRUE(kvtest::near(rgbAt(20, 20), kvtest::kBlack));
    sprite->release();
}

}  // namespace
