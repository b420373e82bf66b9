/*
 * Keeps the music and volume state that the getters report. Starting music leads to Playing from
 * whatever state came before; stopping keeps the path and loop flag, so they still tell what was
 * started last.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/base/Log.h"

namespace engine {
namespace {

AudioEngine* gInstance = nullptr;

float clampVolume(float volume) {
  if (!(volume > 0)) return 0;  // also NaN
  return volume > 1 ? 1 : volume;
}

}  // namespace

AudioEngine* AudioEngine::getInstance() {
  if (!gInstance) gInstance = new AudioEngine();
  return gInstance;
}

// The next getInstance starts afresh, with full volumes and no path.
void AudioEngine::end() {
  delete gInstance;
  gInstance = nullptr;
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
  // An empty path leaves the current music as it was.
  if (path.empty()) {
    log("AudioEngine: playBackgroundMusic without a path");
    return;
  }
  musicPath_ = path;
  loop_ = loop;
  state_ = State::Playing;
}

void AudioEngine::stopBackgroundMusic() { state_ = State::Stopped; }

void AudioEngine::pauseBackgroundMusic() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void AudioEngine::resumeBackgroundMusic() {
  if (state_ == State::Paused) state_ = State::Playing;
}

void AudioEngine::setBackgroundMusicVolume(float volume) { musicVolume_ = clampVolume(volume); }

void AudioEngine::setEffectsVolume(float volume) { effectsVolume_ = clampVolume(volume); }

}  // namespace engine
