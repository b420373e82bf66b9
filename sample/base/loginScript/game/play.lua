-- The sample's scripted play-through (--arg play=auto): the steps below in order, each printing
-- "play: STEP ok" or "play: STEP failed: REASON", then "play: N of M steps ok"; the run ends with
-- status 0 when every step passed, else 1. Screenshots go to --arg shots=DIR.
--
-- A step is a list of actions run one after another: a function acts at once (returning false and
-- a reason fails the step), a {wait = WHAT, done = FN} entry holds the step until FN() is true. A
-- step gets STEP_FRAMES frames; one still waiting then fails, naming what it waited for.
local play = {}

play.STEP_FRAMES = 600
-- The login scene's title bar rests from this frame on.
play.BAR_RESTS = 30

-- The frame being played.
local now = 0

local function report(text)
  print("play: " .. text)
end

local function wait(what, done)
  return {wait = what, done = done}
end

local function readable(path)
  local file = io.open(path, "rb")
  if not file then return false end
  local size = file:seek("end")
  file:close()
  return size > 0
end

-- Screenshot actions: the host writes the next frame; the step goes on once the file is there.
local function shot(game, name)
  local path = game.args.shots and game.args.shots .. "/" .. name .. ".png"
  return function()
    if not path then return false, "no screenshot folder (--arg shots=DIR)" end
    os.remove(path)
    kvhost.screenshot(path)
  end, wait(name .. ".png written", function() return readable(path) end)
end

-- A tap at the middle of node (anchored at its centre, as the engine's controls are).
local function tap(node)
  local parent = node:getParent()
  local at = parent:convertToWorldSpace(Point(node:getPositionX(), node:getPositionY()))
  kvhost.touch("began", 1, at.x, at.y)
  kvhost.touch("ended", 1, at.x, at.y)
end

local function show(game, context)
  return function()
    if game.scene ~= context then require("game.scenes").show(game, context) end
    if game.scene ~= context then return false, "scene " .. context .. " could not be shown" end
  end
end

-- list with the actions that follow appended; returns list.
local function append(list, ...)
  for _, action in ipairs({...}) do list[#list + 1] = action end
  return list
end

local function module(name)
  local ok, loaded = pcall(require, name)
  return ok and loaded or nil
end

-- A step that fails at once, saying why.
local function failing(reason)
  return {function() return false, reason end}
end

local function missing(what)
  return failing(what .. " is not in this build")
end

local steps = {}

steps[#steps + 1] = {"update", function(game)
  return {function()
    if game.updated == nil then return false, "no update server (--arg update=URL)" end
    if not game.updated then return false, "the patch update failed (see the update: lines)" end
  end}
end}

-- With --arg login=touches the host's touches file (sample/touches/login.txt) types the name and
-- taps start, as a player would; else the step does both.
steps[#steps + 1] = {"login", function(game)
  local form = module("game.loginform")
  if not form then return missing("the login form") end
  local played = game.args.login == "touches"
  local name = game.args.player or "Ayla"
  local actions = {show(game, "login")}
  if not played then
    append(actions, function()
      tap(form.box)
      if not kvhost.input(name) then return false, "the name box did not take the typing" end
      kvhost.key("return")
    end)
  end
  append(actions, wait("the typed name", function() return game.nameTyped end),
    wait("the title bar at rest", function() return now >= play.BAR_RESTS end), shot(game, "login"))
  if not played then append(actions, function() tap(form.start) end) end
  return append(actions, wait("the start button's login", function() return game.playerName ~= nil end))
end}

steps[#steps + 1] = {"greeting", function(game)
  return {
    function()
      if not game.args.server then return false, "no game server (--arg server=HOST:PORT)" end
    end,
    wait("the game server's answer", function() return not game.connecting end),
    function()
      if not game.serverReply then return false, "the game server did not answer" end
    end,
  }
end}

-- game.characters places the player (game.player), NPCs and monsters when the world first shows
-- (game.walking false once it is done, or could not) and walks the player along the route to a
-- tapped point; its log lines tell where the tap sent the player and where it arrived. From this
-- step on the play-through walks game.patrol's guard.
local function logged(pattern)
  return string.match(require("logtail").text(), pattern)
end

steps[#steps + 1] = {"world", function(game)
  local map = KvMapService:instance():getShareMap()
  local patrol = module("game.patrol")
  if not (module("game.characters") and patrol) then return missing("the world's characters") end
  return append({
    show(game, "world"),
    function() play.patrol = patrol end,
    wait("map 1001 loaded", function() return map:getMapWidth() > 0 end),
    wait("the characters placed", function() return game.player ~= nil or game.walking == false end),
    function()
      if not game.player then return false, "the characters could not be placed (see the characters: lines)" end
    end,
    wait("the patrolling guard", function() return patrol.guard ~= nil end),
    function()
      if not patrol.guard then return false, "the guard could not be placed" end
    end,
  }, shot(game, "world"))
end}

-- The tapped point, in map pixels: across the pond from where the player stands.
play.WALK_TO = {x = 380, y = 500}

steps[#steps + 1] = {"walk", function(game)
  local patrol = package.loaded["game.patrol"]
  if not (game.player and patrol and patrol.guard) then return failing("no player and guard on the map") end
  local map = KvMapService:instance():getShareMap()
  local guardFrom = patrol.guard:getPositionX()
  local actions = append({
    show(game, "world"),
    -- A tap at that map point through the map's touch entry (screen points from the view's top left).
    function() map:injectTouchEnd(play.WALK_TO.x - map:getViewBeginX(), play.WALK_TO.y - map:getViewBeginY()) end,
    wait("the player setting off", function() return logged("player walks to") ~= nil end),
    wait("the player's arrival", function() return logged("player arrived at") ~= nil end),
  }, shot(game, "walk"))
  return append(actions, function()
    local toX, toY = logged("player walks to (%-?%d+) (%-?%d+)")
    local atX, atY = logged("player arrived at (%-?%d+) (%-?%d+)")
    local to, at = map:coodMap2Cell(tonumber(toX), tonumber(toY)), map:coodMap2Cell(tonumber(atX), tonumber(atY))
    if to:getX() ~= at:getX() or to:getY() ~= at:getY() then
      return false, string.format("the player stopped at cell %d,%d, not the tapped %d,%d", at:getX(), at:getY(),
        to:getX(), to:getY())
    end
    local faced = logged("player faced ([%d ]+)")
    if not faced or not string.find(faced, " ") then return false, "the route never turned" end
    if patrol.guard:getPositionX() == guardFrom and patrol.turns == 0 then return false, "the guard stood still" end
  end)
end}

steps[#steps + 1] = {"chat", function(game)
  local chat = require("game.chat")
  local line = game.args.chat or "Meet at the gate <b>\229\159\142\233\151\168</b> & bring 2 potions"
  return append({
    show(game, chat.scene(game)),
    function()
      tap(chat.box)
      if not kvhost.input(line) then return false, "the chat box did not take the typing" end
      kvhost.key("return")
    end,
    wait("the typed line in the history", function() return chat.lines[#chat.lines] == line end),
  }, shot(game, "chat"))
end}

-- The world's joystick walks the hero; on the bag screen the second tab is tapped, the check box
-- ticked and the slider moved, whose value the weight bar follows; the grid and the table show.
steps[#steps + 1] = {"panels", function(game)
  local bag, joystick = module("game.bag"), module("game.joystick")
  if not (bag and joystick and joystick.hero) then return missing("the bag screen with the joystick") end
  local hero, from = joystick.hero, nil
  local stick = {x = game.origin.x + 120, y = game.origin.y + 120}
  return append({
    show(game, "world"),
    function()
      from = hero:getPositionX() + hero:getPositionY()
      kvhost.touch("began", 1, stick.x, stick.y)
      kvhost.touch("moved", 1, stick.x + 50, stick.y + 40)
    end,
    wait("the hero walking up and right", function()
      kvhost.touch("moved", 1, stick.x + 50, stick.y + 40)
      return hero:getPositionX() + hero:getPositionY() > from + 20
    end),
    function() kvhost.touch("ended", 1, stick.x + 50, stick.y + 40) end,
    show(game, "bag"),
    function()
      local first = bag.tabs:getSelControl()
      if not first then return false, "the bag's tabs have none selected" end
      local at = first:getParent():convertToWorldSpace(Point(first:getPositionX(), first:getPositionY()))
      local second = first:getContentSize().width + 8
      kvhost.touch("began", 1, at.x + second, at.y)
      kvhost.touch("ended", 1, at.x + second, at.y)
      tap(bag.box)
      bag.slider:setValue(0.75)
    end,
    wait("the second tab", function() return bag.tabs:getSelIndex() == 1 end),
    wait("the ticked check box", function() return bag.box:getSelect() end),
    wait("the weight bar at the slider's 75", function() return bag.weight:getCurrentNumber() == 75 end),
  }, shot(game, "panels"))
end}

steps[#steps + 1] = {"report", function(game)
  local screen = require("game.report")
  local actions = append({
    show(game, screen.scene(game)),
    function() tap(screen.button) end,
    wait("the report's sending", function() return screen.sent ~= nil end),
  }, shot(game, "report"))
  return append(actions, function()
    if not screen.sent then return false, "report not sent: " .. screen.failure end
    if #screen.missing > 0 then return false, "sent without " .. table.concat(screen.missing, ", ") end
  end)
end}

local current, actions, position, started, passed

local function finish(ok, reason)
  report(steps[current][1] .. (ok and " ok" or " failed: " .. reason))
  if ok then passed = passed + 1 end
  current, actions = current + 1, nil
end

function play.start(game)
  if game.args.play ~= "auto" then return end
  current, passed = 1, 0
end

-- Runs the current step's actions as far as they go this frame.
function play.tick(game, frame)
  now = frame
  if play.patrol then play.patrol.tick(game) end
  if not current then return end
  if current > #steps then
    report(string.format("%d of %d steps ok", passed, #steps))
    current = nil
    os.exit(passed == #steps and 0 or 1)
    return
  end
  if not actions then
    local ok, list = pcall(steps[current][2], game)
    if not ok then return finish(false, tostring(list)) end
    actions, position, started = list, 1, frame
  end
  while position <= #actions do
    local action = actions[position]
    if type(action) == "function" then
      local ok, result, reason = pcall(action)
      if not ok then return finish(false, tostring(result)) end
      if result == false then return finish(false, reason) end
      position = position + 1
    else
      local ok, done = pcall(action.done)
      if not ok then return finish(false, tostring(done)) end
      if done then
        position = position + 1
      elseif frame - started >= play.STEP_FRAMES then
        return finish(false, string.format("still waiting for %s after %d frames", action.wait, play.STEP_FRAMES))
      else
        return
      end
    end
  end
  finish(true)
end

return play
