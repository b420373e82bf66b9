// A seeded storm of touches, typing and frames over every engine control at once, with script
// handlers that remove their control, put it back elsewhere or change it (and its neighbours) while
// it is being dispatched. It passes when nothing crashes or trips the sanitizers and no script
// call fails. Each seed is printed before it runs (a crash ends the process), and again on a
// failure; KV_STORM_SEED=N replays one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/director/IMEDispatcher.h"
#include "tests/extensions/ScriptStage.h"

namespace {

using engine::TouchPhase;

// The controls on the 64 x 64 stage. `kept` ones are retained by the script for the whole run, so
// a handler may take them off and put them back; `loose` ones are only held by their parent, and
// their handler's removal frees them once the dispatch lets go.
const char kControls[] = R"(
errors = ""
function error_print(message) errors = errors .. tostring(message) .. "\n" end
kept, loose, parents = {}, {}, {}
local function keep(node) node:retain(); kept[#kept + 1] = node; return node end

scroll = keep(ScrollView:create(Size(32, 32), nil))
scroll:setContentSize(Size(64, 64))
scroll:setDirection(kScrollViewDirectionBoth)
stage:addChild(scroll)
cell = keep(TableViewCell:create())
scroll:addChild(cell)
inner = keep(ScrollView:create(Size(20, 20), nil))
inner:setPosition(4, 4)
inner:setContentSize(Size(20, 60))
inner:setDirection(kScrollViewDirectionVertical)
cell:addChild(inner)
clip = keep(ClippingNode:create(LayerColor:create(Color4B(255, 255, 255, 255), 24, 24)))
clip:setPosition(36, 0)
stage:addChild(clip)
parents = {stage, scroll, cell, inner, clip}

local function button(x, y)
  local b = ControlButton:create()
  b:setBackgroundSpriteForState(Scale9Sprite:create(), kControlStateNormal)
  b:setPreferredSize(Size(12, 10))
  b:setScaleDef(1)
  b:setPosition(x, y)
  return b
end

-- What a handler does to its control (and the others), picked by the script's own generator.
reached = {button = 0, slider = 0, box = 0}
local function shake(self, kind)
  reached[kind] = reached[kind] + 1
  local r = math.random(1, 9)
  local other = kept[math.random(1, #kept)]
  local parent = parents[math.random(1, #parents)]
  if r == 1 then
    if loose[self] then loose[self] = nil end
    self:removeFromParentAndCleanup(true)
  elseif r == 2 and not loose[self] then
    self:removeFromParentAndCleanup(false)
    if parent ~= self then parent:addChild(self) end
  elseif r == 3 then
    self:setVisible(math.random() < 0.7)
    -- More handlers for the events being dispatched.
    self:addTargetWithActionForControlEvents(function() end, 511)
  elseif r == 4 then
    other:setPosition(math.random(0, 50), math.random(0, 50))
  elseif r == 5 then
    local c
    if math.random() < 0.5 then
      c = button(math.random(0, 50), math.random(0, 50))
      c:addTargetWithActionForControlEvents(function(e) shake(c, "button") end, 511)
    else
      c = ControlSlider:create(Sprite:create(), Sprite:create(), Sprite:create())
      c:setPosition(math.random(0, 50), math.random(0, 50))
      c:addTargetWithActionForControlEvents(function(e) shake(c, "slider") end, kControlEventValueChanged)
    end
    loose[c] = true
    stage:addChild(c)
  elseif r == 6 then
    clip:setInverted(not clip:isInverted())
    clip:setAlphaThreshold(math.random())
    if math.random() < 0.3 then clip:setStencil(nil) else clip:setStencil(Scale9Sprite:create()) end
  elseif r == 7 then
    scroll:setContentOffset(Point(math.random(-40, 10), math.random(-40, 10)), math.random() < 0.5)
    inner:setContentOffset(Point(0, math.random(-50, 10)), true)
  elseif r == 8 then
    slider:setValue(math.random() * 3 - 1)
    -- A loose slider's handler may remove (and so free) it inside its own setValue.
    for c in pairs(loose) do
      if c.setValue and c ~= self then c:setValue(math.random() * 3 - 1); break end
    end
    box:setText(string.rep("\228\184\150", math.random(0, 20)))
  else
    if other.setEnabled then other:setEnabled(math.random() < 0.8) end
  end
end

for i, at in ipairs({{2, 2}, {16, 20}, {40, 40}, {8, 40}}) do
  local b = keep(button(at[1], at[2]))
  b:addTargetWithActionForControlEvents(function(e) shake(b, "button") end, 511)
  parents[math.random(1, #parents)]:addChild(b)
end
slider = keep(ControlSlider:create(Sprite:create(), Sprite:create(), Sprite:create()))
slider:setPosition(32, 56)
slider:setContentSize(Size(40, 8))
slider:addTargetWithActionForControlEvents(function(e) shake(slider, "slider") end, kControlEventValueChanged + 1 + 32)
stage:addChild(slider)
box = keep(EditBox:create(Size(30, 10), Scale9Sprite:create()))
box:setPosition(14, 40)  -- 35..65 x 35..45 on the stage
box:setMaxLength(8)
box:registerScriptEditBoxHandler(function(name, edited)
  if name == "changed" then edited:getText() end
  shake(box, "box")
end)
clip:addChild(box)
)";

class Storm : public kvtest::ScriptStage {
 protected:
  std::map<std::string, int> reached_;  // handler calls per kind of control, over all seeds
  // One storm of `events` steps; false when a script call failed.
  void storm(unsigned seed, int events) {
    run("math.randomseed(" + std::to_string(seed) + ")");
    run(kControls);
    std::mt19937 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    auto chance = [&](double p) { return std::bernoulli_distribution(p)(random); };
    bool down[4] = {false, false, false, false};
    engine::IMEDispatcher* ime = engine::IMEDispatcher::sharedDispatcher();
    for (int i = 0; i < events; ++i) {
      const int id = std::uniform_int_distribution<int>(1, 3)(random);
      const float x = uniform(-4, 68), y = uniform(-4, 68);
      TouchPhase phase = TouchPhase::Began;
      if (down[id]) {
        const double p = uniform(0, 1);
        phase = p < 0.6 ? TouchPhase::Moved : p < 0.85 ? TouchPhase::Ended : p < 0.95 ? TouchPhase::Cancelled
                                                                                       : TouchPhase::Began;
      } else if (chance(0.1)) {
        phase = chance(0.5) ? TouchPhase::Moved : TouchPhase::Ended;  // nobody's touch
      }
      touch(phase, x, y, id);
      down[id] = phase == TouchPhase::Began || phase == TouchPhase::Moved;
      if (chance(0.08)) ime->dispatchInsertText(chance(0.5) ? "ab" : "\xe4\xb8\x96");
      if (chance(0.03)) ime->dispatchDeleteBackward();
      if (chance(0.02)) ime->dispatchReturn();
      if (chance(0.3)) frame(chance(0.1) ? 0.5f : 1.f / 60);
    }
    for (int id = 1; id <= 3; ++id)
      if (down[id]) touch(TouchPhase::Cancelled, 0, 0, id);
    frame();
    EXPECT_EQ(eval("errors"), "");
    for (const char* kind : {"button", "slider", "box"})
      reached_[kind] += std::stoi(eval("reached." + std::string(kind)));
    run("for _, node in ipairs(kept) do node:release() end; kept, loose = {}, {}");
    stage()->removeAllChildrenWithCleanup(true);
    frame();
  }
};

TEST_F(Storm, EveryControlSurvivesHandlersThatRemoveOrChangeIt) {
  std::vector<unsigned> seeds;
  if (const char* one = std::getenv("KV_STORM_SEED")) {
    seeds.push_back(static_cast<unsigned>(std::strtoul(one, nullptr, 10)));
  } else {
    for (unsigned s = 1; s <= 16; ++s) seeds.push_back(s);
  }
  for (unsigned seed : seeds) {
    std::fprintf(stderr, "storm: seed %u (replay with KV_STORM_SEED=%u)\n", seed, seed);
    SCOPED_TRACE("storm seed " + std::to_string(seed));
    storm(seed, 1000);
    if (HasFailure()) break;
  }
  // A storm that never reaches a handler proves nothing.
  for (const auto& kind : reached_) EXPECT_GT(kind.second, 0) << kind.first << " handlers never ran";
}

}  // namespace
