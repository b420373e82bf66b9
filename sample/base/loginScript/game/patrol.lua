-- A guard NPC on map 1001 that patrols west of the pond, walking between two map points and turning
-- at each end, while the world shows; ticked by the play-through. It joins the map once
-- game.characters has placed the others (game.walking set). patrol.turns counts its turns,
-- patrol.guard is its sprite.
local patrol = {}

patrol.MODEL = 102
patrol.FROM = {x = 250, y = 360}
patrol.TO = {x = 650, y = 360}
-- Map pixels a frame.
patrol.SPEED = 3

-- The NPC model has a standing action only: the guard glides in it.
local STAND = 0
local heading

function patrol.tick(game)
  if game.scene ~= "world" or game.walking == nil or patrol.guard == false then return end
  if not patrol.guard then
    local map = KvMapService:instance():getShareMap()
    patrol.guard = map:enterMap(patrol.MODEL, patrol.FROM.x, patrol.FROM.y, 0, eRenderLayer_Sprite,
      eMapRenderDelMode_NPC)
    if not patrol.guard then
      patrol.guard = false
      return print("sample: patrol: no guard model")
    end
    patrol.turns, heading = 0, 1
    patrol.guard:changeAction(STAND, 1.0, true)
    patrol.guard:setAngle(RenderSprite:angleOfDir(eDir_Right))
    print("sample: patrol: guard placed")
    return
  end
  local x = patrol.guard:getPositionX() + heading * patrol.SPEED
  local limit = heading > 0 and patrol.TO.x or patrol.FROM.x
  if (x - limit) * heading >= 0 then
    x, heading = limit, -heading
    patrol.turns = patrol.turns + 1
    patrol.guard:setAngle(RenderSprite:angleOfDir(heading > 0 and eDir_Right or eDir_Left))
  end
  patrol.guard:setPositionX(x)
end

return patrol
