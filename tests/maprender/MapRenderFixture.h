// A 64 x 64 headless frame whose projection is map pixels (y down, as the render scene sets it), with
// helpers to make solid or quartered pictures and read pixels back. The map factory is destroyed
// after each test so its renderers, shows and pools go before the GL context.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/director/Director.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "tests/support/GLContext.h"

namespace kvtest {

using Rgb = std::array<int, 3>;

class MapRenderTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        engine::Director::getInstance()->setOpenGLView(gl.view());
        engine::Director::getInstance()->setProjectionMatrix(engine::Mat4::orthographic(0, kWidth, kHeight, 0, -1, 1));
    }
    void TearDown() override {
        cmap::GlMapFactory::Destroy();
        for (engine::Texture2D* t : textures_) t->release();
        engine::Director::purgeDirector();
    }

    void clear(const Rgb& c) {
        glClearColor(c[0] / 255.f, c[1] / 255.f, c[2] / 255.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // An opaque w x h picture coloured by position (x, y from its top left); the test holds it.
    engine::Texture2D* picture(int w, int h, const std::function<Rgb(int, int)>& colour) {
        std::vector<unsigned char> rgba;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb c = colour(x, y);
                rgba.insert(rgba.end(), {static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                                         static_cast<unsigned char>(c[2]), 255});
            }
        engine::Image image;
        EXPECT_TRUE(image.initWithRawData(rgba.data(), rgba.size(), w, h));
        auto* texture = new engine::Texture2D();
        EXPECT_TRUE(texture->initWithImage(&image));
        textures_.push_back(texture);
        return texture;
    }
    engine::Texture2D* solid(int w, int h, const Rgb& c) {
        return picture(w, h, [c](int, int) { return c; });
    }

    Rgb rgbAt(int x, int y) const {
        const GLContext::Pixel p = gl.pixelAt(x, y);
        return {p[0], p[1], p[2]};
    }

private:
    std::vector<engine::Texture2D*> textures_;
};

inline ::testing::AssertionResult near(const Rgb& got, const Rgb& want, int tolerance = 1) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(got[i] - want[i]) > tolerance) {
            return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(got) << ", want "
                                                 << ::testing::PrintToString(want);
        }
    }
    return ::testing::AssertionSuccess();
}

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

}  // namespace kvtest
