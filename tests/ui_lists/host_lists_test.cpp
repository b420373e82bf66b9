// The list controls in the real host: kvclient runs a script that builds a 100-row table and a grid
// box, replays a player's touches (a tap, a flick, a tap, a grid tap) and shoots the frame; the taps
// name their rows and the shot shows the tapped row's colour under the finger.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "engine/textures/Image.h"
#include "tests/support/TempDir.h"

namespace {

// Row r is a quad of colour (r * 20 % 256, 100, 50); the table covers x 100..400, y 100..500 in
// design points and the grid of 2 x 2 cells of 80 sits at (600, 100).
const char kLists[] = R"(
local d = Director:getInstance()
local built = false
d:getScheduler():scheduleScriptFunc(function()
  if built or not d:getRunningScene() then return end
  built = true
  local scene = d:getRunningScene()
  local list = KvTableView:create(nil, Size(300, 400))
  list:setPosition(100, 100)
  list:setDataHandler(function(event, t, index, dataPtr)
    local data = tolua.cast(dataPtr, "KvTableData")
    if event == 1 then data:setSize(Size(300, 40)) return true end
    if event == 3 then data:setIndex(100) return true end
    if event == 2 then
      local cell = tolua.cast(t, "KvTableView"):dequeueCell(-1)
      if cell then cell:removeAllChildrenWithCleanup(true) else cell = KvTableViewCell:create() end
      cell:addChild(LayerColor:create(Color4B(index * 20 % 256, 100, 50, 255), 300, 40))
      cell:setIdentify("row" .. index)
      data:setCell(cell)
      return true
    end
    return false
  end)
  list:setTableViewHandler(function(t, c, x, y) print("tapped " .. tolua.cast(c, "KvTableViewCell"):getIdentify()) end)
  list:reloadData()
  scene:addChild(list)
  local grid = KvGridBox:create(2, Size(80, 80))
  grid:setAnchorPoint(Point(0, 0))
  grid:setPosition(600, 100)
  grid:setDataSourceHandler(function() return true end)
  grid:setDelegateHandler(function(event, g, index)
    if event == kDidClickItem then print("grid click " .. index) end
    return true
  end)
  scene:addChild(grid)
  grid:addGrid(4)
end, 0, false)
)";

TEST(ListsInTheHost, TapsAndAFlickReachTheTableAndTheGrid) {
  kvtest::TempDir dir;
  dir.write("assets/loginScript/main.lua", kLists);
  dir.write("touches.txt",
            "# tap row 0, flick the list up, tap again once it rests, tap the grid's lower-left cell\n"
            "3 began 1 150 480\n"
            "4 ended 1 150 480\n"
            "6 began 1 150 200\n"
            "7 moved 1 150 230\n"
            "8 moved 1 150 260\n"
            "9 ended 1 150 260\n"
            "100 began 1 150 480\n"
            "101 ended 1 150 480\n"
            "shot 101 " + dir.file("lists.png") + "\n"
            "110 began 1 640 140\n"
            "111 ended 1 640 140\n"
            "160 moved 2 0 0\n");
  const std::string cmd = std::string(KVCLIENT_PATH) + " --fast --size 480x320 --data " + dir.file("data") +
                          " --assets " + dir.file("assets") + " --touches " + dir.file("touches.txt") + " 2>" +
                          dir.file("log.txt");
  const int raw = std::system(cmd.c_str());
  const std::string log = dir.read("log.txt");
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;

  const size_t first = log.find("tapped row0\n");
  ASSERT_NE(first, std::string::npos) << log;
  const size_t second = log.find("tapped row", first + 1);
  ASSERT_NE(second, std::string::npos) << log;
  const int row = std::atoi(log.c_str() + second + 10);
  EXPECT_GT(row, 0) << "the flick moved the list";
  EXPECT_NE(log.find("grid click 2"), std::string::npos) << log;

  engine::Image shot;
  ASSERT_TRUE(shot.initWithImageFile(dir.file("lists.png")));
  // Design points are twice the shot's pixels; the shot's rows run from the top.
  auto pixel = [&](int x, int y) { return shot.getData() + ((shot.getHeight() - 1 - y / 2) * shot.getWidth() + x / 2) * 4; };
  const unsigned char* under = pixel(150, 480);
  EXPECT_EQ(under[0], row * 20 % 256) << "row " << row << " under the finger";
  EXPECT_EQ(under[1], 100);
  EXPECT_EQ(pixel(150, 540)[1], 0) << "nothing of the list above its view";
}

}  // namespace
