-- The sample game's entry script. The root scene is already on stage and held by the presenter;
-- the sample's modules build their scenes at once and are ticked on the engine's timer every frame.
require("logtail")
local version = require("game.version")
print(string.format("sample: content %s v%d", version.name, version.version))

local director = Director:getInstance()

-- What every module sees: the presenter, the visible area, the host's arguments and the current
-- scene's context.
local game = {
  presenter = KvGameSimulator:sharedGameSimulator():getGamePresenter(),
  size = director:getVisibleSize(),
  origin = director:getVisibleOrigin(),
  args = kvhost and kvhost.args or {},
}
print(string.format("sample: visible %.2f x %.2f", game.size.width, game.size.height))

-- In start order; each may have start(game) and tick(game, frame). Add a module by naming it here.
-- updated is the update's outcome (nil when there was none).
local function startModules(updated)
  game.updated = updated
  local modules = {}
  for _, name in ipairs({"game.scenes", "game.connect", "game.demo", "game.characters", "game.play"}) do
    modules[#modules + 1] = require(name)
  end
  for _, module in ipairs(modules) do
    if module.start then module.start(game) end
  end
  local frame = 0
  director:getScheduler():scheduleScriptFunc(function()
    frame = frame + 1
    for _, module in ipairs(modules) do
      if module.tick then module.tick(game, frame) end
    end
  end, 0, false)
end

-- Under `scripts/demo --dev` the host reloads changed scripts into the running game; each reload
-- leaves a screenshot so a headless run shows what changed.
if kvhost and kvhost.args.reloadshots then
  local reloads = 0
  function kvhost.onReload(changed)
    reloads = reloads + 1
    kvhost.screenshot(string.format("%s/reload-%d.png", kvhost.args.reloadshots, reloads))
    print(string.format("sample: reloaded %d files", #changed))
  end
end

-- With --arg update=URL the patches are fetched and merged first: the download and the merge let
-- go of the packages for a while, and the modules should load the patched scripts.
if not require("update").start(game, startModules) then startModules() end
