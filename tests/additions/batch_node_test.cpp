// KvSpriteBatchNode read back from GL: batched sprites draw from the atlas, free children draw
// themselves after it in child order, and atlas indices follow child order.
#include <gtest/gtest.h>

#include <vector>

#include "engine-additions/KvSpriteBatchNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "tests/sprites/SpriteFixture.h"
#include "tests/support/LuaFixture.h"

namespace {

using spritetest::kBlue;
using spritetest::kGreen;
using spritetest::kRed;
using spritetest::near;
using spritetest::Picture;
using spritetest::Pixel;

class KvBatchTest : public spritetest::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // The atlas picture: three 8 x 8 cells, red, green and blue.
        Picture sheet(24, 8);
        sheet.fill(0, 0, 8, 8, kRed);
        sheet.fill(8, 0, 8, 8, kGreen);
        sheet.fill(16, 0, 8, 8, kBlue);
        atlas = texture(sheet, "sheet");
        Picture other(8, 8);
        other.fill(0, 0, 8, 8, Pixel{255, 255, 0, 255});
        otherTexture = texture(other, "other");
        batch = KvSpriteBatchNode::createWithTexture(atlas);
        scene->addChild(batch);
    }
    // A sprite of one atlas cell (0 red, 1 green, 2 blue) at (x, y), bottom left.
    engine::Sprite* cell(int index, float x, float y, int z = 0) {
        engine::Sprite* s = engine::Sprite::createWithTexture(atlas, engine::Rect(8.f * index, 0, 8, 8));
        place(s, x, y);
        batch->addChild(s, z);
        return s;
    }
    static void place(engine::Node* n, float x, float y) {
        n->setAnchorPoint(engine::Point(0, 0));
        n->setPosition(engine::Point(x, y));
    }
    std::vector<unsigned int> atlasIndices(const std::vector<engine::Sprite*>& sprites) {
        std::vector<unsigned int> out;
        for (engine::Sprite* s : sprites) out.push_back(s->getAtlasIndex());
        return out;
    }

    engine::Texture2D* atlas = nullptr;
    engine::Texture2D* otherTexture = nullptr;
    KvSpriteBatchNode* batch = nullptr;
};

TEST_F(KvBatchTest, FreeChildrenDrawThemselvesAfterTheAtlasInChildOrder) {
    engine::Sprite* batched = cell(0, 0, 0, 5);
    engine::Sprite* foreign = engine::Sprite::createWithTexture(otherTexture);
    place(foreign, 4, 0);  // overlaps the batched sprite with a lower z-order, still drawn after
    batch->addChild(foreign, -1);
    engine::LayerColor* layer = engine::LayerColor::create(engine::Color4B(0, 0, 255, 255), 8, 8);
    place(layer, 8, 0);  // after the foreign sprite in child order: covers its right half
    batch->addChild(layer, 0);
    EXPECT_EQ(batched->getBatchNode(), batch);
    EXPECT_EQ(foreign->getBatchNode(), nullptr);
    EXPECT_EQ(frame(), 3u) << "the atlas, the sprite and the layer";
    EXPECT_TRUE(near(pixel(1, 1), kRed));
    EXPECT_TRUE(near(pixel(6, 1), Pixel{255, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(10, 1), kBlue));
    EXPECT_EQ(batch->getChildrenCount(), 3u);
}

TEST_F(KvBatchTest, AtlasIndicesFollowChildOrderAfterReorderAndRemoval) {
    engine::Sprite* a = cell(0, 0, 0);
    engine::Sprite* b = cell(1, 0, 0);  // same z, later: on top
    engine::LayerColor* free = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0), 1, 1);
    batch->addChild(free);
    engine::Sprite* c = cell(2, 16, 0);
    frame();
    EXPECT_TRUE(near(pixel(1, 1), kGreen));
    EXPECT_EQ(atlasIndices({a, b, c}), (std::vector<unsigned int>{0, 1, 2}));
    batch->reorderChild(a, 1);
    frame();
    EXPECT_EQ(atlasIndices({b, c, a}), (std::vector<unsigned int>{0, 1, 2}));
    EXPECT_TRUE(near(pixel(1, 1), kRed));
    batch->removeChild(b, true);
    EXPECT_EQ(atlasIndices({c, a}), (std::vector<unsigned int>{0, 1}));
    frame();
    EXPECT_TRUE(near(pixel(1, 1), kRed));
    EXPECT_TRUE(near(pixel(17, 1), kBlue));
}

TEST_F(KvBatchTest, NodesAddedAcrossFramesKeepTheirOrderAmongEqualZ) {
    cell(0, 0, 0);
    frame();
    cell(1, 0, 0);
    frame();
    cell(2, 0, 0);
    frame();
    EXPECT_TRUE(near(pixel(1, 1), kBlue)) << "the last added is drawn last";
}

class KvBatchScriptTest : public kvtest::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
    }
};

TEST_F(KvBatchScriptTest, ScriptsGetAFailedCreateAsNil) {
    EXPECT_EQ(eval("KvSpriteBatchNode:create('absent.png', 4)"), "nil");
}

}  // namespace
