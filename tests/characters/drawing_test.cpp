// Characters as drawn, read back from the frame: bodies sharing one program fade on their own.
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/gl/GLProgram.h"
#include "engine/scene/Scene.h"
#include "framework/orvane/render/RpgSprite.h"
#include "tests/characters/CharacterFixture.h"

namespace {

using Pixel = kvtest::GLContext::Pixel;

class DrawingTest : public kvtest::CharacterTest {
protected:
    // The director needs the view before it runs a scene, and one pass of zero length lets the
    // scene start before a test adds characters to it.
    void SetUp() override {
        CharacterTest::SetUp();
        configureModels();
        engine::Director::getInstance()->setOpenGLView(gl.view());
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->mainLoop(0.f);
    }
    // The director goes first, so the scene and its characters are let go before the model tables
    // and texture caches they use are purged.
    void TearDown() override {
        engine::Director::purgeDirector();
        CharacterTest::TearDown();
    }
    core::RpgSprite* character(float x, float y) {
        // The test takes no reference of its own: the scene keeps the character alive, so the
        // returned pointer is good only as long as the scene is.
        core::RpgSprite* sprite = core::RpgSprite::create();
        sprite->load(12, 0);
        sprite->changeAction(0, 1.f, true);
        sprite->setPosition(x, y);
        scene->addChild(sprite);
        return sprite;
    }
    void frame() { engine::Director::getInstance()->mainLoop(1.f / 60.f); }
    engine::Scene* scene = nullptr;
};

// Both bodies draw with one program, whose alpha factor is a single shared uniform, so it has to
// be set for each body as it is drawn. The skins are white, which makes the red channel show the
// factor directly: 0.6 x 255 = 153.
TEST_F(DrawingTest, AFadedBodyBesideAFullOneKeepsItsOwnAlphaFactor) {
    engine::GLProgram* program = kvtest::bodyProgram();
    ASSERT_NE(program, nullptr);
    core::RpgSprite* faded = character(16, 32);
    core::RpgSprite* full = character(48, 32);
    faded->setShaderProgram(program);
    full->setShaderProgram(program);
    faded->setOpacity(153);
    full->setOpacity(255);
    frame();
    EXPECT_EQ(gl.pixelAt(16, 32)[0], 153);
    EXPECT_EQ(gl.pixelAt(48, 32)[0], 255);
    EXPECT_EQ(gl.pixelAt(32, 32)[0], 0);  // between them: nothing
    // Only the masking fade (153) lowers the factor; any other opacity keeps it whole.
    faded->setOpacity(150);
    frame();
    EXPECT_EQ(gl.pixelAt(16, 32)[0], 255);
    faded->setOpacity(153);
    frame();
    EXPECT_EQ(gl.pixelAt(16, 32)[0], 153);
    // A uniform keeps its last value between draws, so going from faded back to full shows that
    // the whole factor is written again too.
    faded->setOpacity(255);
    frame();
    EXPECT_EQ(gl.pixelAt(16, 32)[0], 255);
    program->release();
}

}  // namespace
