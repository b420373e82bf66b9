-- The bag screen: tabs over a 1,000-row list of the player's things (rows made by this script,
-- recycled as they scroll), a grid of quick slots, a check box that shows the locked item (in grey
-- until it is ticked), a weight bar driven by a slider, a search box and a way back to the world.
-- The world scene gets a "Bag" button that opens it. Everything is placed against the visible area,
-- so the screen fits any device.
local bag = {}

local TABS = {"Items", "Gear", "Gems"}
local ROWS = 1000
local ROW = Size(400, 40)
local LABEL_TAG = 1

local function log(text)
  print("sample: " .. text)
end

local function button(title, w, h)
  local b = ControlButton:create(title, "Arial", 24)
  b:setBackgroundSpriteForState(Scale9Sprite:create("images/button.png"), kControlStateNormal)
  b:setBackgroundSpriteForState(Scale9Sprite:create("images/bar_fill.png"), kControlStateSelected)
  b:setPreferredSize(Size(w, h))
  return b
end

local function label(text, size)
  return KvLabel:create(text, "Arial", size or 22, Color3B(230, 230, 240), Size(0, 0))
end

-- The list's rows: made when none is free, else a recycled one relabelled.
local function listSource(event, tablePtr, index, dataPtr)
  local data = tolua.cast(dataPtr, "KvTableData")
  if event == 1 then data:setSize(ROW) return true end
  if event == 3 then data:setIndex(ROWS) return true end
  if event ~= 2 then return false end
  local list = tolua.cast(tablePtr, "KvTableView")
  local cell = list:dequeueCell(-1)
  local text
  if cell then
    text = tolua.cast(cell:getChildByTag(LABEL_TAG), "KvLabel")
  else
    cell = KvTableViewCell:create()
    local stripe = LayerColor:create(Color4B(34, 40, 60, 255), ROW.width - 4, ROW.height - 4)
    stripe:setPosition(2, 2)
    cell:addChild(stripe)
    text = label("", 20)
    text:setAnchorPoint(Point(0, 0.5))
    text:setPosition(16, ROW.height / 2)
    cell:addChild(text, 1, LABEL_TAG)
  end
  local name = string.format("%s %d", TABS[(bag.tabs and bag.tabs:getSelIndex() or 0) + 1] or TABS[1], index + 1)
  text:setString(name)
  cell:setIdentify(name)
  data:setCell(cell)
  return true
end

local function addList(panel, left, bottom, height)
  local list = KvTableView:create(nil, Size(ROW.width, height))
  list:setDataHandler(listSource)
  list:setTableViewHandler(function(_, cellPtr)
    log("bag row " .. tolua.cast(cellPtr, "KvTableViewCell"):getIdentify())
  end)
  list:setPosition(left, bottom)
  list:reloadData()
  panel:addChild(list)
  bag.list = list
end

-- Eight quick slots, four to a row; a tap names the slot.
local function addSlots(panel, left, bottom)
  local slots = KvGridBox:create(4, Size(64, 64))
  slots:setAllMargin(8)
  slots:setDataSourceHandler(function(_, index, w, h, nodePtr)
    local node = tolua.cast(nodePtr, "Node")
    node:setContentSize(Size(w, h))
    local back = LayerColor:create(Color4B(44, 52, 80, 255), w, h)
    node:addChild(back)
    if index % 3 == 0 then
      local thing = Sprite:create("images/item.png")
      thing:setPosition(w / 2, h / 2)
      node:addChild(thing)
    end
    return true
  end)
  slots:setDelegateHandler(function(event, _, index)
    if event == kDidClickItem then log("bag slot " .. index) end
    return true
  end)
  slots:setAnchorPoint(Point(0, 0))
  slots:setPosition(left, bottom)
  panel:addChild(slots)
  slots:addGrid(8)
  bag.slots = slots
end

-- The tabs; the chosen one's name goes to the log and the heading, and the list shows its things.
local function addTabs(panel, left, top, heading)
  local tabs = KvTabView:create(nil, 8, tab_horizontal)
  for _, name in ipairs(TABS) do
    local tab = button(name, 140, 44)
    tabs:insertControl(tab)
    -- Heard after the tab view has selected the tab.
    tab:addTargetWithActionForControlEvents(function()
      heading:setString(TABS[tabs:getSelIndex() + 1])
      log("bag tab " .. TABS[tabs:getSelIndex() + 1])
      if bag.list then bag.list:reloadData() end
    end, kControlEventTouchUpInside)
  end
  tabs:setAnchorPoint(Point(0, 1))
  tabs:setPosition(left, top)
  panel:addChild(tabs)
  bag.tabs = tabs
end

-- Check box, locked item, weight bar, slider and search box in a column from (left, top) down.
local function addControls(panel, left, top)
  local locked = KvGraySprite:create("images/item.png")
  local item = Sprite:create("images/item.png")
  locked:setPosition(left + 340, top - 30)
  item:setPosition(left + 340, top - 30)
  item:setVisible(false)
  panel:addChild(locked)
  panel:addChild(item)

  local cache = SpriteFrameCache:sharedSpriteFrameCache()
  cache:addSpriteFrame(SpriteFrame:create("images/check_box.png", Rect(0, 0, 40, 40)), "bag_check_box")
  cache:addSpriteFrame(SpriteFrame:create("images/check_tick.png", Rect(0, 0, 28, 28)), "bag_check_tick")
  local box = KvCheckBox:create()
  box:initControl("bag_check_box", "bag_check_tick", function(sender)
    local ticked = tolua.cast(sender, "KvCheckBox"):getSelect()
    item:setVisible(ticked)
    locked:setVisible(not ticked)
    log("bag locked items " .. (ticked and "shown" or "greyed"))
  end)
  box:setPosition(left + 20, top - 30)
  panel:addChild(box)
  local caption = label("Unlock")
  caption:setAnchorPoint(Point(0, 0.5))
  caption:setPosition(left + 56, top - 30)
  panel:addChild(caption)

  local weight = KvProgressBar:create(Scale9Sprite:create("images/bar_fill.png"), Size(300, 16))
  local frame = Scale9Sprite:create("images/bar_back.png")
  frame:setPreferredSize(Size(308, 24))
  weight:setBackground(frame)
  weight:setAnchorPoint(Point(0, 0.5))
  weight:setPosition(left, top - 100)
  weight:setTextParam("Arial", 14, Color3B(255, 255, 255), Color3B(0, 0, 0), 0)
  weight:setCurrentNumber(37)
  panel:addChild(weight)

  local track = Scale9Sprite:create("images/bar_back.png")
  track:setPreferredSize(Size(300, 20))
  local slider = KvControlSlider:create(track, Scale9Sprite:create("images/bar_fill.png"),
    Sprite:create("images/slider_knob.png"), Size(280, 12))
  slider:setAnchorPoint(Point(0, 0.5))
  slider:setPosition(left, top - 160)
  slider:setValue(0.37)
  slider:addTargetWithActionForControlEvents(function()
    weight:setCurrentNumber(math.floor(slider:getValue() * 100 + 0.5))
  end, kControlEventValueChanged)
  panel:addChild(slider)
  bag.weight, bag.slider, bag.box = weight, slider, box

  local search = EditBox:create(Size(300, 44), Scale9Sprite:create("images/bar_back.png"))
  search:setPlaceHolder("Search the bag")
  search:setAnchorPoint(Point(0, 0.5))
  search:setPosition(left, top - 230)
  panel:addChild(search)
end

-- The grid makes its cells on screen only: the scene calls this each time it enters.
function bag.entered()
  if bag.slots then bag.slots:reloadGridBox() end
end

-- Builds the bag scene and the world's way into it; scenes.show switches between them.
function bag.build(scene, world, game, scenes)
  local size, origin = game.size, game.origin
  local panel = LayerColor:create(Color4B(18, 22, 34, 255), size.width, size.height)
  panel:setPosition(origin.x, origin.y)
  scene:addUILayer(panel)
  local heading = label(TABS[1], 30)
  heading:setAnchorPoint(Point(0, 1))
  heading:setPosition(24, size.height - 16)
  panel:addChild(heading)
  addTabs(panel, 24, size.height - 64, heading)
  addList(panel, 24, 24, size.height - 64 - 44 - 16 - 24)
  addControls(panel, size.width - 420, size.height - 80)
  addSlots(panel, size.width - 420, 24)

  local back = button("Back", 120, 44)
  back:setPosition(size.width - 84, size.height - 38)
  back:addTargetWithActionForControlEvents(function() scenes.show(game, "world") end, kControlEventTouchUpInside)
  panel:addChild(back)
  local open = button("Bag", 120, 44)
  open:setPosition(origin.x + size.width - 84, origin.y + size.height - 38)
  open:addTargetWithActionForControlEvents(function() scenes.show(game, "bag") end, kControlEventTouchUpInside)
  world:addUILayer(open)
end

return bag
