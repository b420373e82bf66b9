// Draw nodes read back from the frame: each shape's edge on both sides, borders over fills, straight
// alpha, the blend function, one draw call for all shapes, clear, and refused shapes.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <string>

#include "engine/scene/DrawNode.h"
#include "engine/scene/LayerColor.h"
#include "tests/sprites/SpriteFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::Color4F;
using engine::DrawNode;
using engine::Point;
using spritetest::kBlue;
using spritetest::kGreen;
using spritetest::kRed;
using spritetest::near;
using spritetest::Pixel;

// What a pixel reads where no shape was drawn.
constexpr Pixel kBlack{0, 0, 0, 255};
// The same colours as kRed, kGreen and kBlue, in the float form that DrawNode takes; the samples
// compare against the byte form.
const Color4F kRedF(1, 0, 0, 1), kGreenF(0, 1, 0, 1), kBlueF(0, 0, 1, 1);

struct Sample {
  int x, y;
  Pixel want;
};

class DrawNodeTest : public spritetest::SpriteTest {
 protected:
  // Call it after frame(), since it reads pixels already drawn. The tolerance of 2 absorbs
  // rounding, such as half of 255 being 127.5.
  void expectSamples(std::initializer_list<Sample> samples, const char* name) {
    for (const Sample& s : samples)
      EXPECT_TRUE(near(pixel(s.x, s.y), s.want, 2)) << name << " at " << s.x << ", " << s.y;
  }
};

TEST_F(DrawNodeTest, ShapesCoverTheirAreaAndNoMore) {
  // A right triangle whose long side lies on x + y = 64: sample (30, 30) sums to 60 and is inside,
  // (40, 40) sums to 80 and is outside.
  const Point triangle[] = {Point(8, 8), Point(56, 8), Point(8, 56)};
  const struct {
    const char* name;
    // A plain function pointer accepts only lambdas without captures, so the triangle comes in as
    // an argument.
    void (*draw)(DrawNode*, const Point*);
    // Samples sit close to both sides of an edge. For the dot, (38, 38) is about 8.5 from the
    // centre and inside radius 10, while (40, 40) is about 11.3 away. For the segment, (7, 35)
    // lies 3 past the end and 3 up, about 4.2 from it, so a square end would fail there. The
    // border of half width 2 spans y 6 to 10 around the edge at y = 8.
    std::initializer_list<Sample> samples;
  } cases[] = {
      {"dot radius 10 at the centre",
       [](DrawNode* n, const Point*) { EXPECT_TRUE(n->drawDot(Point(32, 32), 10, kRedF)); },
       {{32, 32, kRed}, {41, 32, kRed}, {44, 32, kBlack}, {38, 38, kRed}, {40, 40, kBlack}, {22, 32, kRed}}},
      {"segment radius 4 with round ends",
       [](DrawNode* n, const Point*) { EXPECT_TRUE(n->drawSegment(Point(10, 32), Point(54, 32), 4, kGreenF)); },
       {{32, 35, kGreen}, {32, 28, kGreen}, {32, 37, kBlack}, {7, 32, kGreen}, {5, 32, kBlack}, {7, 35, kBlack},
        {56, 32, kGreen}, {59, 32, kBlack}}},
      {"zero-length segment is a dot",
       [](DrawNode* n, const Point*) { EXPECT_TRUE(n->drawSegment(Point(32, 32), Point(32, 32), 5, kGreenF)); },
       {{32, 32, kGreen}, {35, 32, kGreen}, {38, 32, kBlack}}},
      {"filled triangle",
       [](DrawNode* n, const Point* t) { EXPECT_TRUE(n->drawPolygon(t, 3, kBlueF, 0, kRedF)); },
       {{16, 16, kBlue}, {30, 30, kBlue}, {40, 40, kBlack}, {32, 6, kBlack}}},
      {"triangle with a border of half width 2 over its fill",
       [](DrawNode* n, const Point* t) { EXPECT_TRUE(n->drawPolygon(t, 3, kBlueF, 2, kRedF)); },
       {{16, 16, kBlue}, {32, 6, kRed}, {32, 9, kRed}, {32, 12, kBlue}, {32, 4, kBlack}, {6, 32, kRed}}},
  };
  for (const auto& c : cases) {
    // Removes the previous case's node, whose pixels could otherwise satisfy or spoil this case's
    // samples.
    scene->removeAllChildrenWithCleanup(true);
    DrawNode* node = DrawNode::create();
    ASSERT_NE(node, nullptr);
    c.draw(node, triangle);
    scene->addChild(node);
    frame();
    expectSamples(c.samples, c.name);
  }
}

TEST_F(DrawNodeTest, AllShapesDrawInOneCallAndClearRemovesThem) {
  DrawNode* node = DrawNode::create();
  node->drawDot(Point(10, 10), 4, kRedF);
  node->drawSegment(Point(30, 50), Point(50, 50), 2, kGreenF);
  // Set after the shapes were added, yet it moves both: the dot's centre goes from x 10 to 12, and
  // the segment's left tip from 28 to 30, which is why (28, 50) must stay black.
  node->setPosition(2, 0);  // drawn in node space
  scene->addChild(node);
  // frame() returns the number of draw calls, so two shapes of different kinds and colours must
  // share one; once cleared, the node must issue none.
  EXPECT_EQ(frame(), 1u);
  expectSamples({{12, 10, kRed}, {42, 50, kGreen}, {28, 50, kBlack}}, "both");
  node->clear();
  EXPECT_EQ(node->getTriangleCount(), 0u);
  EXPECT_EQ(frame(), 0u);
  expectSamples({{12, 10, kBlack}, {42, 50, kBlack}}, "cleared");
}

TEST_F(DrawNodeTest, ColoursAreStraightAlphaAndTheBlendFunctionApplies) {
  const struct {
    const char* name;
    Color4F colour;
    // The loop tests src alone, so a case with a zero source factor would silently run with the
    // default.
    engine::BlendFunc blend;  // {0, 0}: the default
    Pixel want;               // over green
  } cases[] = {
      {"opaque red", kRedF, {0, 0}, kRed},
      {"half-transparent red", Color4F(1, 0, 0, 0.5f), {0, 0}, Pixel{128, 128, 0, 255}},
      {"additive red", kRedF, {GL_ONE, GL_ONE}, Pixel{255, 255, 0, 255}},
      {"colour over 1 is clamped", Color4F(3, 0, 0, 1), {0, 0}, kRed},
  };
  for (const auto& c : cases) {
    scene->removeAllChildrenWithCleanup(true);
    // Added before the node, so it lies underneath and supplies the green that the blend works on.
    scene->addChild(engine::LayerColor::create(engine::Color4B(0, 255, 0, 255), 64, 64));
    DrawNode* node = DrawNode::create();
    // This default pair suits colours already multiplied by alpha, while callers pass straight
    // ones, so the multiplication has to happen before blending. Red at alpha 0.5 then adds 127.5
    // and keeps half of the green, giving 128, 128, 0; unmultiplied, it would add the full 255.
    EXPECT_EQ(node->getBlendFunc().src, static_cast<unsigned int>(GL_ONE)) << c.name;
    EXPECT_EQ(node->getBlendFunc().dst, static_cast<unsigned int>(GL_ONE_MINUS_SRC_ALPHA)) << c.name;
    if (c.blend.src) node->setBlendFunc(c.blend);
    node->drawDot(Point(32, 32), 8, c.colour);
    scene->addChild(node);
    frame();
    expectSamples({{32, 32, c.want}}, c.name);
  }
}

// These sit at namespace scope so that the captureless lambdas below can use them. kNan must stay
// above kNanCorner, which copies its value during initialisation.
const float kNan = std::nanf("");
const Point kTwoCorners[] = {Point(0, 0), Point(1, 1)};
const Point kNanCorner[] = {Point(0, 0), Point(1, 1), Point(kNan, 3)};
// A valid shape, so in the negative border case the border alone can cause the refusal.
const Point kSmallTriangle[] = {Point(0, 0), Point(1, 0), Point(0, 1)};

TEST_F(DrawNodeTest, RefusedShapesLogAndAddNothing) {
  const struct {
    const char* name;
    bool (*draw)(DrawNode*);
    // The text names the radius or corner count as passed, even when another argument is at fault:
    // the nan colour case logs radius 1.
    const char* logLine;
  } cases[] = {
      {"negative radius", [](DrawNode* n) { return n->drawDot(Point(1, 1), -1, kRedF); },
       "DrawNode: drawDot with radius -1 refused"},
      {"nan end", [](DrawNode* n) { return n->drawSegment(Point(0, 0), Point(kNan, 0), 1, kRedF); },
       "DrawNode: drawSegment with radius 1 refused"},
      {"nan colour", [](DrawNode* n) { return n->drawDot(Point(1, 1), 1, Color4F(kNan, 0, 0, 1)); },
       "DrawNode: drawDot with radius 1 refused"},
      {"two corners", [](DrawNode* n) { return n->drawPolygon(kTwoCorners, 2, kRedF, 0, kRedF); },
       "DrawNode: drawPolygon with 2 corners refused"},
      {"nan corner", [](DrawNode* n) { return n->drawPolygon(kNanCorner, 3, kRedF, 0, kRedF); },
       "DrawNode: drawPolygon with 3 corners refused"},
      {"negative border", [](DrawNode* n) { return n->drawPolygon(kSmallTriangle, 3, kRedF, -2, kRedF); },
       "DrawNode: drawPolygon with 3 corners refused"},
      {"no corners", [](DrawNode* n) { return n->drawPolygon(nullptr, 3, kRedF, 0, kRedF); },
       "DrawNode: drawPolygon with 3 corners refused"},
  };
  for (const auto& c : cases) {
    // A new capture per case matters because the last three expect the same text, and an earlier
    // case's line would otherwise satisfy a later one.
    kvtest::LogCapture log;
    DrawNode* node = DrawNode::create();
    EXPECT_FALSE(c.draw(node)) << c.name;
    // A refusal has to come before any triangle is stored; a half-added shape would show up here.
    EXPECT_EQ(node->getTriangleCount(), 0u) << c.name;
    EXPECT_TRUE(log.contains(c.logLine)) << c.name << "\n" << ::testing::PrintToString(log.texts());
  }
}

}  // namespace
