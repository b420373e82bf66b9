// The audio engine's state: background music (path, loop, playing or paused) and the music and
// effects volumes. There is no sound device on this platform, so nothing is heard; callers and
// tests see the same state changes a device would go through. Engine thread only.
#pragma once

#include <string>

namespace engine {

class AudioEngine {
 public:
  static AudioEngine* getInstance();
  // Shuts the player down: stops the music and drops the singleton.
  static void end();

  void playBackgroundMusic(const std::string& path, bool loop = false);
  void stopBackgroundMusic();
  // Pause and resume only act on music that is playing or paused respectively.
  void pauseBackgroundMusic();
  void resumeBackgroundMusic();
  bool isBackgroundMusicPlaying() const { return state_ == State::Playing; }
  bool isBackgroundMusicPaused() const { return state_ == State::Paused; }
  // Empty when no music was started.
  const std::string& getBackgroundMusicPath() const { return musicPath_; }
  bool isBackgroundMusicLooping() const { return loop_; }

  // Volumes are kept within 0..1.
  float getBackgroundMusicVolume() const { return musicVolume_; }
  void setBackgroundMusicVolume(float volume);
  float getEffectsVolume() const { return effectsVolume_; }
  void setEffectsVolume(float volume);

 private:
  enum class State { Stopped, Playing, Paused };
  AudioEngine() = default;

  State state_ = State::Stopped;
  std::string musicPath_;
  bool loop_ = false;
  float musicVolume_ = 1;
  float effectsVolume_ = 1;
};

}  // namespace engine
