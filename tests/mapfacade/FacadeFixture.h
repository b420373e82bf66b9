// A headless context, temporary folders and map files made from descriptions: what the facade
// tests share. The map factory goes after each test, before the context.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "tests/support/GLContext.h"
#include "tools/mapgen/MapDescription.h"

namespace kvtest {

// A w x h-pixel map of 64-pixel tiles, id 1001, with a walkability grid whose cell (3, 2) is blocked.
inline std::string mapFileBytes(int width, int height) {
    const std::string text = "map id=1001 name=\"test\"\nsize columns=" + std::to_string(width / 64) +
                             " rows=" + std::to_string(height / 64) +
                             " tile_width=64 tile_height=64\n"
                             "meta_layer id=4 name=walk kind=1 cell_width=16 cell_height=16 columns=" +
                             std::to_string(width / 16) + " rows=" + std::to_string(height / 16) +
                             "\nlegend color=0x00FF00 value=0\nlegend color=0xFF0000 value=1\nfill value=0\nrect col=3 row=2 columns=1 rows=1 value=1\n";
    mapgen::MapDescription parsed;
    std::string error;
    EXPECT_TRUE(mapgen::parseDescription(text, "test.map", parsed, error)) << error;
    return mapgen::writeMapFile(parsed);
}

class FacadeTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        engine::Director::getInstance()->setOpenGLView(gl.view());
    }
    void TearDown() override {
        // Render scenes in the running scene or waiting in the pool go before their renderer.
        engine::Director::purgeDirector();
        engine::PoolManager::sharedPoolManager()->drain();
        cmap::GlMapFactory::Destroy();
    }
};

}  // namespace kvtest
