-- The sample's two game scenes, put into the root scene by the presenter: "login" (a backdrop with
-- a rich-text welcome, a title bar that slides in and rests at the top by frame 30, in its UI
-- container, a banner with three gems in one KvSpriteBatchNode and the name form of game.loginform;
-- a touch flashes the banner, a tap outside the form goes on, the form's start button goes on with
-- the typed name in game.playerName) and "world" (the game container's ground showing map 1001,
-- game/world.lua, with a dialog panel above it, its marker loaded asynchronously). Each tells the log
-- when it enters and leaves.
local scenes = {}
local world = require("game.world")

local bar, barRest, news, banner

local function log(text)
  print("sample: " .. text)
end

local function onSceneEvent(scene, kind, context)
  log(string.format("scene %s %s", context, kind == SceneEventEnter and "entered" or "left"))
end

-- entered, when given, runs after each enter is logged.
local function watched(presenter, context, entered)
  local scene = presenter:addAndGetScene(context)
  scene:addSceneEventHandler(SceneEventEnter, function(...)
    onSceneEvent(...)
    if entered then entered() end
  end)
  scene:addSceneEventHandler(SceneEventExit, onSceneEvent)
  return scene
end

local function buildLogin(scene, game)
  local size, origin = game.size, game.origin
  local backdrop = LayerColor:create(Color4B(24, 40, 72, 255), size.width, size.height)
  backdrop:setPosition(origin.x, origin.y)
  scene:addUILayer(backdrop)
  bar = LayerColor:create(Color4B(230, 180, 40, 255), size.width, 80)
  bar:setPosition(origin.x, origin.y + size.height)
  barRest = origin.y + size.height - 80
  scene:addUILayer(bar)
  local title = KvLabel:create("Orvane \228\184\150\231\149\140", "Arial", 40, Color3B(40, 24, 8), Size(0, 0))
  title:setPosition(size.width / 2, 40)
  bar:addChild(title)
  -- Rich text as the server sends it: spans, Chinese, emoji and a link the player can tap.
  local panel = KvRichLabel:create()
  panel:setDimensions(Size(size.width * 0.6, 0))
  panel:setAnchorPoint(Point(0, 0))
  panel:appendFormatText("<font color='#FFD050' size='28'>Welcome</font> to the sample, \230\172\162\232\191\142 " ..
    "\240\159\152\128<br><a data='news' line='true'>News</a><font color='#A0C8FF'>: tap to go on.</font>")
  panel:setEventHandler(function(data) log("link " .. data) end)
  panel:setPosition(origin.x + size.width * 0.2, origin.y + size.height * 0.45)
  backdrop:addChild(panel)
  news = panel
  -- The gems share the sheet and batch; the banner is another picture and draws itself after them.
  local sheet = TextureCache:sharedTextureCache():addImage("images/sheet.png")
  if sheet then
    local art = KvSpriteBatchNode:createWithTexture(sheet, 4)
    local centre = origin.x + size.width / 2
    for i = 0, 2 do
      local gem = Sprite:createWithTexture(sheet, Rect(i * 32, 0, 32, 32))
      gem:setPosition(centre + (i - 1) * 48, origin.y + size.height * 0.25 - 50)
      art:addChild(gem)
    end
    banner = Sprite:create("images/title.png")
    if banner then
      banner:setPosition(centre, origin.y + size.height * 0.25 + 40)
      art:addChild(banner)
    end
    scene:addUILayer(art)
  end
  require("game.loginform").build(backdrop, game, function(name)
    game.playerName = name
    scenes.show(game, "world")
  end)
  -- Claims every touch; a touch flashes the banner, the one that ends goes on to the world.
  scene:registerScriptTouchHandler(function(code)
    if code == 0 and banner then banner:runAction(ShaderColorFadeOut:create(0.5, Color3B(255, 255, 255))) end
    if code == 2 then scenes.show(game, "world") end
    return true
  end)
end

local function buildWorld(scene, game)
  local size, origin = game.size, game.origin
  local ground = LayerColor:create(Color4B(40, 110, 60, 255), size.width, size.height)
  ground:setPosition(origin.x, origin.y)
  scene:addGameLayer(ground)
  world.build(game, ground)
  local panel = LayerColor:create(Color4B(240, 236, 220, 255), size.width / 2, size.height / 4)
  panel:setPosition(origin.x + size.width / 4, origin.y + size.height / 8)
  scene:addDialogLayer(panel)
  -- Decoded off the frame: the marker joins the panel a frame or more later.
  TextureCache:sharedTextureCache():addImageAsync("images/marker.png", function(texture)
    if not texture then return end
    local marker = Sprite:createWithTexture(texture)
    marker:setPosition(size.width / 4, size.height / 8)
    panel:addChild(marker)
  end)
  require("game.joystick").add(scene, game)
end

function scenes.start(game)
  buildLogin(watched(game.presenter, "login"), game)
  local world = watched(game.presenter, "world")
  buildWorld(world, game)
  local bag = require("game.bag")
  bag.build(watched(game.presenter, "bag", bag.entered), world, game, scenes)
  local platform = UserDefault:getInstance():getStringForKey("PlatForm")
  log("platform " .. platform .. ", search paths " .. table.concat(FileUtils:getInstance():getSearchPaths(), ","))
  scenes.show(game, game.args.scene or "login")
end

-- Where the login scene's link is, in design points: the demo taps it.
function scenes.linkPoint()
  local p = news:convertToWorldSpace(Point(5, 6))
  return p.x, p.y
end

function scenes.show(game, context)
  if game.presenter:switchTo(context) then game.scene = context end
end

function scenes.tick(game, frame)
  if game.scene == "world" then world.tick(game, frame) end
  if game.scene ~= "login" then return end
  local step = math.min(frame, 20) / 20
  bar:setPositionY(math.max(barRest, bar:getPositionY() - 4 * step))
end

return scenes
