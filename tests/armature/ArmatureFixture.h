// Skeleton files written into a temporary folder and added to the data manager, and a running stage
// whose updates come from the Director's real scheduler. The manager, Director and pools are reset
// after each test.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "tests/support/EngineEnv.h"

namespace kvtest {

using Json = nlohmann::json;

class ArmatureTest : public EngineTest {
 protected:
  void TearDown() override {
    if (stage_) {
      stage_->onExit();
      stage_->release();
    }
    engine::ArmatureDataManager::destroyInstance();
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }

  // The log without the file utilities' trace of each read.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log.texts())
      if (line.rfind("getFileData==", 0) != 0) lines.push_back(line);
    return lines;
  }

  engine::ArmatureDataManager* manager() const { return engine::ArmatureDataManager::getInstance(); }

  // Writes relative (below the writable folder) and adds it; returns its path.
  std::string addSkeletonText(const std::string& relative, const std::string& text) {
    const std::string path = env.writeWritable(relative, text);
    EXPECT_TRUE(manager()->addFile(path));
    return path;
  }
  std::string addSkeleton(const std::string& relative, const Json& skeleton) {
    return addSkeletonText(relative, skeleton.dump());
  }

  // A node that is running, so armatures added to it get their updates.
  engine::Node* stage() {
    if (!stage_) {
      stage_ = engine::Node::create();
      stage_->retain();
      stage_->onEnter();
    }
    return stage_;
  }
  void tick(float dt) { engine::Director::getInstance()->getScheduler()->update(dt); }

 private:
  engine::Node* stage_ = nullptr;
};

}  // namespace kvtest
