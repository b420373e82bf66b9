// The character node around a body: loading and its failure, facings in both direction codes,
// actions, opacity, geometry and the program it keeps.
#include <gtest/gtest.h>

#include "engine/armature/Armature.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/ShaderCache.h"
#include "framework/orvane/render/KvRenderSprite.h"
#include "framework/orvane/render/RpgSprite.h"
#include "tests/characters/CharacterFixture.h"

namespace {

class SpriteTest : public kvtest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        configureModels();
        sprite = core::RpgSprite::create();
        // The test's own reference, given back in TearDown, so the sprite doesn't depend on the
        // autorelease pool.
        sprite->retain();
    }
    void TearDown() override {
        sprite->release();
        CharacterTest::TearDown();
    }
    core::RpgSprite* sprite = nullptr;
};

TEST_F(SpriteTest, AFailedLoadLeavesNoBody) {
    // A working body comes first, so the checks after the failed load show the old one being
    // removed, not merely a new one missing.
    ASSERT_TRUE(sprite->load(12, 0));
    ASSERT_TRUE(sprite->changeAction(0, 1.f, true));
    EXPECT_EQ(sprite->getChildrenCount(), 2u);  // head and body
    EXPECT_FALSE(sprite->load(99, 0));
    EXPECT_EQ(sprite->getRenderSprite(), nullptr);
    EXPECT_EQ(sprite->getChildrenCount(), 1u);
    EXPECT_EQ(sprite->getModelId(), 0);
    EXPECT_EQ(sprite->getActionId(), -1);
    EXPECT_FALSE(sprite->changeAction(0, 1.f, false));
    EXPECT_TRUE(sprite->load(99, 13));  // the default model stands in
    EXPECT_EQ(sprite->getModelId(), 13);
    EXPECT_EQ(sprite->getRenderSprite()->getScaleY(), -1.f);
}

TEST_F(SpriteTest, ChangeActionSkipsTheSameActionOnlyWhenAsked) {
    ASSERT_TRUE(sprite->load(12, 0));
    EXPECT_TRUE(sprite->changeAction(3, 1.f, true));
    // Moves the animation past frame 0, so the checks below can tell a skipped call, which leaves
    // the frame alone, from a restart, which sets it back to 0.
    sprite->getRenderSprite()->getArmature()->getAnimation()->update(0.05f);
    EXPECT_FALSE(sprite->changeAction(3, 1.f, true));
    EXPECT_GT(sprite->getRenderSprite()->getArmature()->getAnimation()->getCurrentFrame(), 0.0);
    // With the last argument false the same action starts again and takes the new speed.
    EXPECT_TRUE(sprite->changeAction(3, 2.f, false));
    EXPECT_EQ(sprite->getRenderSprite()->getArmature()->getAnimation()->getCurrentFrame(), 0.0);
    EXPECT_EQ(sprite->getRenderSprite()->getAnimationSpeed(), 2.f);
    EXPECT_EQ(sprite->getActionId(), 3);
}

TEST_F(SpriteTest, AnglesOutsideTheEightKeepTheFacing) {
    ASSERT_TRUE(sprite->load(12, 0));
    sprite->changeAction(0, 1.f, true);
    // A facing other than the initial 0, so that a bad angle falling back to 0 would be noticed.
    sprite->setAngle(6);
    // Emptied so that the count of three below covers just the three refused angles, one line for
    // each.
    log.clear();
    for (int bad : {-1, 8, 100}) sprite->setAngle(bad);
    EXPECT_EQ(sprite->getAngle(), 6);
    EXPECT_EQ(sprite->getRenderSprite()->getDirection(), 6);
    EXPECT_EQ(log.texts().size(), 3u);
    EXPECT_TRUE(log.contains("RenderSprite: setAngle(8): angles run 0-7"));
}

TEST_F(SpriteTest, DirectionCodesTurnIntoAnglesAndBack) {
    // Angles run clockwise from up and direction codes the other way round, so each is (8 - other)
    // % 8: right is code 6 and angle 2. Up and down, 0 and 4, are the same in both.
    struct Case {
        int dir, angle;
    } cases[] = {{eDir_Up, 0},       {eDir_RightUp, 1},  {eDir_Right, 2}, {eDir_RightDown, 3},
                 {eDir_Down, 4},     {eDir_LeftDown, 5}, {eDir_Left, 6},  {eDir_LeftUp, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(core::RenderSprite::angleOfDir(c.dir), c.angle) << c.dir;
        EXPECT_EQ(core::RenderSprite::dirOfAngle(c.angle), c.dir) << c.angle;
    }
    // The unknown direction has no angle and maps to -1, and -1 maps back to it.
    EXPECT_EQ(core::RenderSprite::angleOfDir(eDir_UnKnow), -1);
    EXPECT_EQ(core::RenderSprite::dirOfAngle(-1), eDir_UnKnow);
}

TEST_F(SpriteTest, AlphaNeedsOpacityEnabled) {
    ASSERT_TRUE(sprite->load(12, 0));
    sprite->changeAction(0, 1.f, true);
    // Ignored while opacity is off, so alpha stays at 255; the same call takes effect once opacity
    // is enabled.
    sprite->setAlpha(100);
    EXPECT_EQ(sprite->getAlpha(), 255);
    sprite->setEnableOpacity(true);
    sprite->setAlpha(100);
    EXPECT_EQ(sprite->getAlpha(), 100);
    EXPECT_EQ(sprite->getOpacity(), 100);
    // The value has to reach the body as well as the character node around it.
    EXPECT_EQ(sprite->getRenderSprite()->getOpacity(), 100);
    sprite->reset();
    EXPECT_EQ(sprite->getAlpha(), 255);
    EXPECT_EQ(sprite->getAngle(), 0);
}

TEST_F(SpriteTest, GeometryFollowsThePositionAndTheBody) {
    // With z 0 the order comes from y with its fraction cut off, 123.7 giving 123; a z of 5 is
    // kept as it is. The centre lies 55 below y in value but not under 0: 100 gives 45, while 40
    // would give -15 and gives 0.
    struct Case {
        float y;
        int z, zOrder;
        float centreY;
    } cases[] = {{123.7f, 0, 123, 68.7f}, {123.7f, 5, 5, 68.7f}, {40.f, 0, 40, 0.f}, {100.f, 0, 100, 45.f}};
    for (const Case& c : cases) {
        // Set before the position, because a z of 0 lets the position decide the order. The third
        // case also shows that going back from 5 to 0 restores this.
        sprite->setZOrder(c.z);
        sprite->setPosition(10.f, c.y);
        EXPECT_EQ(sprite->getZOrder(), c.zOrder) << c.y << "/" << c.z;
        EXPECT_FLOAT_EQ(sprite->getCenterPositionY(), c.centreY) << c.y;
    }
    EXPECT_EQ(sprite->getContentSize().width, 0.f);
    ASSERT_TRUE(sprite->load(12, 0));
    sprite->changeAction(0, 1.f, true);
    sprite->setPosition(100.f, 200.f);
    // The 8 x 16 box is centred on x, 100 - 4 = 96, and ends at the position's y, 200 - 16 = 184.
    const engine::Rect r = sprite->getBoundRect();
    EXPECT_EQ(r.origin.x, 96.f);
    EXPECT_EQ(r.origin.y, 184.f);
    EXPECT_EQ(r.size.width, 8.f);
    EXPECT_EQ(r.size.height, 16.f);
    EXPECT_NE(sprite->getHeadNode(), nullptr);
    EXPECT_EQ(sprite->getHeadNode()->getTag(), core::RenderSprite::kHeadNodeTag);
}

TEST_F(SpriteTest, ANewProgramReleasesTheOldOne) {
    ASSERT_TRUE(sprite->load(12, 0));
    auto* first = new engine::GLProgram();
    auto* second = new engine::GLProgram();
    sprite->setShaderProgram(first);
    // Counts the test's own reference from new plus whatever the sprite holds. Replacing the
    // program must bring it back down to 1, the test's own.
    const unsigned held = first->retainCount();
    sprite->setShaderProgram(second);
    EXPECT_LT(first->retainCount(), held);
    EXPECT_EQ(first->retainCount(), 1u);
    // A null program is accepted and lets go of the second one.
    sprite->setShaderProgram(nullptr);
    EXPECT_EQ(second->retainCount(), 1u);
    first->release();
    second->release();
}

TEST_F(SpriteTest, ModelChangesKeepTheActionPlaying) {
    ASSERT_TRUE(sprite->load(12, 0));
    // A speed other than the usual 1, so a new body that started at the default speed would fail
    // the check below.
    sprite->changeAction(3, 1.5f, true);
    sprite->setAngle(2);
    sprite->changeModel(13);
    EXPECT_EQ(sprite->getModelId(), 13);
    EXPECT_EQ(sprite->getActionId(), 3);
    EXPECT_EQ(sprite->getRenderSprite()->getAnimationSpeed(), 1.5f);
    EXPECT_EQ(sheetUsers("1303"), 1);
}

}  // namespace
