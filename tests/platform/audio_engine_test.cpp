/*
 * Replays short lists of music operations on the AudioEngine singleton and compares its playing
 * and paused flags, then checks which path, loop flag and volumes it reports. The engine is one
 * shared instance, so what one step sets is still there for the next until end() clears it. Tests
 * that need a clean state call end() and fetch the instance again.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioEngine.h"
#include "tests/support/EngineEnv.h"

namespace {

using engine::AudioEngine;

enum Op { Play, Stop, Pause, Resume };

class AudioEngineTest : public kvtest::EngineTest {};

TEST_F(AudioEngineTest, BackgroundMusicStates) {
  struct Case {
    std::vector<Op> ops;
    bool playing, paused;
  } cases[] = {
      {{}, false, false},
      {{Play}, true, false},
      {{Play, Pause}, false, true},
      {{Play, Pause, Resume}, true, false},
      {{Play, Stop}, false, false},
      {{Play, Stop, Resume}, false, false},  // resume does not restart stopped music
      {{Pause}, false, false},
      {{Play, Pause, Stop, Resume}, false, false},
      {{Play, Pause, Play}, true, false},
  };
  for (const Case& c : cases) {
    // Without this, music left playing by one case would carry into the next, and a lone Pause
    // could then report paused.
    AudioEngine::end();
    AudioEngine* audio = AudioEngine::getInstance();
    for (Op op : c.ops) {
      switch (op) {
        case Play: audio->playBackgroundMusic("music/bg.mp3", true); break;
        case Stop: audio->stopBackgroundMusic(); break;
        case Pause: audio->pauseBackgroundMusic(); break;
        case Resume: audio->resumeBackgroundMusic(); break;
      }
    }
    EXPECT_EQ(audio->isBackgroundMusicPlaying(), c.playing) << c.ops.size();
    EXPECT_EQ(audio->isBackgroundMusicPaused(), c.paused) << c.ops.size();
  }
}

TEST_F(AudioEngineTest, PlayRecordsPathAndLoopAndEndForgetsThem) {
  AudioEngine* audio = AudioEngine::getInstance();
  audio->playBackgroundMusic("music/a.mp3", true);
  // The loop argument is left out here, which has to mean no looping; the true from the first call
  // must not stick.
  audio->playBackgroundMusic("music/b.mp3");
  EXPECT_EQ(audio->getBackgroundMusicPath(), "music/b.mp3");
  EXPECT_FALSE(audio->isBackgroundMusicLooping());

  // An empty path is refused with a log line, and the path of the current music stays.
  audio->playBackgroundMusic("");
  EXPECT_EQ(audio->getBackgroundMusicPath(), "music/b.mp3");
  EXPECT_TRUE(log.contains("without a path"));

  AudioEngine::end();
  EXPECT_EQ(AudioEngine::getInstance()->getBackgroundMusicPath(), "");
  EXPECT_FALSE(AudioEngine::getInstance()->isBackgroundMusicPlaying());
}

TEST_F(AudioEngineTest, VolumesStayWithinZeroAndOne) {
  struct Case {
    float set, expected;
  } cases[] = {{0.5f, 0.5f}, {0, 0}, {1, 1}, {-0.2f, 0}, {3, 1}, {std::nanf(""), 0}};
  AudioEngine* audio = AudioEngine::getInstance();
  EXPECT_EQ(audio->getBackgroundMusicVolume(), 1);
  EXPECT_EQ(audio->getEffectsVolume(), 1);
  // The rows share one engine, so their order matters: 3 is cut to 1 just before NaN is set, and a
  // setter that ignored NaN would leave 1 instead of the expected 0.
  for (const Case& c : cases) {
    audio->setBackgroundMusicVolume(c.set);
    audio->setEffectsVolume(c.set);
    EXPECT_EQ(audio->getBackgroundMusicVolume(), c.expected) << c.set;
    EXPECT_EQ(audio->getEffectsVolume(), c.expected) << c.set;
  }
}

}  // namespace
