-- The chat screen (scene "chat"): the channel's history in a rich label as the server sends it
-- (coloured spans, a link, Chinese) and an edit box below it; a line typed there and ended with
-- return is echoed into the history under the player's name. chat.lines holds the echoed lines as
-- typed.
local chat = {}

chat.lines = {}

local function log(text)
  print("sample: " .. text)
end

-- The label has no escape form: a typed "<" would open an element, so it shows as its full-width
-- twin and a player's line never becomes mark-up.
function chat.plain(text)
  return (string.gsub(text, "<", "\239\188\156"))
end

local function build(scene, game)
  local size, origin = game.size, game.origin
  local backdrop = LayerColor:create(Color4B(18, 22, 34, 255), size.width, size.height)
  backdrop:setPosition(origin.x, origin.y)
  scene:addUILayer(backdrop)
  local history = KvRichLabel:create()
  history:setDimensions(Size(size.width - 80, 0))
  history:setAnchorPoint(Point(0, 1))
  history:setPosition(40, size.height - 40)
  history:appendFormatText("<font color='#FFD050'>[World]</font> <font color='#80E080'>Mira</font>: " ..
    "the gate opens at dusk, \229\159\142\233\151\168\229\133\179\233\151\173\228\186\134<br>" ..
    "<font color='#FF7070'>[System]</font> Read the <a data='rules' line='true'>rules</a> " ..
    "<font color='#A0C8FF'>before you trade.</font>")
  history:setEventHandler(function(data) log("chat link " .. data) end)
  backdrop:addChild(history)
  local box = EditBox:create(Size(size.width - 80, 44), Scale9Sprite:create("images/field.png"))
  box:setFontColor(Color3B(20, 20, 60))
  box:setPlaceHolder("say something")
  box:setPosition(size.width / 2, 50)
  box:registerScriptEditBoxHandler(function(name, edited)
    if name ~= "return" or edited:getText() == "" then return end
    local text = edited:getText()
    chat.lines[#chat.lines + 1] = text
    history:appendFormatText("<br><font color='#FFFFFF'>" .. chat.plain(game.playerName or "you") .. "</font>: " ..
      chat.plain(text))
    edited:setText("")
    log("chat said: " .. text)
  end)
  backdrop:addChild(box)
  chat.box, chat.history = box, history
end

-- Builds the screen into the presenter once; later calls only return it.
function chat.scene(game)
  if not chat.box then build(game.presenter:addAndGetScene("chat"), game) end
  return "chat"
end

return chat
