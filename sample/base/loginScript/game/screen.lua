-- The sample's first screen: a backdrop over the visible area and a title bar that slides in.
local screen = {}

local bar

function screen.build(scene, size, origin)
  local backdrop = LayerColor:create(Color4B(24, 40, 72, 255), size.width, size.height)
  backdrop:setPosition(origin.x, origin.y)
  scene:addChild(backdrop, 0, 1)
  bar = LayerColor:create(Color4B(230, 180, 40, 255), size.width, 80)
  bar:setPosition(origin.x, origin.y + size.height)
  scene:addChild(bar, 1, 2)
  local platform = UserDefault:getInstance():getStringForKey("PlatForm")
  print("sample: platform " .. platform .. ", search paths " .. table.concat(FileUtils:getInstance():getSearchPaths(), ","))
end

function screen.tick(frame)
  local step = math.min(frame, 20) / 20
  bar:setPositionY(bar:getPositionY() - 4 * step)
end

return screen
