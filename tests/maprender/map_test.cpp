// A map's adornment layer drawn through the factory's renderer: pictures land at their position minus
// their basis, lower ones over higher ones, and only those near the view are made.
#include <gtest/gtest.h>

#include "framework/orvane/map/AdornmentElem.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/SpriteShow.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/map/iMapRender.h"
#include "framework/orvane/map/iShowManager.h"
#include "tests/maprender/MapRenderFixture.h"

namespace {

class MapDrawTest : public kvtest::MapRenderTest {};

cmap::AdornmentElem elemAt(int imageId, int x, int y) {
    cmap::AdornmentElem elem;
    elem.m_imageId = imageId;
    elem.m_posX = x;
    elem.m_posY = y;
    elem.m_width = 16;
    elem.m_height = 16;
    elem.m_basisX = 0;
    elem.m_basisY = 16;
    return elem;
}

TEST_F(MapDrawTest, AdornmentsLandAtPositionMinusBasisLowerOnesOnTop) {
    cmap::GlMapFactory* factory = cmap::GlMapFactory::Instance();
    ASSERT_TRUE(factory->GetImageSetInfo()->SetStaticImage(1, "pictures/", "png"));
    engine::Texture2D* red = solid(16, 16, kvtest::kRed);
    engine::Texture2D* green = solid(16, 16, kvtest::kGreen);
    int loads = 0;
    factory->SetTextureLoader([&](const std::string& path) -> engine::Texture2D* {
        ++loads;
        return path == "pictures/00001.png" ? red : path == "pictures/00002.png" ? green : nullptr;
    });

    cmap::Map map;
    cmap::iMapRender* render = factory->GetRender(-1);
    map.Init(render);
    map.SetMapSize(4, 4, 16, 16);  // 64 x 64 pixels, the frame
    cmap::ElemGroup* layer = map.AddAdornmentLayer(-1);
    ASSERT_NE(layer, nullptr);
    layer->AddElem(elemAt(10002, 28, 44));  // lower: drawn over the red one
    layer->AddElem(elemAt(10001, 20, 40));
    layer->AddElem(elemAt(10001, 900, 900));  // far outside the view: never made
    map.SetViewSize(64, 64);
    map.SetViewCenter(32, 32);
    clear(kvtest::kBlack);
    map.Render();

    EXPECT_TRUE(kvtest::near(rgbAt(22, 26), kvtest::kRed));
    EXPECT_TRUE(kvtest::near(rgbAt(32, 38), kvtest::kGreen));  // the overlap
    EXPECT_TRUE(kvtest::near(rgbAt(42, 40), kvtest::kGreen));
    EXPECT_TRUE(kvtest::near(rgbAt(22, 42), kvtest::kBlack));  // below the red one's basis
    EXPECT_TRUE(kvtest::near(rgbAt(18, 30), kvtest::kBlack));
    EXPECT_EQ(loads, 2);  // one load per picture, the rest from the texture table
    auto* show = static_cast<cmap::SpriteShow*>(render->GetShowManager()->GetSprite(0));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->GetCellCount(), 2u);
}

}  // namespace
