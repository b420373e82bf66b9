// The model registry: its tables, the sheet keys and the use counts that decide when skeleton data
// is released or kept resident, against the real armature data manager.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/armature/Armature.h"
#include "engine/base/AutoreleasePool.h"
#include "framework/orvane/render/KvModelResConfig.h"
#include "tests/characters/CharacterFixture.h"

namespace {

class ModelConfigTest : public kvtest::CharacterTest {
protected:
    KvModelResConfig* config() { return KvModelResConfig::sharedKvModelResConfig(); }
    // Tells whether the armature data is still loaded by trying to build from it. The drain
    // destroys the trial armature at once, so it can't keep data in use; the pointer is afterwards
    // only compared with null. Anything else a test wants to keep must be retained before this
    // call.
    static bool loadable(const std::string& name) {
        engine::Armature* armature = engine::Armature::create(name);
        engine::PoolManager::sharedPoolManager()->drain();
        return armature != nullptr;
    }
    // Registers and drops a path `times` times.
    void use(const std::string& path, int times) {
        // All uses are added before the first is dropped, so the references climb to `times` and
        // return to where they began, while the use count grows by `times` for good.
        for (int i = 0; i < times; ++i) config()->addKvRecord(path);
        for (int i = 0; i < times; ++i) config()->removeKvRecord(path);
    }
};

// Setting an entry twice does not overwrite it: type 'b' and the second path are ignored. Only
// removal clears an action, which then answers -1, the same as one never set.
TEST_F(ModelConfigTest, TablesKeepTheFirstEntryAndAnswerEmptyForTheUnknown) {
    config()->setModelId(12);
    EXPECT_TRUE(config()->checkModelId(12));
    EXPECT_FALSE(config()->checkModelId(13));

    EXPECT_EQ(config()->getActionConfig(7), -1);
    config()->setActionConfig(7, 'a');
    config()->setActionConfig(7, 'b');
    EXPECT_EQ(config()->getActionConfig(7), 'a');
    config()->removeActionConfig(7);
    EXPECT_EQ(config()->getActionConfig(7), -1);

    config()->setModelType('a', "chk/", "walk");
    config()->setModelType('a', "other/", "run");
    EXPECT_EQ(config()->getModelType('a').name, "walk");
    EXPECT_EQ(config()->getModelType('a').path, "chk/");
    EXPECT_TRUE(config()->getModelType('b').name.empty());
    EXPECT_TRUE(config()->getModelType('b').path.empty());
}

TEST_F(ModelConfigTest, OffsetsByActionAndIndex) {
    config()->setModelOffset(3, 5, -6);
    config()->setModelOffset(3, 7, 8);
    config()->setModelOffset(300, 9, 9);  // not action 44's
    struct Case {
        int action, index;
        float x, y;
    } cases[] = {{3, 0, 5, -6}, {3, 1, 7, 8}, {3, 2, 0, 0}, {3, -1, 0, 0}, {4, 0, 0, 0}, {44, 0, 0, 0}, {300, 0, 9, 9}};
    // Offsets are numbered in the order they were added. An index past the end, a negative one or
    // an unknown action gives (0, 0), so callers need no check. Action 300 has 44 as its low 8
    // bits, and {44, 0} shows that the two stay apart.
    for (const Case& c : cases) {
        const engine::Point p = config()->getModelOffset(c.action, c.index);
        EXPECT_EQ(p.x, c.x) << c.action << "/" << c.index;
        EXPECT_EQ(p.y, c.y) << c.action << "/" << c.index;
    }
}

TEST_F(ModelConfigTest, SheetKeysAreDecimalForActionsBelow100AndNeverCollide) {
    EXPECT_EQ(KvModelResConfig::sheetKey(12, 3), "1203");
    EXPECT_EQ(KvModelResConfig::sheetKey(12, 0), "1200");
    EXPECT_EQ(KvModelResConfig::sheetKey(12, 99), "1299");
    std::set<std::string> keys;
    // Plain model x 100 + action would clash outside 0 to 99: 12 with 100 would give 1300, the key
    // of 13 with 0, and 12 with -1 would give 1199, the key of 11 with 99. Neighbouring models and
    // edge actions are therefore mixed in one set, where a failed insert means a clash.
    for (int model : {11, 12, 13}) {
        for (int action : {-32768, -1, 0, 1, 99, 100, 101, 199, 32767}) {
            EXPECT_TRUE(keys.insert(KvModelResConfig::sheetKey(model, action)).second) << model << "/" << action;
        }
    }
    // 21474836 x 100 + 47 is exactly the largest 32-bit int, so the next model's key shows that
    // the sum is formed in a wider type.
    EXPECT_EQ(KvModelResConfig::sheetKey(21474836, 47), "2147483647");
    EXPECT_EQ(KvModelResConfig::sheetKey(21474837, 0), "2147483700");  // past int: no overflow
}

TEST_F(ModelConfigTest, AFileNoLongerUsedIsReleasedAtTheNextReset) {
    const std::string path = writeSkeleton("chk/walk.ExportJson");
    config()->setModelType('a', env.writablePath() + "chk/", "walk");
    // setModelType has already loaded the skeleton; without this check the failed load after the
    // reset would prove nothing.
    ASSERT_TRUE(loadable("walk"));

    config()->addKvRecord(path);
    config()->addKvRecord(path);
    config()->removeKvRecord(path);
    // One of the two references is left, so the file isn't queued yet; dropping the last one
    // queues it.
    EXPECT_TRUE(config()->getReleaseQueue().empty());
    config()->removeKvRecord(path);
    config()->removeKvRecord(path);  // nothing left to drop
    ASSERT_NE(config()->getKvRecord(path), nullptr);
    // Uses count additions and never go down with a removal, and the surplus removal leaves
    // references at 0 and the queue at one entry.
    EXPECT_EQ(config()->getKvRecord(path)->uses, 2u);
    EXPECT_EQ(config()->getKvRecord(path)->references, 0);
    ASSERT_EQ(config()->getReleaseQueue().size(), 1u);

    // A body made before the reset keeps its data; new ones cannot be made after it.
    engine::Armature* live = engine::Armature::create("walk");
    ASSERT_NE(live, nullptr);
    // Retained because loadable() drains the pool, which would otherwise destroy this armature
    // before it is looked at.
    live->retain();
    config()->resetKvRecord();
    EXPECT_TRUE(config()->getReleaseQueue().empty());
    EXPECT_FALSE(loadable("walk"));
    EXPECT_NE(live->getBone("body"), nullptr);
    live->release();
    EXPECT_NE(config()->getKvRecord(path), nullptr);  // records stay
}

// Being queued is not final: the reset looks at the references again and leaves alone a file that
// has been taken up since.
TEST_F(ModelConfigTest, AFileUsedInUseAgainBeforeTheResetStaysLoaded) {
    const std::string path = writeSkeleton("chk/walk.ExportJson");
    config()->setModelType('a', env.writablePath() + "chk/", "walk");
    use(path, 1);
    config()->addKvRecord(path);  // came back within the map
    config()->resetKvRecord();
    EXPECT_TRUE(loadable("walk"));
}

TEST_F(ModelConfigTest, AnOftenUsedFileBecomesResidentAndIsNeverQueued) {
    const std::string path = writeSkeleton("chk/walk.ExportJson");
    config()->setModelType('a', env.writablePath() + "chk/", "walk");
    // Exactly 50 uses is still below the limit, so the file is queued like any other and released
    // by the reset.
    use(path, 50);
    EXPECT_FALSE(config()->getKvRecord(path)->resident);
    EXPECT_FALSE(config()->getReleaseQueue().empty());
    config()->resetKvRecord();
    // Type 'a' keeps its first entry, so a new type letter is needed to load the skeleton again.
    // The record outlived the reset with its 50 uses, which is why a single further one is enough
    // to make the file resident.
    config()->setModelType('b', env.writablePath() + "chk/", "walk");  // registered again
    use(path, 1);  // 51 uses
    EXPECT_TRUE(config()->getKvRecord(path)->resident);
    EXPECT_TRUE(config()->getReleaseQueue().empty());
    use(path, 3);
    EXPECT_TRUE(config()->getReleaseQueue().empty());
    config()->resetKvRecord();
    EXPECT_TRUE(loadable("walk"));
}

// All twelve files pass the 50 uses that make a file resident, but only eleven may stay. The
// first, s10, has 51 uses against 61 to 71 for the others, so it loses its place and becomes an
// ordinary unused file, which the reset releases.
TEST_F(ModelConfigTest, TheLeastUsedResidentGivesWayAndIsReleasedAtTheReset) {
    std::string paths[12];
    for (int i = 0; i < 12; ++i) {
        const std::string name = "s" + std::to_string(10 + i);
        paths[i] = writeSkeleton("chk/" + name + ".ExportJson");
        config()->setModelType(static_cast<int8_t>('a' + i), env.writablePath() + "chk/", name);
        // s10 is used least; the others more the later they come.
        use(paths[i], i == 0 ? 51 : 60 + i);
    }
    EXPECT_FALSE(config()->getKvRecord(paths[0])->resident);
    EXPECT_EQ(config()->getResidentCount(), KvModelResConfig::kMaxResident + 1);
    for (int i = 1; i < 12; ++i) EXPECT_TRUE(config()->getKvRecord(paths[i])->resident) << i;
    config()->resetKvRecord();
    EXPECT_FALSE(loadable("s10"));
    // s11 is the least used of those that stayed and s21 the last to arrive, so the two ends of
    // the resident group are checked.
    EXPECT_TRUE(loadable("s11"));
    EXPECT_TRUE(loadable("s21"));
}

// The count stops at 32767, the largest 16-bit signed value, instead of wrapping to a negative
// one. No skeleton is written for this path, as records count uses without needing the file.
TEST_F(ModelConfigTest, ReferenceCountsStopAtTheirMaximumWithOneLogLine) {
    const std::string path = "chk/many.ExportJson";
    for (int i = 0; i < 32767; ++i) config()->addKvRecord(path);
    log.clear();
    config()->addKvRecord(path);
    EXPECT_EQ(config()->getKvRecord(path)->references, 32767);
    // The refused addition isn't counted as a use either, so both numbers stay equal.
    EXPECT_EQ(config()->getKvRecord(path)->uses, 32767u);
    EXPECT_EQ(log.texts().size(), 1u);
    EXPECT_TRUE(log.contains("'chk/many.ExportJson' has too many users"));
}

}  // namespace
