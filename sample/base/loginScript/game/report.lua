-- The report screen (scene "report"): a Report button that mails the development team the player's
-- name, map position and content version (an HTML table, every value escaped), with the log's last
-- lines and the walk screenshot attached. The mail account comes from the host's arguments:
-- --arg mail=smtp://HOST:PORT, mailuser=NAME, mailpasswordfile=PATH (the password stays in a file so
-- it shows in no command line or log), mailto=ADDRESS, and the screenshots' folder shots=DIR.
-- report.sent is nil until the button has been pressed, then true or false (report.failure says
-- why); report.missing lists the attachments that could not be read.
local report = {}

report.SENDER = "sample@localhost"
report.SUBJECT = "Sample game report"

local function log(text)
  print("sample: " .. text)
end

local ESCAPES = {["&"] = "&amp;", ["<"] = "&lt;", [">"] = "&gt;", ['"'] = "&quot;", ["'"] = "&#39;"}

function report.escape(text)
  return (string.gsub(tostring(text), "[&<>\"']", ESCAPES))
end

local function readFile(path)
  local file = path and io.open(path, "rb")
  if not file then return nil end
  local data = file:read("*a")
  file:close()
  return data
end

-- Where the player stands (game.player on map game.mapId), in map pixels and cells.
local function position(game)
  if not (game.mapId and game.player) then return "not on a map" end
  local x, y = math.floor(game.player:getPositionX()), math.floor(game.player:getPositionY())
  local cell = KvMapService:instance():getShareMap():coodMap2Cell(x, y)
  return string.format("map %d at %d, %d (cell %d, %d)", game.mapId, x, y, cell:getX(), cell:getY())
end

-- The mail's HTML body for game's current state.
function report.body(game)
  local version = require("game.version")
  local rows = {
    {"Player", game.playerName or "not logged in"},
    {"Position", position(game)},
    {"Version", string.format("%s v%d", version.name, version.version)},
  }
  local chat = package.loaded["game.chat"]
  if chat and #chat.lines > 0 then rows[#rows + 1] = {"Last chat line", chat.lines[#chat.lines]} end
  local html = {"<html><body><h1>Sample game report</h1><table>"}
  for _, row in ipairs(rows) do
    html[#html + 1] = "<tr><th>" .. report.escape(row[1]) .. "</th><td>" .. report.escape(row[2]) .. "</td></tr>"
  end
  html[#html + 1] = "</table><p>The log's last lines and the walk screenshot are attached.</p></body></html>"
  return table.concat(html, "\n")
end

-- Sends the report; true when the server took it, else false and why (also logged).
function report.send(game)
  local args = game.args
  report.missing = {}
  local function refuse(reason)
    log("report not sent: " .. reason)
    return false, reason
  end
  if not (args.mail and args.mailuser and args.mailto) then
    return refuse("no mail server (--arg mail=URL mailuser=NAME mailpasswordfile=PATH mailto=ADDRESS)")
  end
  local password = readFile(args.mailpasswordfile)
  if not password then return refuse("the mail password file cannot be read") end
  local mail = KvEasyMail:new(args.mailuser, (string.gsub(password, "%s+$", "")), args.mail, report.SENDER)
  mail:AddRecipient(args.mailto)
  mail:SetMailContent(report.SUBJECT, report.body(game))
  mail:AddAttachment("log.txt", "text/plain", require("logtail").text())
  local walk = readFile(args.shots and args.shots .. "/walk.png")
  if walk then
    mail:AddAttachment("walk.png", "image/png", walk)
  else
    report.missing[#report.missing + 1] = "walk.png"
  end
  local sent = mail:SendMail()
  mail:delete()
  if not sent then return refuse("the mail server did not take it") end
  log("report sent to " .. args.mailto)
  return true
end

local function build(scene, game)
  local size, origin = game.size, game.origin
  local backdrop = LayerColor:create(Color4B(34, 26, 40, 255), size.width, size.height)
  backdrop:setPosition(origin.x, origin.y)
  scene:addUILayer(backdrop)
  local title = KvLabel:create("Report a problem", "Arial", 32, Color3B(240, 220, 180), Size(0, 0))
  title:setPosition(size.width / 2, size.height - 60)
  backdrop:addChild(title)
  local status = KvLabel:create("Your name, position and version go to the developers.", "Arial", 22,
    Color3B(200, 200, 210), Size(0, 0))
  status:setPosition(size.width / 2, size.height / 2 + 60)
  backdrop:addChild(status)
  local button = ControlButton:create("Report", "Arial", 26)
  button:setBackgroundSpriteForState(Scale9Sprite:create("images/button.png"), kControlStateNormal)
  button:setPreferredSize(Size(180, 56))
  button:setPosition(size.width / 2, size.height / 2 - 40)
  button:addTargetWithActionForControlEvents(function()
    report.sent, report.failure = report.send(game)
    status:setString(report.sent and "Report sent. Thank you!" or "The report could not be sent.")
    status:setColor(report.sent and Color3B(120, 230, 120) or Color3B(240, 110, 110))
  end, kControlEventTouchUpInside)
  backdrop:addChild(button)
  report.button = button
end

-- Builds the screen into the presenter once; later calls only return it.
function report.scene(game)
  if not report.button then build(game.presenter:addAndGetScene("report"), game) end
  return "report"
end

return report
