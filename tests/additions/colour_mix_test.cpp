// The colour-mix actions read back from GL: sprites of one flat texel colour are drawn with the
// tint at a given percent and compared with the blend computed here on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine-additions/ShaderColorFadeIn.h"
#include "engine-additions/ShaderColorFadeOut.h"
#include "engine/gl/ShaderCache.h"
#include "engine/scene/Sprite.h"
#include "tests/sprites/SpriteFixture.h"
#include "tests/support/LuaFixture.h"

namespace {

using spritetest::Picture;
using spritetest::Pixel;

// What the frame shows for a texel (straight RGBA) tinted with colour m at percent p, drawn
// premultiplied over the black frame.
Pixel expected(const Pixel& texel, const engine::Color3B& m, float p) {
    const float a = texel[3] / 255.f;
    const float mix[3] = {m.r / 255.f, m.g / 255.f, m.b / 255.f};
    Pixel out{0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        // The texture keeps premultiplied bytes; the shader divides them back.
        const float stored = std::round(texel[i] * a) / 255.f;
        // Dividing the rounded byte repeats the precision the shader loses: 200 at alpha 128 is
        // stored as 100, which comes back as 0.781 and not 0.784. A fully transparent texel has no
        // colour to recover, so it counts as black instead of dividing by zero.
        const float c = a > 0.f ? stored / a : 0.f;
        // Overlay blend, chosen per channel by the texel and not by the tint. With a white tint,
        // 200 lies above half and becomes 255, while 50 lies below and doubles to 100.
        const float overlay = c > 0.5f ? 1.f - (1.f - c) * (1.f - mix[i]) / 0.5f : c * mix[i] / 0.5f;
        // Percent 0 keeps the texel and 1 gives the full overlay. The factor a premultiplies the
        // result, which over black is already the final colour.
        const float v = a * (c + (overlay - c) * p);
        out[i] = static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
    }
    out[3] = -1;  // not compared
    return out;
}

::testing::AssertionResult nearRGB(const Pixel& got, const Pixel& want, int tolerance = 3) {
    // Alpha is left out, so a -1 there is harmless. The tolerance of 3 steps per channel absorbs
    // rounding differences between the GPU and the computation above.
    for (int i = 0; i < 3; ++i) {
        if (std::abs(got[i] - want[i]) > tolerance) {
            return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(got) << ", want "
                                                 << ::testing::PrintToString(want);
        }
    }
    return ::testing::AssertionSuccess();
}

class ColourMixTest : public spritetest::SpriteTest {
protected:
    // A 16 x 16 sprite of one texel colour at (x, y), bottom left.
    engine::Sprite* flat(const Pixel& texel, float x, float y, const std::string& key) {
        Picture picture(16, 16);
        picture.fill(0, 0, 16, 16, texel);
        engine::Sprite* sprite = engine::Sprite::createWithTexture(texture(picture, key));
        sprite->setAnchorPoint(engine::Point(0, 0));
        sprite->setPosition(engine::Point(x, y));
        scene->addChild(sprite);
        return sprite;
    }
};

// Each case runs both actions at the start, middle and end of their time. The texels have channels
// on both sides of one half, so both branches of the blend are exercised.
TEST_F(ColourMixTest, TheTintFollowsTheColourAndThePercent) {
    const struct {
        const char* name;
        Pixel texel;
        engine::Color3B colour;
    } cases[] = {
        {"white brightens: above half to 1, below half doubled", {200, 100, 50, 255}, {255, 255, 255}},
        {"grey leaves the picture about as it was", {200, 100, 50, 255}, {128, 128, 128}},
        {"black darkens", {200, 100, 50, 255}, {0, 0, 0}},
        {"a coloured tint", {30, 180, 240, 255}, {255, 0, 128}},
        {"translucent texels are tinted on their straight colour", {200, 100, 50, 128}, {255, 0, 0}},
    };
    for (const auto& c : cases) {
        for (float t : {0.f, 0.5f, 1.f}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(t));
            // The sprite of the previous round sits at the same place and has to go first, or a
            // translucent texel would be blended over it and not over black.
            scene->removeAllChildrenWithCleanup(true);
            engine::Sprite* sprite = flat(c.texel, 8, 8, c.name);
            ShaderColorFadeIn* in = ShaderColorFadeIn::create(1.f, c.colour);
            // The action is driven by hand and not run by the scene, so the percent is exactly t
            // and does not depend on frame timing.
            in->startWithTarget(sprite);
            in->update(t);
            frame();
            // The sprite covers 8 to 24 on both axes, so this pixel is its centre, well away from
            // the edges.
            EXPECT_TRUE(nearRGB(pixel(16, 16), expected(c.texel, c.colour, t)));
            ShaderColorFadeOut* out = ShaderColorFadeOut::create(1.f, c.colour);
            out->startWithTarget(sprite);
            out->update(t);
            frame();
            // Fading out runs the percent backwards: t = 0 shows the full tint and t = 1 the plain
            // texel. It reuses the sprite that the fade-in has just tinted.
            EXPECT_TRUE(nearRGB(pixel(16, 16), expected(c.texel, c.colour, 1.f - t)));
        }
    }
}

TEST_F(ColourMixTest, TwoSpritesTintedAtOnceKeepTheirOwnColours) {
    const Pixel texel{100, 100, 100, 255};
    engine::Sprite* left = flat(texel, 0, 0, "left");
    engine::Sprite* right = flat(texel, 32, 0, "right");
    const engine::Color3B red{255, 0, 0}, blue{0, 0, 255};
    ShaderColorFadeIn* toRed = ShaderColorFadeIn::create(1.f, red);
    ShaderColorFadeIn* toBlue = ShaderColorFadeIn::create(1.f, blue);
    toRed->startWithTarget(left);
    toBlue->startWithTarget(right);
    toRed->update(1.f);
    toBlue->update(1.f);  // last: a shared program value would turn both blue
    // One frame draws both sprites after both updates, so each tint must be kept per sprite. Texel
    // 100 under full red gives about (200, 0, 0), and under full blue (0, 0, 200).
    frame();
    EXPECT_TRUE(nearRGB(pixel(8, 8), expected(texel, red, 1.f)));
    EXPECT_TRUE(nearRGB(pixel(40, 8), expected(texel, blue, 1.f)));
}

TEST_F(ColourMixTest, AfterTheActionTheTargetDrawsWithTheTexturedProgram) {
    engine::Sprite* sprite = flat({200, 100, 50, 255}, 8, 8, "after");
    auto* cache = engine::ShaderCache::sharedShaderCache();
    // Starts from a different program, so the check below proves that the action's end sets the
    // plain textured program and does not put back the one found before.
    sprite->setShaderProgram(cache->programForKey(engine::kShaderPositionTextureColorAlphaTest));
    sprite->runAction(ShaderColorFadeOut::create(0.05f, {0, 0, 0}));
    // Here the scene runs the action, so enough frames must pass to cover its 0.05 seconds and let
    // it finish.
    for (int i = 0; i < 6; ++i) frame();
    EXPECT_EQ(sprite->getShaderProgram(), cache->programForKey(engine::kShaderPositionTextureColor));
    // The fade ends at percent 0, so despite the black tint the texel shows unchanged.
    EXPECT_TRUE(nearRGB(pixel(16, 16), Pixel{200, 100, 50, -1}));
}

class ColourMixScriptTest : public kvtest::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
    }
};

TEST_F(ColourMixScriptTest, ScriptsCreateTheActions) {
    // Both are stored as Lua globals so that the separate eval calls below can still reach them.
    run("a = ShaderColorFadeIn:create(0.5, Color3B(255, 0, 0)) b = ShaderColorFadeOut:create(1, Color3B(0, 0, 0))");
    // 0.5 is exact in a float, so the duration prints back unchanged; a value such as 0.1 could
    // show rounding digits.
    EXPECT_EQ(eval("tolua.type(a) .. ' ' .. a:getDuration()"), "ShaderColorFadeIn 0.5");
    EXPECT_EQ(eval("tolua.type(b)"), "ShaderColorFadeOut");
}

}  // namespace
