// Adornments: areas and scale steps, sorting into drawn and not drawn, the packed picture words
// and the image set's paths.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include "framework/orvane/map/AdornmentElem.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/ImageSetInfo.h"
#include "framework/orvane/map/iImage.h"
#include "tests/map/FakeRender.h"
#include "tests/support/LogCapture.h"

using cmap::AdornmentElem;
using cmap::IntRect;
using cmap::iImage;

namespace {

AdornmentElem elem(int image, int x, int y, int w, int h, int scaleFlag = 0, int basisX = 0, int basisY = 0) {
    AdornmentElem e;
    e.m_imageId = image;
    e.m_posX = x;
    e.m_posY = y;
    e.m_width = w;
    e.m_height = h;
    e.m_scaleFlag = scaleFlag;
    e.m_basisX = basisX;
    e.m_basisY = basisY;
    return e;
}

}  // namespace

TEST(AdornmentElem, AreaStartsAtPositionMinusBasisAndScalesWithTheStep) {
    struct Case {
        int scaleFlag, basisX, basisY;
        IntRect area;
    };
    // Bits 8 to 15 hold a signed step n: the scale is 1 + n / 16 when growing and 1 / (1 - n / 16)
    // when shrinking. In the last case step 8 turns 64 by 32 into 96 by 48, and the corner (100 -
    // 10, 200 - 20) puts the far corner at (186, 228). The basis itself is not scaled.
    const Case cases[] = {
        {0, 0, 0, {100, 200, 164, 232}},
        {0x1000, 0, 0, {100, 200, 228, 264}},   // step 16: twice the size
        {0xF000, 0, 0, {100, 200, 132, 216}},   // step -16: half
        {0x0803, 10, 20, {90, 180, 186, 228}},  // step 8 (x1.5); flip bits do not matter
    };
    for (const Case& c : cases) {
        AdornmentElem e = elem(1, 100, 200, 64, 32, c.scaleFlag, c.basisX, c.basisY);
        e.BuildArea();
        EXPECT_EQ(e.GetArea(), c.area) << std::hex << c.scaleFlag;
    }
    // Left would be INT32_MIN - INT32_MAX and top INT32_MAX - INT32_MIN. Neither fits in an int,
    // so each stops at the nearest limit.
    AdornmentElem huge = elem(1, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 0x7E00, INT32_MAX, INT32_MIN);
    huge.BuildArea();  // saturates instead of overflowing
    EXPECT_EQ(huge.GetArea().left, INT32_MIN);
    EXPECT_EQ(huge.GetArea().bottom, INT32_MAX);
}

TEST(AdornmentElem, TouchingEdgesIntersect) {
    AdornmentElem e = elem(1, 10, 10, 10, 10);
    e.BuildArea();  // (10, 10) to (20, 20)
    // Edges belong to both rectangles, so sharing the single point (20, 20) is enough.
    EXPECT_TRUE(e.Intersect(IntRect(20, 20, 30, 30)));
    EXPECT_TRUE(e.Intersect(IntRect(0, 0, 10, 10)));
    EXPECT_FALSE(e.Intersect(IntRect(21, 0, 30, 30)));
    EXPECT_FALSE(e.Intersect(IntRect(0, 0, 9, 30)));
    EXPECT_TRUE(e.Intersect(20, 10));
    EXPECT_FALSE(e.Intersect(21, 10));
}

class ElemGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        layer.SetRender(&render);
        layer.CreateShow(0);
        layer.SetViewSize(960, 640);
        layer.SetViewCenter(480, 320);  // view (0, 0) to (960, 640); possible rect (-128, -128) to (1088, 768)
    }
    // Looked up on each call and not kept, because CreateShow can put a new show in place of the
    // old one.
    maptest::FakeSpriteShow& show() { return *render.manager.sprites.at(0); }

    // Declared before the layer, so it is destroyed after it and the pointer given to SetRender
    // outlives the layer.
    maptest::FakeRender render;
    cmap::ElemGroup layer;
};

TEST_F(ElemGroupTest, ElementsInsideTheViewAndMarginGetACell) {
    layer.AddElem(elem(1, 1088, 100, 10, 10));   // touches the right edge
    layer.AddElem(elem(2, 100, -138, 10, 10));   // bottom edge at -128
    layer.AddElem(elem(3, 1089, 100, 10, 10));   // just outside
    layer.AddElem(elem(4, 500, 300, 10, 10, 0x1000, 5, 6));
    layer.Render();
    EXPECT_EQ(show().images(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(show().viewBeginX, 0);
    const maptest::FakeCell& cell = *show().cells.back();
    // The cell receives the plain position and the basis as separate values; the basis is
    // subtracted only in the element's area.
    EXPECT_EQ(cell.x, 500);
    EXPECT_EQ(cell.y, 300);
    EXPECT_EQ(cell.flag, 0x1000);
    EXPECT_EQ(cell.drawType, 255);
    EXPECT_EQ(cell.basisX, 5);
    EXPECT_EQ(layer.GetPossibleRect(), IntRect(-128, -128, 1088, 768));
}

TEST_F(ElemGroupTest, SmallMovesDoNotResortLargerOnesReleaseWhatLeft) {
    layer.AddElem(elem(1, 100, 100, 10, 10));
    layer.AddElem(elem(2, 1500, 100, 10, 10));
    layer.Render();
    EXPECT_EQ(show().images(), (std::vector<int>{1}));
    const int created = show().created;

    // The view becomes (100, 0) to (1060, 640). Its right edge is still within 1088, so the
    // earlier sorting holds and no new cell is created.
    layer.SetViewCenter(480 + 100, 320);  // still inside the possible rectangle
    layer.Render();
    EXPECT_EQ(show().created, created);

    layer.SetViewCenter(480 + 700, 320);  // view (700, 0) to (1660, 640)
    layer.Render();
    // Element 1 ends at x = 110, left of the new limit 700 - 128 = 572, so it gives its cell back.
    // Element 2 at 1500 is now in view and gets one.
    EXPECT_EQ(show().images(), (std::vector<int>{2}));
    EXPECT_EQ(show().released, 1);
}

TEST_F(ElemGroupTest, HiddenLayerKeepsItsCellsUntilShownAgain) {
    layer.AddElem(elem(1, 100, 100, 10, 10));
    layer.Render();
    layer.SetIsVisible(false);
    layer.SetViewCenter(5000, 5000);
    // Sorting is skipped while the layer is hidden, so the moved view takes effect only in the
    // Render after it is shown again.
    layer.Render();
    EXPECT_EQ(show().images(), (std::vector<int>{1}));
    layer.SetIsVisible(true);
    layer.Render();
    EXPECT_TRUE(show().images().empty());
}

TEST_F(ElemGroupTest, ARecreatedShowDrawsTheElementsAgain) {
    layer.AddElem(elem(1, 100, 100, 10, 10));
    layer.Render();
    // The view does not move, so the new show alone has to cause another sort. An element still
    // counted as drawn from the old show would be missing from this one.
    layer.CreateShow(7);
    ASSERT_EQ(render.manager.sprites.size(), 1u);
    layer.Render();
    EXPECT_EQ(show().images(), (std::vector<int>{1}));
}

TEST(ElemGroup, WithoutARendererSortingSkipsTheShowSilently) {
    kvtest::LogCapture log;
    cmap::ElemGroup layer;
    EXPECT_EQ(layer.CreateShow(4), 3);
    layer.AddElem(elem(1, 100, 100, 10, 10));
    layer.SetViewSize(960, 640);
    layer.SetViewCenter(480, 320);
    layer.Render();
    EXPECT_TRUE(layer.GetElems()[0]->IsDrawn());
    EXPECT_TRUE(log.lines().empty());
}

TEST(PackedWords, DrawTypeDecodesToBlendStateAndAlpha) {
    struct Case {
        int drawType;
        GLenum src, dst, equation;
        float alpha;
    };
    // The low byte is alpha, scaled by about 1/255. Bits 16 to 19 pick the source factor, the next
    // four the destination factor, and the top byte the equation. So 0x042100FF means source 1
    // (GL_ZERO), destination 2 (GL_ONE) and equation 4. Equations 5 and 7 have no entry and fall
    // back to GL_FUNC_ADD.
    const Case cases[] = {
        {255, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 1.0f},
        {0, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 0.0f},
        {0x00050080, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 128 * 0.00392157f},
        {0x00FF00FF, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 1.0f},  // index 15 falls back to 0
        {0x042100FF, GL_ZERO, GL_ONE, GL_FUNC_REVERSE_SUBTRACT, 1.0f},
        {0x010000FF, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_MIN_EXT, 1.0f},
        {0x050000FF, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 1.0f},
        {0x070000FF, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, 1.0f},
    };
    for (const Case& c : cases) {
        unsigned int src = 0, dst = 0;
        iImage::GetBlendFuncToOpenGL(c.drawType, src, dst);
        EXPECT_EQ(src, c.src) << std::hex << c.drawType;
        EXPECT_EQ(dst, c.dst) << std::hex << c.drawType;
        EXPECT_EQ(iImage::GetEquationExtToOpenGL(c.drawType), c.equation) << std::hex << c.drawType;
        EXPECT_FLOAT_EQ(iImage::GetAlphaFromDrawType(c.drawType), c.alpha);
    }
    EXPECT_STREQ(iImage::GetSourBlendFuncTypeName(5), "GL_ONE_MINUS_SRC_ALPHA");
    EXPECT_STREQ(iImage::GetDestBlendFuncTypeName(0), "GL_ONE_MINUS_SRC_ALPHA");
    EXPECT_STREQ(iImage::GetEquationExtTypeName(4), "GL_FUNC_REVERSE_SUBTRACT");
    // The name lookups do not share the decoders' fallback: an index without an entry gives null,
    // so callers must check before printing.
    EXPECT_EQ(iImage::GetEquationExtTypeName(5), nullptr);
    EXPECT_EQ(iImage::GetSourBlendFuncTypeName(15), nullptr);
}

TEST(PackedWords, EncodersWriteTheirBitsAndKeepTheRest) {
    struct Case {
        float scale;
        unsigned char step;
    };
    // Growth is (scale - 1) * 16, so 1.5 gives 8, and it is capped: 10.0 would be 144 and becomes
    // 126. Shrinking is the negative of (1 / scale - 1) * 16, so 0.25 gives -48, stored as 0xD0.
    // It is not capped: 0.1 would need -144 and gives 0, meaning no scaling.
    const Case steps[] = {{1.0f, 0}, {1.005f, 0}, {2.0f, 16}, {1.5f, 8}, {10.0f, 126}, {0.5f, 0xF0}, {0.25f, 0xD0}, {0.1f, 0}};
    for (const Case& c : steps) {
        EXPECT_EQ(iImage::ScaleToChar(c.scale), c.step) << c.scale;
        // Bits are set on both sides of the scale byte, so a write that spills out of bits 8 to 15
        // shows up.
        int flag = 0x00FF0003;
        iImage::SetScaleToFlag(flag, c.scale);
        EXPECT_EQ(flag, 0x00FF0003 | (c.step << 8)) << c.scale;
    }
    // A step reads back as the scale it was made from, shrinking steps included.
    EXPECT_FLOAT_EQ(iImage::ScaleToFloat(iImage::ScaleToChar(0.5f)), 0.5f);
    EXPECT_FLOAT_EQ(iImage::ScaleToFloat(16), 2.0f);
    EXPECT_FLOAT_EQ(iImage::GetScaleFromFlag(0xF000), 0.5f);

    EXPECT_EQ(iImage::AlphaToUChar(-1.0f), 0);
    EXPECT_EQ(iImage::AlphaToUChar(0.5f), 127);
    EXPECT_EQ(iImage::AlphaToUChar(1.0f), 254);
    int drawType = 0x12345600;
    iImage::SetAlphaToDrawType(drawType, 0.5f);
    EXPECT_EQ(drawType, 0x1234567F);

    // Each factor has four bits, so 0x1A is cut to 0xA, which is the 10 read back below. Without
    // the cut it would spill into the equation.
    iImage::SetBlendFunc(drawType, 3, 0x1A);
    int src = 0, dst = 0;
    iImage::GetBlendFunc(drawType, src, dst);
    EXPECT_EQ(src, 3);
    EXPECT_EQ(dst, 10);
    iImage::SetEquationExt(drawType, 2);
    EXPECT_EQ(iImage::GetEquationExt(drawType), 2);
    EXPECT_EQ(drawType & 0xFF, 0x7F);

    int flag = 0x1000;
    iImage::SetXYTurn(flag, true, true);
    EXPECT_EQ(flag, 0x1003);
    iImage::SetXYTurn(flag, false, true);
    EXPECT_EQ(flag, 0x1002);
}

TEST(ImageSetInfo, PicturePathsComeFromTheSetOfIdDividedBy10000) {
    cmap::ImageSetInfo images;
    EXPECT_FALSE(images.SetStaticImage(1, nullptr, "png"));
    images.SetStaticImage(0, "ground/", "png");
    images.SetStaticImage(3, "obj/", "jpg");
    images.SetStaticImage(12, "big/", "png");
    // The quotient picks the set and the remainder, padded to five digits, names the file: 30042
    // is set 3 and 00042. Set 4 was not registered, so 40001 gives an empty path.
    EXPECT_EQ(images.GetStaticImagePath(30042), "obj/00042.jpg");
    EXPECT_EQ(images.GetStaticImagePath(9999), "ground/09999.png");
    EXPECT_EQ(images.GetStaticImagePath(123456), "big/03456.png");
    EXPECT_EQ(images.GetStaticImagePath(40001), "");
    EXPECT_FALSE(images.checkStaticImagePath(40001));
    EXPECT_TRUE(images.checkStaticImagePath(30000));
    images.SetStaticImage(3, "other/", "png");
    EXPECT_EQ(images.GetStaticImagePath(30042), "other/00042.png");

    // Only the pointer values matter. No sprite exists at these addresses, so the set must store
    // and compare them without touching what they point to.
    auto* a = reinterpret_cast<engine::Sprite*>(0x10);
    auto* b = reinterpret_cast<engine::Sprite*>(0x20);
    EXPECT_EQ(images.AddDynamicImage(a), 100);
    EXPECT_EQ(images.AddDynamicImage(b), 101);
    EXPECT_EQ(images.GetDynamicImage(101), b);
    EXPECT_TRUE(images.RemoveDynamicImage(100));
    EXPECT_FALSE(images.RemoveDynamicImage(100));
    images.ClearDynamicImage();
    EXPECT_EQ(images.GetDynamicImage(101), nullptr);
}
