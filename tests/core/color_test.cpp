/*
 * Checks how opacity and colour set on a node reach the nodes below it, and how LayerColor turns
 * its size, colour and opacity into vertex data. A node keeps its own value apart from a displayed
 * one, which is the own value scaled by the parent's displayed value when the parent cascades. The
 * tests set values both before and after linking parent and child, because the setters and
 * addChild must both bring displayed values up to date.
 */
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/NodeRGBA.h"
#include "tests/core/CoreFixture.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::LayerColor;
using engine::NodeRGBA;

class ColorTest : public kvtest::CoreTest {};

TEST_F(ColorTest, OpacityCascadesOnlyThroughCascadingParents) {
  struct Case {
    const char* title;
    bool parentCascades;
    unsigned char parentOpacity, childOpacity;
    unsigned char childDisplayed;
  } cases[] = {
      {"no cascade", false, 128, 255, 255},
      {"cascade", true, 128, 255, 128},
      {"cascade multiplies", true, 128, 128, 64},
      {"transparent parent", true, 0, 255, 0},
  };
  // The displayed value is child * parent / 255 when the parent cascades: 128 * 128 / 255 gives
  // 64.25, kept as 64. Without cascading, the child's 255 stays.
  for (const auto& c : cases) {
    NodeRGBA* parent = NodeRGBA::create();
    NodeRGBA* child = NodeRGBA::create();
    parent->setCascadeOpacityEnabled(c.parentCascades);
    parent->addChild(child);
    child->setOpacity(c.childOpacity);
    parent->setOpacity(c.parentOpacity);
    EXPECT_EQ(child->getDisplayedOpacity(), c.childDisplayed) << c.title;
    EXPECT_EQ(child->getOpacity(), c.childOpacity) << c.title;
    EXPECT_EQ(parent->getDisplayedOpacity(), c.parentOpacity) << c.title;
  }
}

TEST_F(ColorTest, ColorCascadesThroughGenerations) {
  NodeRGBA* root = NodeRGBA::create();
  NodeRGBA* mid = NodeRGBA::create();
  NodeRGBA* leaf = NodeRGBA::create();
  root->setCascadeColorEnabled(true);
  mid->setCascadeColorEnabled(true);
  root->addChild(mid);
  mid->addChild(leaf);
  root->setColor(Color3B(255, 128, 0));
  // Channel by channel, (255, 255, 128) scaled by root's (255, 128, 0) gives (255, 128, 0); the
  // zero blue wipes out mid's 128.
  mid->setColor(Color3B(255, 255, 128));  // takes root's displayed colour too
  EXPECT_EQ(mid->getDisplayedColor(), Color3B(255, 128, 0));
  EXPECT_EQ(leaf->getDisplayedColor(), Color3B(255, 128, 0));
  EXPECT_EQ(leaf->getColor(), Color3B(255, 255, 255));
}

TEST_F(ColorTest, ChildAddedToAFadedCascadingParentIsFadedAtOnce) {
  NodeRGBA* parent = NodeRGBA::create();
  parent->setCascadeOpacityEnabled(true);
  parent->setCascadeColorEnabled(true);
  // Both values are in place before the child exists, so addChild itself has to hand them down.
  parent->setOpacity(100);
  parent->setColor(Color3B(0, 255, 0));
  NodeRGBA* child = NodeRGBA::create();
  parent->addChild(child, 1);
  EXPECT_EQ(child->getDisplayedOpacity(), 100);
  EXPECT_EQ(child->getDisplayedColor(), Color3B(0, 255, 0));
}

TEST_F(ColorTest, LayerColorQuadFollowsSizeColourAndOpacity) {
  LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 40, 30);
  // Corners run lower left, lower right, upper left, upper right, two floats apiece; the colours
  // use four floats per corner, so index 12 is the last corner's red.
  const float expectedVertices[8] = {0, 0, 40, 0, 0, 30, 40, 30};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(layer->getSquareVertices()[i], expectedVertices[i]) << i;
  EXPECT_FLOAT_EQ(layer->getSquareColors()[0], 1.f);
  EXPECT_FLOAT_EQ(layer->getSquareColors()[3], 128 / 255.f);

  layer->setOpacityModifyRGB(true);
  EXPECT_FLOAT_EQ(layer->getSquareColors()[12], 128 / 255.f);  // premultiplied red, last vertex

  layer->changeWidthAndHeight(10, 5);
  EXPECT_EQ(layer->getSquareVertices()[6], 10);
  EXPECT_EQ(layer->getSquareVertices()[7], 5);

  NodeRGBA* parent = NodeRGBA::create();
  parent->setCascadeOpacityEnabled(true);
  parent->addChild(layer);
  parent->setOpacity(0);
  EXPECT_FLOAT_EQ(layer->getSquareColors()[3], 0.f);
}

TEST_F(ColorTest, LayersDefaultToTheWinSize) {
  engine::Size win = engine::Director::getInstance()->getWinSize();
  LayerColor* layer = LayerColor::create(Color4B(1, 2, 3, 4));
  EXPECT_EQ(layer->getContentSize(), win);
  EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
  EXPECT_EQ(layer->getOpacity(), 4);
  EXPECT_EQ(LayerColor::create()->getOpacity(), 0);
}

}  // namespace
