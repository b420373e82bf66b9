-- The login scene's form, built from the engine's controls: a name box (a tap gives it the
-- keyboard; at most 12 characters) and a start button that goes on with the typed name, logged as
-- "sample: login as NAME". Without a name the button says so and the scene stays. game.nameTyped
-- turns true when typing into the box ends with a name.
local form = {}

local function log(text)
  print("sample: " .. text)
end

-- Adds the form to layer, a backdrop over the visible area; onStart(name) runs when the start button is
-- released over it with a name in the box.
function form.build(layer, game, onStart)
  local size = game.size
  local x = size.width - 150
  local box = EditBox:create(Size(240, 44), Scale9Sprite:create("images/field.png"))
  box:setFontColor(Color3B(20, 20, 60))
  box:setPlaceHolder("your name")
  box:setMaxLength(12)
  box:setPosition(x, size.height * 0.5 + 20)
  box:registerScriptEditBoxHandler(function(name, edited)
    if name == "return" and edited:getText() ~= "" then
      log("name typed: " .. edited:getText())
      game.nameTyped = true
    end
  end)
  layer:addChild(box)
  local start = ControlButton:create("Start", "Arial", 24)
  start:setBackgroundSpriteForState(Scale9Sprite:create("images/button.png"), kControlStateNormal)
  start:setPreferredSize(Size(140, 44))
  start:setPosition(x, size.height * 0.5 - 40)
  start:addTargetWithActionForControlEvents(function()
    local name = box:getText()
    if name == "" then
      log("login needs a name")
      return
    end
    log("login as " .. name)
    onStart(name)
  end, kControlEventTouchUpInside)
  layer:addChild(start)
  form.box, form.start = box, start
end

return form
