// A headless engine with a GL context for character tests: skeletons and skin sheets written on
// demand, a small model table, and the model configuration, armature data, frames and loader purged
// after each test.
#pragma once

#include <array>
#include <string>

#include "tests/support/GLContext.h"

namespace engine {
class GLProgram;
}

namespace kvtest {

// The body program: the skin scaled by its "u_originalAlpha" alone, so the factor shows in the
// pixels; the caller's reference, null when it does not build.
engine::GLProgram* bodyProgram();
// A map file made by mapgen from a description; empty (and a test failure) when it does not parse.
std::string mapFile(const std::string& description);

class CharacterTest : public GLTest {
protected:
    void TearDown() override;

    // A skeleton named by the file's base name: bone "body" with `displays` frames
    // "<framePrefix>_00000.png"..., a bone "hand" above it (z 1) and a looping animation per
    // direction index, "d0".."d4".
    std::string writeSkeleton(const std::string& relative, int displays = 2, const std::string& framePrefix = "1_0") const;
    // "<folder><model>_<action>.plist" with `frames` solid 8 x 16 frames "<model>_<action>_%05d.png".
    std::string writeSheet(const std::string& folder, int model, int action, int frames,
                           std::array<unsigned char, 4> rgba = {255, 255, 255, 255}) const;

    // Models 12 and 13 with sheets for actions 0, 1, 3, 4, 5 and 9, and model 14 without sheets; actions 0, 1,
    // 3, 4, 5 and 9 use type 'a' = the skeleton "chr/walk".
    void configureModels();
    // Users the sprite-sheet module counts for a key (0 when unknown).
    static int sheetUsers(const std::string& key);
    // Runs the loader's queued sheet releases.
    static void drainSheetReleases();
};

}  // namespace kvtest
