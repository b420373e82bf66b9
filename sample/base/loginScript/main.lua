-- The sample game's entry script: builds its first screen once the root scene is on stage (from the
-- second frame), runs a few frames on the engine's timer and stops when run by the desktop host.
local screen = require("game.screen")
local version = require("game.version")
print(string.format("sample: content %s v%d", version.name, version.version))

local director = Director:getInstance()
local size = director:getVisibleSize()
print(string.format("sample: visible %.2f x %.2f", size.width, size.height))

local frames, built = 0, false
local wanted = tonumber(kvhost and kvhost.args.frames or "") or 30
director:getScheduler():scheduleScriptFunc(function(dt)
  frames = frames + 1
  local scene = director:getRunningScene()
  if scene and not built then
    screen.build(scene, size, director:getVisibleOrigin())
    built = true
  end
  if built then screen.tick(frames) end
  if frames == wanted then
    print(string.format("sample: %d frames shown", frames))
    if kvhost then
      if kvhost.args.shot then kvhost.screenshot(kvhost.args.shot) end
      os.exit(0)
    end
  end
end, 0, false)
