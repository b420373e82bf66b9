// The zpk tool, run as its users run it: exit codes, output formats and its refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "tests/zp/ZpFixtures.h"

using namespace zptest;

namespace {

// Single quotes keep spaces and backslashes away from the shell. The text itself must not contain
// a single quote, which would end the quoting early.
std::string quote(const std::string& s) { return "'" + s + "'"; }

class ZpkToolTest : public ::testing::Test {
 protected:
  struct Run {
    int code;
    std::string out;
    std::string err;
  };
  // Runs the tool through the shell and collects both output streams from files in the temporary
  // directory, which the next run overwrites. args goes in as it is, so callers must quote their
  // paths.
  Run zpk(const std::string& args) {
    const std::string command =
        quote(ZPK_EXE) + " " + args + " >" + quote(dir_.file("zpk.stdout")) + " 2>" + quote(dir_.file("zpk.stderr"));
    const int status = std::system(command.c_str());
    // A tool killed by a signal has no exit status; -1 then matches none of the codes the tests
    // expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir_.read("zpk.stdout"), dir_.read("zpk.stderr")};
  }
  std::string pkg(const char* name = "p.zpk") const { return quote(dir_.file(name)); }
  kvtest::TempDir dir_;
};

// Byte order puts capitals first: U is 0x55 and a is 0x61, so UI/readme.txt leads. The columns are
// name, content size, stored size and flags.
TEST_F(ZpkToolTest, BuildTimeFixtureListsMembersInByteOrder) {
  Run r = zpk("list " + quote(FIXTURE_ZPK));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "UI/readme.txt\t19\t19\t0\n"
            "a.txt\t10\t10\t0\n"
            "config/static.csv\t25\t25\t0\n"
            "loginScript/main.lua\t27\t27\t0\n"
            "scripts/chapters.lua\t13758\t13758\t0\n");
  // This argument is not quoted, so the four backslashes become two in the string and one after
  // the shell, and the tool gets LOGINSCRIPT\MAIN.LUA.
  r = zpk("cat " + quote(FIXTURE_ZPK) + " LOGINSCRIPT\\\\MAIN.LUA");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "print(\"login\")\nreturn true\n");
}

TEST_F(ZpkToolTest, PackWithOptionsThenInfo) {
  dir_.write("src/big.lua", std::string(20000, 'x'));
  dir_.write("src/small.txt", "abc");
  Run r = zpk("pack " + pkg() + " " + quote(dir_.file("src")) +
              " --compress --chunk 4096 --main-version 3 --sub-version 10 --old-sub-version 9");
  ASSERT_EQ(r.code, 0) << r.err;
  // Pack must not leave its temporary file behind.
  EXPECT_FALSE(fileExists(dir_.file("p.zpk.tmp")));
  r = zpk("info " + pkg());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "file count: 2\nchunk size: 4096\nentry size: 48\nmain version: 3\nsub version: 10\n"
            "old sub version: 9\n");
  r = zpk("list " + pkg());
  ASSERT_EQ(r.code, 0);
  // The stored size of big.lua depends on zlib, so the checks cover the text before and after that
  // number. small.txt has flags 0 despite --compress, because three bytes do not shrink.
  EXPECT_EQ(r.out.substr(0, 14), "big.lua\t20000\t");
  EXPECT_NE(r.out.find("\t2\nsmall.txt\t3\t3\t0\n"), std::string::npos) << r.out;
  r = zpk("cat " + pkg() + " big.lua");
  EXPECT_EQ(r.out, std::string(20000, 'x'));
}

// Exit code 2 is kept for command lines the tool cannot accept: missing arguments, unknown
// commands or options, and values out of range, such as a main version of 256, which does not fit
// in one byte. Failures during the work give 1.
TEST_F(ZpkToolTest, UsageErrorsExit2) {
  dir_.write("src/a", "a");
  const std::string src = quote(dir_.file("src"));
  const std::string cases[] = {"",
                               "frobnicate " + pkg(),
                               "pack " + pkg(),
                               "pack " + pkg() + " " + src + " --chunk 4095",
                               "pack " + pkg() + " " + src + " --chunk 12k",
                               "pack " + pkg() + " " + src + " --main-version 256",
                               "pack " + pkg() + " " + src + " --sub-version",
                               "pack " + pkg() + " " + src + " --level 9",
                               "cat " + pkg(),
                               "rm " + pkg(),
                               "add " + pkg() + " a " + src + " --fast"};
  for (const std::string& args : cases) {
    const Run r = zpk(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << args;
  }
  // Several of these are pack commands with one bad option, so arguments must be checked before
  // the package is created.
  EXPECT_FALSE(fileExists(dir_.file("p.zpk")));
}

TEST_F(ZpkToolTest, FailuresNameThePackageAndMember) {
  Run r = zpk("list " + pkg("missing.zpk"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("missing.zpk"), std::string::npos);
  dir_.write("src/a.txt", "a");
  ASSERT_EQ(zpk("pack " + pkg() + " " + quote(dir_.file("src"))).code, 0);
  r = zpk("cat " + pkg() + " nothere.lua");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("p.zpk: nothere.lua"), std::string::npos) << r.err;
  // The two names differ in case alone and would be one member in a package. This needs a file
  // system that tells them apart; otherwise the second write would replace the first file.
  dir_.write("dup/Same.txt", "1");
  dir_.write("dup/same.txt", "2");
  r = zpk("pack " + pkg("dup.zpk") + " " + quote(dir_.file("dup")));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Same.txt and same.txt"), std::string::npos) << r.err;
  EXPECT_FALSE(fileExists(dir_.file("dup.zpk")));
}

TEST_F(ZpkToolTest, AddRmAndDefragEditInPlace) {
  dir_.write("src/a.txt", std::string(5000, 'a'));
  dir_.write("src/b.txt", std::string(5000, 'b'));
  ASSERT_EQ(zpk("pack " + pkg() + " " + quote(dir_.file("src"))).code, 0);
  const std::string extra = dir_.write("extra.lua", "return 1\n");
  ASSERT_EQ(zpk("add " + pkg() + " scripts/extra.lua " + quote(extra) + " --compress").code, 0);
  // One missing name makes the exit code 1, but the names that do exist are removed all the same,
  // as the list below shows.
  Run r = zpk("rm " + pkg() + " a.txt gone.txt");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("gone.txt"), std::string::npos);
  r = zpk("list " + pkg());
  EXPECT_EQ(r.out, "b.txt\t5000\t5000\t0\nscripts/extra.lua\t9\t9\t0\n");
  const size_t before = readFileBytes(dir_.file("p.zpk")).size();
  ASSERT_EQ(zpk("defrag " + pkg()).code, 0);
  // a.txt left 5000 unused bytes. Asking for a drop of 4000 leaves room for changes in the size of
  // the tables.
  EXPECT_LT(readFileBytes(dir_.file("p.zpk")).size(), before - 4000);
  EXPECT_EQ(zpk("cat " + pkg() + " scripts/extra.lua").out, "return 1\n");
  EXPECT_EQ(zpk("verify " + pkg()).code, 0);
}

// The package itself accepts these names, so extract has to do the checking. It refuses parent
// steps with either slash and absolute paths, goes on with the other members and reports the
// refusals with exit code 1.
TEST_F(ZpkToolTest, ExtractRefusesNamesThatLeaveTheDirectory) {
  zp::IPackage* p = zp::create(dir_.file("evil.zpk").c_str(), 4096, 0);
  for (const char* name : {"../escape.txt", "/abs.txt", "a\\..\\..\\up.txt", "ok/..hidden", "ok\\inner.txt"}) {
    ASSERT_TRUE(addBytes(p, dir_, name, Bytes{'x'}, 0)) << name;
  }
  zp::close(p);
  const Run r = zpk("extract " + pkg("evil.zpk") + " " + quote(dir_.file("out/inside")));
  EXPECT_EQ(r.code, 1);
  for (const char* refused : {"../escape.txt", "/abs.txt", "a\\..\\..\\up.txt"}) {
    EXPECT_NE(r.err.find(refused), std::string::npos) << refused;
  }
  EXPECT_FALSE(fileExists(dir_.file("out/escape.txt")));
  EXPECT_FALSE(fileExists(dir_.file("up.txt")));
  // Two dots at the start of a longer name are not a parent step, so this one is extracted. In the
  // next, the backslash acts as a directory separator.
  EXPECT_EQ(dir_.read("out/inside/ok/..hidden"), "x");
  EXPECT_EQ(dir_.read("out/inside/ok/inner.txt"), "x");
}

// Verify must name the damaged member and stay silent about the intact one.
TEST_F(ZpkToolTest, VerifyReportsEachDamagedMember) {
  dir_.write("src/good.txt", "fine");
  dir_.write("src/text.lua", std::string(30000, 'q'));
  ASSERT_EQ(zpk("pack " + pkg() + " " + quote(dir_.file("src")) + " --compress --chunk 4096").code, 0);
  zp::IPackage* p = zp::open(dir_.file("p.zpk").c_str(), zp::OPEN_READONLY);
  zp::FileEntry e;
  ASSERT_TRUE(p->getFileEntry("text.lua", &e));
  zp::close(p);
  // Garbage inside the compressed chunks, past the offset table.
  writeAt(dir_.file("p.zpk"), e.dataOffset + 4 * 8 + 40, Bytes(8, 0xA5));
  const Run r = zpk("verify " + pkg());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("p.zpk: text.lua"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("good.txt"), std::string::npos) << r.err;
}

}  // namespace
