/*
 * Builds a separate file environment per object by pointing the file utilities at two folders
 * inside one temporary directory. The singletons are process-wide, so two of these objects alive
 * together would overwrite each other's paths.
 */
#include "tests/support/EngineEnv.h"

#include "engine/audio/AudioEngine.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace kvtest {
namespace {

void resetSingletons() {
  engine::UserDefault::destroyInstance();
  engine::AudioEngine::end();
  engine::FileUtils::destroyInstance();
}

}  // namespace

EngineEnv::EngineEnv() {
  // Drops instances left by earlier code before the new paths are set.
  resetSingletons();
  engine::createDirectories(dir_.file("writable"));
  engine::createDirectories(dir_.file("assets"));
  engine::FileUtils* files = engine::FileUtils::getInstance();
  files->setWritablePath(writablePath());
  files->setBundlePath(bundlePath());
}

// The body runs before dir_ is destroyed, so the singletons go while their folders still exist.
EngineEnv::~EngineEnv() { resetSingletons(); }

std::string EngineEnv::writablePath() const { return dir_.file("writable/"); }

std::string EngineEnv::bundlePath() const { return dir_.file("assets/"); }

std::string EngineEnv::writeWritable(const std::string& relative, const std::string& contents) const {
  return dir_.write("writable/" + relative, contents);
}

std::string EngineEnv::writeBundle(const std::string& relative, const std::string& contents) const {
  return dir_.write("assets/" + relative, contents);
}

}  // namespace kvtest
