// The animated body: one armature per action, skins by model and action, sheets held and released
// exactly as registered, facings, parts and events, against the real armature and frame cache.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "engine/armature/Armature.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "framework/orvane/render/KvLoadSpriteModule.h"
#include "framework/orvane/render/KvModelResConfig.h"
#include "framework/orvane/render/KvRenderSprite.h"
#include "tests/characters/CharacterFixture.h"

namespace {

class BodyTest : public kvtest::CharacterTest {
protected:
    // The base set-up comes first, since configureModels writes its files through the environment
    // the base class provides.
    void SetUp() override {
        CharacterTest::SetUp();
        configureModels();
    }
    // A body of the model, held by the test.
    KvRenderSprite* body(int model) {
        KvRenderSprite* sprite = KvRenderSprite::createRenderSprite(model, 0);
        // The extra reference keeps the body alive when a test drains the autorelease pool, so
        // every test ends with its own release(). A null result is passed on for the test to
        // assert.
        if (sprite) sprite->retain();
        return sprite;
    }
    static void act(KvRenderSprite* sprite, int action) { sprite->changeModelAction('a', action, 1.f, 255); }
    // Compares the first display of the "body" bone with the cached frame of that name. A display
    // that is missing or not a sprite counts as not worn, but the armature and the bone themselves
    // must exist, so this can't be used on a skeleton without "body".
    static bool wears(KvRenderSprite* sprite, const std::string& frame) {
        auto* skin = dynamic_cast<engine::Sprite*>(sprite->getArmature()->getBone("body")->getDisplay(0));
        return skin && skin->isFrameDisplayed(engine::SpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(frame));
    }
    // Every key's module count equals what the live bodies say they hold.
    static void expectBalanced(const std::map<std::string, int>& held, const std::set<std::string>& keys) {
        for (const std::string& key : keys) {
            auto it = held.find(key);
            // A key no body holds must count 0, so a sheet that was never let go fails here just
            // like one released too early.
            EXPECT_EQ(sheetUsers(key), it == held.end() ? 0 : it->second) << key;
        }
    }
};

// The key joins the model and the two-digit action: 12 and 3 give "1203", while the file on disk
// is "12_3.plist".
TEST_F(BodyTest, AnActionRegistersItsSheetByModelAndActionAndWearsItsFrames) {
    KvRenderSprite* sprite = body(12);
    ASSERT_NE(sprite, nullptr);
    act(sprite, 3);
    EXPECT_EQ(sprite->getActionId(), 3);
    EXPECT_EQ(sheetUsers("1203"), 1);
    const UsedModel* sheet = KvModelResConfig::sharedKvModelResConfig()->getSpriteModule()->model("1203");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->plistPath, env.writablePath() + "chr/12_3.plist");
    EXPECT_TRUE(wears(sprite, "12_3_00000.png"));
    EXPECT_EQ(sprite->getContentSize().width, 8);
    EXPECT_EQ(sprite->getContentSize().height, 16);
    sprite->release();
}

TEST_F(BodyTest, SwitchingBackToAKeptActionShowsOneBody) {
    KvRenderSprite* sprite = body(12);
    // Five switches between two actions must leave one visible child and one use of each sheet; a
    // body that registered again on each return would count 3 for "1200".
    for (int action : {0, 3, 0, 3, 0}) act(sprite, action);
    engine::Node* container = sprite->getArmature()->getParent();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getChildrenCount(), 1u);
    EXPECT_TRUE(wears(sprite, "12_0_00000.png"));
    EXPECT_EQ(sheetUsers("1200"), 1);
    EXPECT_EQ(sheetUsers("1203"), 1);
    sprite->release();
}

// Walks two bodies through each way of gaining or losing a sheet and compares the module's counts
// with the bodies' own after each stage. The two overlap on purpose: once the first becomes model
// 13, both can hold "1303", so a count of one per key would not do.
TEST_F(BodyTest, SheetCountsStayBalancedThroughModelsPartsResetAndDestruction) {
    // Only these eight keys are compared; sheets of actions 4 and 5 are not among them.
    const std::set<std::string> keys = {"1200", "1201", "1203", "1209", "1300", "1301", "1303", "1309"};
    KvRenderSprite* a = body(12);
    KvRenderSprite* b = body(13);
    auto both = [&] {
        // Sums what both bodies hold, then runs the queued releases before comparing, because a
        // sheet already given up still counts until the loader has worked through its queue.
        std::map<std::string, int> held = a->heldSheets();
        for (const auto& sheet : b->heldSheets()) held[sheet.first] += sheet.second;
        drainSheetReleases();
        expectBalanced(held, keys);
    };
    act(a, 0);
    act(a, 3);
    act(b, 3);
    both();
    a->changeModel(13, true, 0);
    act(a, 3);
    both();
    a->changeModelPart(4, 12, engine::Point(5, 6), true, true, 0);  // attached piece 4 wears sheet 1 in action 4
    act(a, 4);
    both();
    a->changeModel(12, true, 0);
    // The attached piece changes its model separately from the body, so its sheets must move from
    // model 12 to 13 without touching those of the body.
    a->getPartRenderNode(4)->changeModel(13, true, 0);
    act(a, 0);
    both();
    a->reset();  // model 0: its armatures still hold what they registered
    both();
    // The same object is used again after reset(), so sheets held from before must neither be lost
    // nor counted twice.
    a->init(12, 0);
    act(a, 9);
    act(a, 3);
    both();
    a->release();
    b->release();
    // Pending objects are destroyed first, as their destruction may queue further sheet releases;
    // only then can the loader's queue be emptied for good.
    engine::PoolManager::sharedPoolManager()->drain();
    drainSheetReleases();
    expectBalanced({}, keys);
}

// A model change is all or nothing over the kept actions: action 0 could still be rebuilt for
// model 13, but action 3 has lost its type, so the body stays model 12 with its old sheets and one
// line is logged.
TEST_F(BodyTest, ChangeModelChangesNothingWhenAKeptActionHasNoType) {
    KvRenderSprite* sprite = body(12);
    act(sprite, 0);
    act(sprite, 3);
    KvModelResConfig::sharedKvModelResConfig()->removeActionConfig(3);
    log.clear();
    sprite->changeModel(13, true, 0);
    EXPECT_EQ(sprite->getModelId(), 12);
    EXPECT_EQ(sheetUsers("1200"), 1);
    EXPECT_EQ(sheetUsers("1300"), 0);
    EXPECT_EQ(log.texts().size(), 1u);
    EXPECT_TRUE(log.contains("changeModel(13): action 3 has no type"));
    sprite->release();
}

TEST_F(BodyTest, ChangeModelChoosesTheModelOrItsDefault) {
    struct Case {
        int model, defaultModel, expected;
    } cases[] = {{13, 0, 13}, {99, 0, 12}, {99, 13, 13}, {99, 12, 12}, {12, 13, 12}, {0, 0, 12}};
    for (const Case& c : cases) {
        KvRenderSprite* sprite = body(12);
        act(sprite, 0);
        sprite->changeModel(c.model, true, c.defaultModel);
        EXPECT_EQ(sprite->getModelId(), c.expected) << c.model << "/" << c.defaultModel;
        sprite->release();
    }
}

TEST_F(BodyTest, AModelWithoutFramesWearsNoSkinsAndKeepsItsAction) {
    KvRenderSprite* sprite = body(12);
    act(sprite, 0);
    sprite->changeModel(14, true, 0);
    act(sprite, 3);
    // Action 3 does not take hold for model 14, so the id is still that of action 0, set while the
    // body was model 12.
    EXPECT_EQ(sprite->getActionId(), 0);
    EXPECT_FALSE(wears(sprite, "12_3_00000.png"));
    sprite->release();
}

TEST_F(BodyTest, ASkeletonWithoutABodyBonePlaysWithoutSkins) {
    env.writeWritable("chr/plain.ExportJson",
                      "{\"skeleton\": 1, \"bones\": [{\"name\": \"hand\", \"displays\": [{\"frame\": \"\"}]}],"
                      " \"animations\": [{\"name\": \"d0\", \"frames\": 1}]}");
    // A type of its own, 'p', leads to this skeleton, because 'a' already stands for the one with
    // a body bone.
    KvModelResConfig::sharedKvModelResConfig()->setModelType('p', env.writablePath() + "chr/", "plain");
    KvRenderSprite* sprite = body(12);
    sprite->changeModelAction('p', 0, 1.f, 255);
    EXPECT_EQ(sprite->getActionId(), 0);
    // The size comes from the skin, so a body that wears none has width 0 although its armature
    // plays.
    EXPECT_EQ(sprite->getContentSize().width, 0.f);
    sprite->playByDir(0);
    EXPECT_EQ(sprite->getArmature()->getAnimation()->getCurrentMovementID(), "d0");
    sprite->release();
}

// Directions 5 to 7 have no animation of their own: they play number 8 minus the direction with
// scaleX -1, so 5 shows "d3" mirrored and 7 shows "d1". Going back from a mirrored facing must
// restore scaleX to 1.
TEST_F(BodyTest, DirectionsPlayFiveAnimationsAndMirrorThree) {
    KvRenderSprite* sprite = body(12);
    act(sprite, 0);
    struct Case {
        int direction;
        const char* animation;
        float scaleX;
    } cases[] = {{0, "d0", 1}, {1, "d1", 1}, {2, "d2", 1}, {3, "d3", 1}, {4, "d4", 1},
                 {5, "d3", -1}, {6, "d2", -1}, {7, "d1", -1}};
    for (const Case& c : cases) {
        sprite->playByDir(c.direction);
        EXPECT_EQ(sprite->getArmature()->getAnimation()->getCurrentMovementID(), c.animation) << c.direction;
        EXPECT_EQ(sprite->getScaleX(), c.scaleX) << c.direction;
        EXPECT_EQ(sprite->getDirection(), c.direction);
    }
    // Out of range, so it is ignored and the last direction of the loop stays.
    sprite->playByDir(9);
    EXPECT_EQ(sprite->getDirection(), 7);
    sprite->release();
}

TEST_F(BodyTest, TheSameDirectionRestartsOnlyAfterAnActionChange) {
    KvRenderSprite* sprite = body(12);
    act(sprite, 0);
    sprite->playByDir(2);
    // At the skeleton's 16 frames per second, 0.05 s is 0.8 of a frame: past the start but short
    // of the 2 frames at which the loop would wrap.
    sprite->getArmature()->getAnimation()->update(0.05f);
    const double advanced = sprite->getArmature()->getAnimation()->getCurrentFrame();
    ASSERT_GT(advanced, 0.0);
    sprite->playByDir(2);
    EXPECT_EQ(sprite->getArmature()->getAnimation()->getCurrentFrame(), advanced);
    // Setting the action again counts as a change even when it is the same one, so the next
    // playByDir(2) starts from frame 0 instead of being skipped.
    act(sprite, 0);
    sprite->playByDir(2);
    EXPECT_EQ(sprite->getArmature()->getAnimation()->getCurrentFrame(), 0.0);
    sprite->release();
}

TEST_F(BodyTest, PartFourStandsAtItsOffsetWithTheSheetOfActionZeroInActionFive) {
    KvRenderSprite* sprite = body(12);
    act(sprite, 0);
    sprite->changeModelPart(4, 13, engine::Point(5, 6), true, true, 0);
    KvRenderSprite* part = sprite->getPartRenderNode(4);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->getTag(), 4);
    act(sprite, 5);
    EXPECT_EQ(part->getActionId(), 0);
    // The offset given to changeModelPart applies in action 5; in action 3 below the part goes
    // back to x 0.
    EXPECT_EQ(part->getPosition().x, 5);
    EXPECT_EQ(part->getPosition().y, 6);
    EXPECT_TRUE(wears(part, "13_0_00000.png"));
    EXPECT_EQ(sheetUsers("1300"), 2);  // its armatures for actions 0 and 5 each hold it
    act(sprite, 3);
    EXPECT_EQ(part->getPosition().x, 0);
    // This overload takes no offset. The fourth argument hides the part, and the node fetched
    // earlier is still the one in use.
    sprite->changeModelPart(4, 13, true, false, 0);
    EXPECT_FALSE(part->isVisible());
    sprite->release();
}

}  // namespace
