-- The world's characters on map 1001: two NPCs placed by cell, two monsters from the model cache and
-- the player. Once the world shows, a tap (through the map facade's injectTouchEnd) sends the player
-- along an A* route round the pond, walking while it moves and standing on arrival, with the view
-- following. With --arg shots=DIR it writes walk1.png (start), walk2.png (midway) and walk3.png
-- (arrival). Models, actions and skeletons come from the tables in config/. With --arg play (a player
-- or a touches file) nobody taps; with a fixed world view (--arg worldview), there to compare the
-- bare map against, nothing happens.
local characters = {}

local PLAYER, NPC, MONSTER = 101, 102, 103
local STAND, WALK = 0, 1
local START = {x = 1150, y = 500}
local TARGET = {x = 380, y = 500}

local map, player, mover, state, startX
local facings = {}

local function log(text)
  print("sample: " .. text)
end

-- The host writes the next frame, so where the player stands on it is told at the end of the next
-- tick, for whoever checks the picture.
local pendingShot

local function shot(game, name)
  if not game.args.shots then return end
  local path = game.args.shots .. "/" .. name .. ".png"
  log("screenshot " .. path)
  kvhost.screenshot(path)
  pendingShot = name
end

local function tellShot(name)
  log(string.format("%s.png: player at %d %d facing %d, view at %d %d", name, player:getPositionX(),
    player:getPositionY(), player:getAngle(), map:getViewBeginX(), map:getViewBeginY()))
end

local function place(game)
  map = KvMapService:instance():getShareMap()
  if not map or map:getMapWidth() == 0 then return log("characters: no world map") end
  -- NPCs stand on their cells, facing as the tables name it (eDir_ codes).
  for _, npc in ipairs({{cell = {20, 20}, dir = eDir_Right}, {cell = {70, 50}, dir = eDir_LeftUp}}) do
    local at = map:coodCell2Map(npc.cell[1], npc.cell[2])
    local sprite = map:enterMap(NPC, at:getX(), at:getY(), 0, eRenderLayer_Sprite, eMapRenderDelMode_NPC)
    sprite:changeAction(STAND, 1.0, true)
    sprite:setAngle(RenderSprite:angleOfDir(npc.dir))
  end
  map:loadCharacterModel(MONSTER, eMapRenderDelMode_Monster)
  for _, at in ipairs({{700, 800}, {1300, 260}}) do
    local monster = map:enterMap(MONSTER, at[1], at[2], 0, eRenderLayer_Sprite, eMapRenderDelMode_Monster)
    monster:setAngle(4)
  end
  player = RpgSprite:create()
  if not player:load(PLAYER, 0) then return log("characters: player model missing") end
  player:setPosition(START.x, START.y)
  player:changeAction(STAND, 1.0, true)
  player:setAngle(RenderSprite:angleOfDir(eDir_Down))
  player:setEnableOpacity(true)
  map:enterMap(player, eRenderLayer_Sprite, false)
  game.player = player
  map:setViewCenter(START.x, START.y)
  map:setScriptHandler(function(touch, kind)
    if kind ~= eMapTouchEventEnd or mover then return end
    local event = tolua.cast(touch, "KvTouchEvent")
    local x, y = event:getMapX(), event:getMapY()
    -- Owned by the script, not retained: a run that ends mid-walk frees it with the script state.
    local route = SpriteMove:new_local()
    route:SetSpeed(24)
    if route:CreatePath(math.floor(player:getPositionX()), math.floor(player:getPositionY()), 0, x, y) then
      mover = route
      log(string.format("player walks to %d %d", x, y))
      state = "walking"
      startX = player:getPositionX()
    end
  end)
  game.walking = true
  log("characters placed")
end

-- The screen point over a map pixel: the view's top left is the screen's.
local function tapAt(x, y)
  map:injectTouchEnd(x - map:getViewBeginX(), y - map:getViewBeginY())
end

local function walk(game)
  local arrived, x, y, dir = mover:Tick(math.floor(player:getPositionX()), math.floor(player:getPositionY()),
    player:getAngle())
  player:setPosition(x, y)
  player:setAngle(dir)
  if facings[#facings] ~= dir then facings[#facings + 1] = dir end
  map:setViewCenter(x, y)
  if arrived then
    player:changeAction(STAND, 1.0, true)
    mover = nil
    state = "arrived"
    log(string.format("player arrived at %d %d", x, y))
    log("player faced " .. table.concat(facings, " "))
    return
  end
  player:changeAction(WALK, 1.0, true)
  if state == "walking" and x <= (startX + TARGET.x) / 2 then
    state = "midway"
    shot(game, "walk2")
  end
end

local function step(game)
  if game.scene ~= "world" or game.args.worldview or state == "done" then return end
  if not state then
    state = "placed"
    place(game)
    -- Someone (or a touches file) plays: the characters stand, and nobody taps for them.
    if not player or game.args.play then state = "done"; game.walking = false; return end
    tapAt(TARGET.x, TARGET.y)
    shot(game, "walk1")
    return
  end
  if state == "walking" or state == "midway" then return walk(game) end
  if state == "arrived" then
    shot(game, "walk3")
    state = "done"
  end
end

function characters.tick(game)
  local shown = pendingShot
  pendingShot = nil
  step(game)
  if shown then tellShot(shown) end
  -- The run may end once the last shot's frame is told.
  if state == "done" and not pendingShot then game.walking = false end
end

return characters
