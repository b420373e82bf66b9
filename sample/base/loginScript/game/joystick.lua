-- The world scene's joystick: a fixed stick at the bottom left of the visible area that walks the
-- hero marker in its eight directions while held, and stops it at release (a cancelled touch too).
local joystick = {}

-- Points per frame the hero walks, and each direction's step (eDir_Up .. eDir_RightUp).
local SPEED = 4
local STEPS = {
  [eDir_Up] = {0, 1}, [eDir_LeftUp] = {-0.7071, 0.7071}, [eDir_Left] = {-1, 0}, [eDir_LeftDown] = {-0.7071, -0.7071},
  [eDir_Down] = {0, -1}, [eDir_RightDown] = {0.7071, -0.7071}, [eDir_Right] = {1, 0}, [eDir_RightUp] = {0.7071, 0.7071},
}

-- Adds the stick and the hero to scene's UI and game containers; returns the stick.
function joystick.add(scene, game)
  local size, origin = game.size, game.origin
  local hero = Sprite:create("images/marker.png")
  hero:setPosition(origin.x + size.width / 2, origin.y + size.height * 0.6)
  scene:addGameLayer(hero)
  local stick = KvJoyRocker:JoyRockerWithCenter(60, Sprite:create("images/stick_knob.png"),
    Sprite:create("images/stick_disc.png"), false)
  stick:setPosition(origin.x + 40 + 80, origin.y + 40 + 80)
  stick:setInActiveRadius(8)
  local walking = false
  stick:setDelegateHandler(function(event, _, direction)
    if event == kRockerFinish then
      if walking then print("sample: hero stopped") end
      walking = false
      return
    end
    local step = STEPS[direction]
    if not step then return end
    if not walking then print("sample: hero walks " .. direction) end
    walking = true
    local x = math.max(origin.x, math.min(origin.x + size.width, hero:getPositionX() + step[1] * SPEED))
    local y = math.max(origin.y, math.min(origin.y + size.height, hero:getPositionY() + step[2] * SPEED))
    hero:setPosition(x, y)
  end)
  scene:addUILayer(stick)
  joystick.hero = hero
  return stick
end

return joystick
