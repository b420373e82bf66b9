-- The world scene's map: map 1001 read through the map service and facade, drawn over the scene's
-- ground and panned (4, 3) pixels a frame, turning back at the map's edges. With --arg
-- worldview=X,Y the view centre stays at (X, Y) (a fixed view to compare against).
local world = {}

local map, step, fixed

local function log(text)
  print("sample: " .. text)
end

function world.build(game, ground)
  local service = KvMapService:instance()
  if not service:startUp("config/mapIndex.csv") then return log("world map index missing") end
  service:setScriptHandler(function() log("world map pictures loaded") end)
  map = service:getShareMap()
  if not map:loadMap(1001) then
    map = nil
    return log("world map 1001 missing")
  end
  local x, y = (game.args.worldview or ""):match("^(%d+),(%d+)$")
  fixed = x ~= nil
  map:setViewCenter(tonumber(x) or 540, tonumber(y) or 420)
  step = {x = 4, y = 3}
  map:attach(ground)
  map:OnMapDataLoaded()
  log(string.format("world map %d x %d, view at %d,%d", map:getMapWidth(), map:getMapHeight(),
    map:getViewBeginX(), map:getViewBeginY()))
end

function world.tick()
  if not map or fixed then return end
  local x, y = map:getViewCenterX() + step.x, map:getViewCenterY() + step.y
  map:setViewCenter(x, y)
  -- The centre was clamped: the edge is reached, so turn back.
  if map:getViewCenterX() ~= x then step.x = -step.x end
  if map:getViewCenterY() ~= y then step.y = -step.y end
end

return world
