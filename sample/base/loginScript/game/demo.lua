-- What the desktop host's demo run does on its own: a screenshot of the login scene, a tap on its
-- news link that goes on to the world, a screenshot of the world, then the end of the run. Shots go to the folder
-- named by --arg shots=DIR; --arg frames=N sets the last frame, --arg tap=N the frame of the tap
-- (default: two after the login shot, halfway). With --arg login=touches a touches file plays the
-- login instead (scripts/demo: sample/touches/login.txt): the login shot follows the typed name
-- once the title bar rests, the world shot comes six frames after the start button, and the run
-- ends two after it. Without the host, or with --arg play=manual (someone plays in the window) or
-- play=touches (a --touches file plays all of it), it does nothing.
local demo = {}

local loginShot, tapAt, worldShot, last

function demo.start(game)
  last = tonumber(game.args.frames or "") or 40
  -- The login shot waits for the title bar, which rests from frame 30.
  loginShot = math.max(math.floor(last / 2), math.min(30, last - 6))
  tapAt = tonumber(game.args.tap or "") or loginShot + 2
  worldShot = last - 2
end

local function shot(game, name)
  if not game.args.shots then return end
  local path = game.args.shots .. "/" .. name .. ".png"
  print("sample: screenshot " .. path)
  kvhost.screenshot(path)
end

local function finish(game, frame)
  print(string.format("sample: %d frames shown, scene %s", frame, game.scene or "none"))
  if game.args.shot then kvhost.screenshot(game.args.shot) end
  os.exit(0)
end

local played = {}
local function tickPlayed(game, frame)
  if game.nameTyped and frame >= 30 and not played.login then  -- the title bar at rest
    played.login = frame
    shot(game, "login")
  end
  if game.scene == "world" and not played.world then played.world = frame + 6 end
  if frame == played.world then shot(game, "world") end
  if played.world and frame >= played.world + 2 and not game.connecting and not game.walking then
    finish(game, frame)
  end
end

function demo.tick(game, frame)
  if not kvhost or game.args.play then return end
  if game.args.login == "touches" then return tickPlayed(game, frame) end
  if frame == loginShot then shot(game, "login") end
  if frame == tapAt then
    local x, y = require("game.scenes").linkPoint()
    kvhost.touch("began", 1, x, y)
    kvhost.touch("ended", 1, x, y)
  end
  if frame == worldShot then shot(game, "world") end
  if frame >= last and not game.connecting and not game.walking then finish(game, frame) end
end

return demo
