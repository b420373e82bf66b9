// Reading skeleton files: what a good file gives, every refusal with its one log line, and who
// holds the data when the manager lets go.
#include <gtest/gtest.h>

#include <functional>

#include "tests/armature/ArmatureFixture.h"

namespace {

using kvtest::Json;

// The refusal cases each edit a fresh copy of this skeleton, so its details set their limits. Body
// stands before arm because a parent must be an earlier bone. Body has two displays, which makes
// index 2 the first one past the end, and "up" has two frames, which makes 1 the last valid "at".
Json goodSkeleton() {
  return Json::parse(R"({"skeleton": 1, "frameRate": 16,
    "bones": [{"name": "body", "x": 0, "y": 24, "displays": [{"frame": "", "x": 0}, {"frame": ""}]},
              {"name": "arm", "parent": "body", "rotation": 90, "scaleX": 2, "z": 3}],
    "animations": [{"name": "up", "frames": 2, "loop": true,
                    "tracks": {"body": [{"at": 0, "display": 0}, {"at": 1, "display": 1, "y": 2}]}},
                   {"name": "hit", "frames": 5}]})");
}

class ArmatureDataTest : public kvtest::ArmatureTest {};

TEST_F(ArmatureDataTest, AGoodFileGivesItsBonesAnimationsAndDefaults) {
  addSkeleton("chk/walk.ExportJson", goodSkeleton());
  const auto data = manager()->getArmatureData("walk");
  ASSERT_TRUE(data) << ::testing::PrintToString(logLines());
  EXPECT_EQ(data->name, "walk");
  EXPECT_EQ(data->frameRate, 16.f);
  ASSERT_EQ(data->bones.size(), 2u);
  EXPECT_EQ(data->bones[0].y, 24.f);
  EXPECT_EQ(data->bones[0].displays.size(), 2u);
  // The parent's name in the file becomes an index into bones, with -1 for a root bone.
  EXPECT_EQ(data->bones[0].parent, -1);
  EXPECT_EQ(data->bones[1].parent, 0);
  EXPECT_EQ(data->bones[1].rotation, 90.f);
  EXPECT_EQ(data->bones[1].scaleX, 2.f);
  EXPECT_EQ(data->bones[1].scaleY, 1.f);
  EXPECT_EQ(data->bones[1].z, 3);
  ASSERT_EQ(data->animations.size(), 2u);
  EXPECT_TRUE(data->animations[0].loop);
  EXPECT_FALSE(data->animations[1].loop);
  ASSERT_EQ(data->animations[0].tracks.size(), 1u);
  const auto& keys = data->animations[0].tracks[0].keyframes;
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys[1].hasDisplay);
  EXPECT_EQ(keys[1].display, 1);
  EXPECT_EQ(keys[1].y, 2.f);
  // Members a keyframe leaves out take neutral values: scale 1 and full opacity, 255.
  EXPECT_EQ(keys[1].scaleX, 1.f);
  EXPECT_EQ(keys[1].opacity, 255.f);

  Json noRate = goodSkeleton();
  noRate.erase("frameRate");
  addSkeleton("run.ExportJson", noRate);
  // A skeleton without a frame rate runs at 24.
  EXPECT_EQ(manager()->getArmatureData("run")->frameRate, 24.f);
  EXPECT_TRUE(logLines().empty()) << ::testing::PrintToString(logLines());
}

// Each case makes one change to a valid skeleton and expects the refusal to name the exact place.
// Where an edit would cause a second fault, it also removes or adjusts the part concerned, so that
// the reason under test is the one reported.
TEST_F(ArmatureDataTest, RefusedFilesLogOneLineWithTheReason) {
  using Edit = std::function<void(Json&)>;
  // Gives each bone its own name, so a long list can't be refused for a repeated name instead of
  // its length.
  auto bone = [](int i) { return Json{{"name", "b" + std::to_string(i)}}; };
  struct Case {
    const char* label;
    Edit edit;
    const char* reason;
  };
  const Case cases[] = {
      {"no version", [](Json& s) { s.erase("skeleton"); }, "skeleton: no skeleton"},
      {"version 2", [](Json& s) { s["skeleton"] = 2; }, "skeleton.skeleton: version 2 unknown"},
      {"version as text", [](Json& s) { s["skeleton"] = "1"; }, "skeleton.skeleton: not an integer"},
      {"frame rate 0", [](Json& s) { s["frameRate"] = 0; }, "skeleton.frameRate: not above 0"},
      {"frame rate as text", [](Json& s) { s["frameRate"] = "16"; }, "skeleton.frameRate: not a number"},
      {"no bones", [](Json& s) { s.erase("bones"); }, "skeleton: no bones"},
      {"bones as object", [](Json& s) { s["bones"] = Json::object(); }, "skeleton.bones: not an array"},
      {"257 bones",
       [&](Json& s) {
         // 257 is one past the limit. The animations go too, because their track names body, which
         // is no longer among the bones.
         s["bones"] = Json::array();
         for (int i = 0; i < 257; ++i) s["bones"].push_back(bone(i));
         s.erase("animations");
       },
       "skeleton.bones: more than 256 entries"},
      {"bone as number", [](Json& s) { s["bones"][1] = 7; }, "bones[1]: not an object"},
      {"bone without name", [](Json& s) { s["bones"][1].erase("name"); }, "bones[1]: no name"},
      {"empty bone name", [](Json& s) { s["bones"][1]["name"] = ""; }, "bones[1].name: empty"},
      {"repeated bone", [](Json& s) { s["bones"][1]["name"] = "body"; }, "bones[1].name: \"body\" repeated"},
      {"parent later",
       [](Json& s) {
         // Arm loses its own parent, otherwise the two bones would name each other and there would
         // be two faults.
         s["bones"][0]["parent"] = "arm";
         s["bones"][1].erase("parent");
       },
       "bones[0].parent: \"arm\" is no earlier bone"},
      {"parent itself", [](Json& s) { s["bones"][1]["parent"] = "arm"; }, "bones[1].parent: \"arm\" is no earlier"},
      {"x as text", [](Json& s) { s["bones"][0]["x"] = "0"; }, "bones[0].x: not a number"},
      {"huge y", [](Json& s) { s["bones"][0]["y"] = 1e300; }, "bones[0].y: out of range"},
      {"z fractional", [](Json& s) { s["bones"][1]["z"] = 1.5; }, "bones[1].z: not an integer"},
      {"1025 displays",
       [](Json& s) {
         // The limit counts displays over all bones together. The first 513 are accepted, and the
         // total of 1026 passes 1024 only within the second bone, which is why the reason names
         // bones[1].
         for (int b = 0; b < 2; ++b) {
           s["bones"][b]["displays"] = Json::array();
           for (int i = 0; i < 513; ++i) s["bones"][b]["displays"].push_back({{"frame", ""}});
         }
         s.erase("animations");
       },
       "bones[1].displays: more than 1024 displays in all"},
      {"frame as number", [](Json& s) { s["bones"][0]["displays"][1]["frame"] = 3; },
       "bones[0].displays[1].frame: not a string"},
      {"257 animations",
       [](Json& s) {
         // Distinct names and a valid frame count leave the number of entries as the only fault.
         s["animations"] = Json::array();
         for (int i = 0; i < 257; ++i) s["animations"].push_back({{"name", std::to_string(i)}, {"frames", 1}});
       },
       "skeleton.animations: more than 256 entries"},
      {"0 frames", [](Json& s) { s["animations"][1]["frames"] = 0; }, "animations[1].frames: out of range"},
      {"100001 frames", [](Json& s) { s["animations"][1]["frames"] = 100001; }, "animations[1].frames: out of range"},
      {"no frames", [](Json& s) { s["animations"][1].erase("frames"); }, "animations[1]: no frames"},
      {"loop as text", [](Json& s) { s["animations"][0]["loop"] = "yes"; }, "animations[0].loop: not a boolean"},
      {"repeated animation", [](Json& s) { s["animations"][1]["name"] = "up"; },
       "animations[1].name: \"up\" repeated"},
      {"track of no bone", [](Json& s) { s["animations"][0]["tracks"]["leg"] = Json::array(); },
       "animations[0].tracks.leg: no such bone"},
      {"4097 keyframes",
       [](Json& s) {
         // The keyframes run from 0 to 4096 and must stay below the frame count. With the original
         // 5 frames, the keyframe at 5 would be out of range.
         s["animations"][1]["frames"] = 5000;
         // Indexing creates the missing members as null, and push_back turns a null into an array.
         Json& track = s["animations"][1]["tracks"]["arm"];
         for (int i = 0; i < 4097; ++i) track.push_back({{"at", i}});
       },
       "animations[1].tracks.arm: more than 4096 keyframes"},
      {"at falls", [](Json& s) { s["animations"][0]["tracks"]["body"][1]["at"] = 0; },
       "animations[0].tracks.body[1].at: does not rise"},
      {"at at the frame count", [](Json& s) { s["animations"][0]["tracks"]["body"][1]["at"] = 2; },
       "animations[0].tracks.body[1].at: out of range"},
      {"display past the bone's", [](Json& s) { s["animations"][0]["tracks"]["body"][1]["display"] = 2; },
       "animations[0].tracks.body[1].display: out of range"},
      {"display -2", [](Json& s) { s["animations"][0]["tracks"]["body"][1]["display"] = -2; },
       "animations[0].tracks.body[1].display: out of range"},
      {"opacity 256", [](Json& s) { s["animations"][0]["tracks"]["body"][0]["opacity"] = 256; },
       "animations[0].tracks.body[0].opacity: out of range"},
      {"sheet climbs out", [](Json& s) { s["sheets"] = {"../ui/a.plist"}; },
       "sheets[0]: \"../ui/a.plist\" is no file name beside the skeleton"},
      {"absolute sheet", [](Json& s) { s["sheets"] = {"/etc/a.plist"}; },
       "sheets[0]: \"/etc/a.plist\" is no file name"},
  };
  // One manager serves all the cases, and an armature name already taken by another file can't be
  // added again, so each case gets a name of its own: s0, s1 and so on.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Json skeleton = goodSkeleton();
    c.edit(skeleton);
    const std::string name = "s" + std::to_string(n++);
    const std::string path = addSkeleton(name + ".ExportJson", skeleton);
    // Adding succeeds even for a bad skeleton; its refusal is logged at the first getArmatureData.
    // Clearing in between leaves that request's output as the only thing counted.
    log.clear();
    EXPECT_FALSE(manager()->getArmatureData(name));
    ASSERT_EQ(logLines().size(), 1u) << ::testing::PrintToString(logLines());
    // Only the start of the line is compared, so a reason may be cut short, as in "is no earlier".
    EXPECT_EQ(logLines()[0].rfind("ArmatureDataManager: refused " + path + ": " + c.reason, 0), 0u)
        << logLines()[0];
  }
}

TEST_F(ArmatureDataTest, BytesThatAreNoSkeletonAreRefusedBeforeTheirMembersAreRead) {
  const std::string good = goodSkeleton().dump();
  struct Case {
    const char* label;
    std::string bytes;
    const char* reason;
  };
  // Each input isolates one check. The padded file is still valid JSON, since trailing spaces are
  // allowed, so its size alone refuses it. In the nested one the object is level 1 and the 32
  // arrays bring it to 33. The byte 0xff can't occur in UTF-8.
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() - 1), "not JSON"},
      {"empty", "", "not JSON"},
      {"an array", "[1]", "not an object"},
      {"over 4 MiB", good + std::string(4u * 1024u * 1024u, ' '), "larger than 4194304 bytes"},
      {"nested 33 deep", "{\"x\": " + std::string(32, '[') + std::string(32, ']') + "}", "nested deeper than 32"},
      {"bad UTF-8", "{\"skeleton\": 1, \"bones\": [{\"name\": \"\xff\"}]}", "not JSON"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "raw" + std::to_string(n++);
    const std::string path = addSkeletonText(name + ".ExportJson", c.bytes);
    log.clear();
    EXPECT_FALSE(manager()->getArmatureData(name));
    ASSERT_EQ(logLines().size(), 1u) << ::testing::PrintToString(logLines());
    // The whole line is compared here, so nothing may follow the reason.
    EXPECT_EQ(logLines()[0], "ArmatureDataManager: refused " + path + ": " + c.reason);
  }
}

TEST_F(ArmatureDataTest, ARefusedFileStaysRefusedUntilAddedAgain) {
  const std::string path = addSkeletonText("walk.ExportJson", "{");
  EXPECT_FALSE(engine::Armature::create("walk"));
  log.clear();
  // The refusal is remembered: the first request logs why the file is bad, and later ones say only
  // that it was refused.
  EXPECT_FALSE(engine::Armature::create("walk"));
  EXPECT_TRUE(log.has("ArmatureDataManager: armature walk: " + path + " was refused"));
  // Removing the file drops the remembered refusal. Adding the same path without this would count
  // as already added.
  manager()->removeFile(path);
  addSkeleton("walk.ExportJson", goodSkeleton());
  EXPECT_TRUE(engine::Armature::create("walk"));
}

TEST_F(ArmatureDataTest, NamesComeFromTheFileAndAddingTwiceIsOnce) {
  EXPECT_EQ(engine::ArmatureDataManager::armatureNameOf("chk/walk.ExportJson"), "walk");
  // The dot in the folder name must not be taken for the start of the extension.
  EXPECT_EQ(engine::ArmatureDataManager::armatureNameOf("a.b/12_3.ExportJson"), "12_3");
  EXPECT_EQ(engine::ArmatureDataManager::armatureNameOf("plain"), "plain");
  const std::string path = addSkeleton("chk/walk.ExportJson", goodSkeleton());
  // Adding again is tried both before the data is first requested and after, and reports success
  // each time.
  EXPECT_TRUE(manager()->addFile(path));
  const auto first = manager()->getArmatureData("walk");
  EXPECT_TRUE(manager()->addFile(path));
  // Equal pointers show that the second add kept the loaded data instead of reading the file anew.
  EXPECT_EQ(manager()->getArmatureData("walk"), first);

  const std::string other = env.writeWritable("other/walk.ExportJson", goodSkeleton().dump());
  log.clear();
  // A different file for a name in use is turned away, and the earlier path keeps the name.
  EXPECT_FALSE(manager()->addFile(other));
  EXPECT_TRUE(log.has("ArmatureDataManager: " + other + ": armature walk already comes from " + path));
  log.clear();
  EXPECT_FALSE(engine::Armature::create("run"));
  EXPECT_TRUE(log.has("ArmatureDataManager: no skeleton file holds armature run"));
  EXPECT_EQ(logLines().size(), 1u);
}

TEST_F(ArmatureDataTest, ArmaturesKeepTheirDataAfterTheFileIsRemoved) {
  const std::string path = addSkeleton("walk.ExportJson", goodSkeleton());
  engine::Armature* armature = engine::Armature::create("walk");
  ASSERT_TRUE(armature);
  // A weak pointer watches the data without keeping it alive, so expired() tells whether anyone
  // still holds it.
  std::weak_ptr<const engine::ArmatureData> weak = armature->getArmatureData();
  manager()->removeFile(path);
  EXPECT_FALSE(manager()->isFileAdded(path));
  ASSERT_FALSE(weak.expired());
  // Playing and looking up a parent both need the skeleton, now held by the armature and no longer
  // by the manager.
  EXPECT_TRUE(armature->getAnimation()->play("up"));
  EXPECT_EQ(armature->getBone("arm")->getParentBone(), armature->getBone("body"));
  EXPECT_FALSE(engine::Armature::create("walk"));

  // The armature from create belongs to the autorelease pool. Retaining it first lets it outlive
  // the drain, so the release below is the last one and frees the armature together with its data.
  armature->retain();
  engine::PoolManager::sharedPoolManager()->drain();
  armature->release();
  EXPECT_TRUE(weak.expired());
}

}  // namespace
