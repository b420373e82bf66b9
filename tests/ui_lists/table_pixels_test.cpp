// What a table view leaves on screen, read back from the frame: rows top-down in their colours,
// a half-scrolled row cut at the view's edge, nothing drawn outside the view.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/LayerColor.h"
#include "tests/extensions/StageFixture.h"
#include "framework/orvane/ui/KvTableView.h"

namespace {

using engine::Point;
using engine::Size;
using Pixel = kvtest::GLContext::Pixel;

// Rows of 10 points, row r in its own shade of red.
struct Shades : KvTableViewDataSource {
  Size cellSizeForTable(KvTableView*) override { return Size(40, 10); }
  unsigned int numberOfCellsInTableView(KvTableView*) override { return 10; }
  KvTableViewCell* tableCellAtIndex(KvTableView*, unsigned int row) override {
    KvTableViewCell* cell = KvTableViewCell::create();
    cell->addChild(engine::LayerColor::create(shade(static_cast<int>(row)), 40, 10));
    return cell;
  }
  static engine::Color4B shade(int row) { return engine::Color4B(static_cast<unsigned char>(40 + row * 20), 0, 0, 255); }
};

class TablePixels : public kvtest::StageTest {
 protected:
  Pixel at(int x, int y) const { return gl.pixelAt(x, static_cast<int>(kHeight) - 1 - y); }
  static Pixel red(int row) { return Pixel{static_cast<unsigned char>(40 + row * 20), 0, 0, 255}; }
};

TEST_F(TablePixels, RowsShowTopDownAndStayInsideTheView) {
  Shades shades;
  KvTableView* table = KvTableView::create(&shades, Size(40, 40));
  table->setPosition(8, 8);  // the view covers 8..48 on both axes
  stage()->addChild(table);
  table->setContentOffset(table->getContentOffset() + Point(0, 5), false);  // half a row further down
  frame();
  const std::string shot = env.writablePath() + "table.png";
  ASSERT_TRUE(gl.view()->saveFramePNG(shot));
  const Pixel black{0, 0, 0, 255};
  const struct {
    int x, y;
    Pixel expected;
  } cases[] = {
      {20, 46, red(0)},  // the lower half of row 0 at the top of the view
      {20, 40, red(1)}, {20, 30, red(2)}, {20, 20, red(3)}, {20, 10, red(4)},
      {20, 50, black},  // the upper half of row 0 is cut off
      {20, 5, black},   // row 5 starts below the view
      {50, 30, black},
  };
  for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.expected) << c.x << "," << c.y << " in " << shot;
}

}  // namespace
