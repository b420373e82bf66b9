/*
 * Checks that UserDefault holds settings in memory, writes them to UserDefault.xml in the writable
 * directory on flush() and loads them again in a new instance. The round trip is set, flush,
 * reopen, get; reopen() destroys the singleton, so a pointer taken earlier must be replaced by the
 * one it returns. Other tests put a good or damaged file in place first, or make the write fail,
 * and check what is kept.
 */
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistReader.h"
#include "engine/platform/UserDefault.h"
#include "tests/support/EngineEnv.h"

namespace {

using engine::UserDefault;

class UserDefaultTest : public kvtest::EngineTest {
 protected:
  // A fresh instance reads the file again, as the next run of the game would.
  UserDefault* reopen() {
    UserDefault::destroyInstance();
    return UserDefault::getInstance();
  }
  std::string settingsFile() const { return env.writablePath() + "UserDefault.xml"; }
};

TEST_F(UserDefaultTest, ValuesSurviveFlushAndReload) {
  // Markup, both kinds of quotes, an entity, a newline, a tab and a trailing space: a missed
  // escape or a trimmed value would show after the reload.
  const std::string tricky = "<a href=\"x\">&amp; 'quoted'</a>\n\t tail ";
  UserDefault* settings = UserDefault::getInstance();
  settings->setStringForKey("PlatForm", "ANDROID");
  settings->setStringForKey("tricky", tricky);
  settings->setStringForKey("key <&>", "v");
  settings->setStringForKey("empty", "");
  settings->setIntegerForKey("int", -123456);
  settings->setIntegerForKey("intMax", std::numeric_limits<int>::max());
  settings->setBoolForKey("yes", true);
  settings->setBoolForKey("no", false);
  settings->setFloatForKey("float", 0.1f);
  settings->setDoubleForKey("double", 0.1);
  // 5e-324 is the smallest positive double. The checks after the reload compare exactly, so the
  // file needs enough digits to restore each number: 9 are enough for a float and 17 for a double.
  settings->setDoubleForKey("tiny", 5e-324);
  ASSERT_TRUE(settings->flush());

  settings = reopen();
  EXPECT_EQ(settings->getStringForKey("PlatForm"), "ANDROID");
  EXPECT_EQ(settings->getStringForKey("tricky"), tricky);
  EXPECT_EQ(settings->getStringForKey("key <&>"), "v");
  // The default differs from what was stored, which shows that an empty string counts as present.
  // The check of "no" with default true does the same for false.
  EXPECT_EQ(settings->getStringForKey("empty", "default"), "");
  EXPECT_EQ(settings->getIntegerForKey("int"), -123456);
  EXPECT_EQ(settings->getIntegerForKey("intMax"), std::numeric_limits<int>::max());
  EXPECT_TRUE(settings->getBoolForKey("yes"));
  EXPECT_FALSE(settings->getBoolForKey("no", true));
  EXPECT_EQ(settings->getFloatForKey("float"), 0.1f);
  EXPECT_EQ(settings->getDoubleForKey("double"), 0.1);
  EXPECT_EQ(settings->getDoubleForKey("tiny"), 5e-324);
}

TEST_F(UserDefaultTest, FileIsAPropertyList) {
  UserDefault::getInstance()->setStringForKey("PlatForm", "ANDROID");
  UserDefault::getInstance()->setIntegerForKey("level", 7);
  ASSERT_TRUE(UserDefault::getInstance()->flush());
  // Reads the file without UserDefault, so the kinds on disk are checked as well: 7 must be an
  // integer element, not a string.
  engine::PlistValue stored = engine::PlistReader::parseFile(settingsFile());
  EXPECT_EQ(stored["PlatForm"], engine::PlistValue::makeString("ANDROID"));
  EXPECT_EQ(stored["level"], engine::PlistValue::makeInteger(7));
  EXPECT_EQ(UserDefault::getXMLFilePath(), settingsFile());
}

TEST_F(UserDefaultTest, MissingOrUnconvertibleValuesGiveTheDefault) {
  UserDefault* settings = UserDefault::getInstance();
  settings->setStringForKey("word", "hello");
  // 1e12 does not fit an int, whose largest value is 2147483647, so the integer getter gives its
  // default; the string getter still returns all the digits.
  settings->setDoubleForKey("huge", 1e12);
  EXPECT_EQ(settings->getStringForKey("absent", "fallback"), "fallback");
  EXPECT_EQ(settings->getIntegerForKey("absent", 5), 5);
  EXPECT_EQ(settings->getIntegerForKey("word", 5), 5);
  EXPECT_EQ(settings->getIntegerForKey("huge", 5), 5) << "out of int range";
  EXPECT_EQ(settings->getDoubleForKey("word", 1.5), 1.5);
  EXPECT_TRUE(settings->getBoolForKey("word", true));
  EXPECT_EQ(settings->getStringForKey("huge"), "1000000000000");
}

TEST_F(UserDefaultTest, NothingIsWrittenBeforeFlush) {
  UserDefault::getInstance()->setStringForKey("a", "b");
  struct stat st;
  // stat() fails as long as the file does not exist, so setting a value alone must not create it.
  EXPECT_NE(stat(settingsFile().c_str(), &st), 0);
  // Destroying the instance does not save it either: the unflushed value is lost.
  EXPECT_EQ(reopen()->getStringForKey("a", "gone"), "gone");
}

TEST_F(UserDefaultTest, LoadsFileWrittenBeforeFirstUse) {
  // Has to be in place before the instance is first used, since the settings are loaded from it
  // then.
  env.writeWritable("UserDefault.xml",
                    "<plist><dict><key>PlatForm</key><string>IOS</string><key>n</key><integer>3</integer></dict></plist>");
  EXPECT_EQ(UserDefault::getInstance()->getStringForKey("PlatForm"), "IOS");
  EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("n"), 3);
}

TEST_F(UserDefaultTest, DamagedFileStartsEmptyAndIsReplacedOnFlush) {
  // The first text is cut short; the second is well formed, but its root is a string and so holds
  // no keys. Both count as damage and log one line.
  for (const char* damaged : {"<plist><dict><key>a</key>", "<plist><string>not a dict</string></plist>"}) {
    env.writeWritable("UserDefault.xml", damaged);
    log.clear();
    // The instance from the previous round is still alive when the file is overwritten. Destroying
    // it must not write its values, or the damaged text would be replaced before it is read.
    UserDefault* settings = reopen();
    EXPECT_EQ(settings->getStringForKey("a", "none"), "none") << damaged;
    EXPECT_EQ(log.lines().size(), 1u) << damaged;
    settings->setStringForKey("b", "c");
    ASSERT_TRUE(settings->flush());
    EXPECT_EQ(reopen()->getStringForKey("b"), "c") << damaged;
  }
}

TEST_F(UserDefaultTest, FailedFlushKeepsThePreviousFile) {
  UserDefault::getInstance()->setStringForKey("a", "old");
  ASSERT_TRUE(UserDefault::getInstance()->flush());
  // Kept as raw text, so the later comparison covers the whole file and not just the value of "a".
  std::string before = env.dir().read("writable/UserDefault.xml");

  UserDefault::getInstance()->setStringForKey("a", "new");
  // The instance already exists, so this works only because flush() takes the writable path at the
  // time of the call. The folder is missing and the write has to fail.
  engine::FileUtils::getInstance()->setWritablePath(env.dir().file("no-such-dir"));
  log.clear();
  EXPECT_FALSE(UserDefault::getInstance()->flush());
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(env.dir().read("writable/UserDefault.xml"), before);
}

}  // namespace
