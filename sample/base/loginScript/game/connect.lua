-- The sample's game server talk: connects through the game simulator to the server the host names
-- (--arg server=HOST:PORT), sends one greeting and logs the server's answer. As a module of
-- main.lua it starts with the login scene; game.connecting stays true until the exchange ends, and
-- game.serverReply then holds the answer (nil when the connection failed or closed first).
local connect = {}

-- The greeting's message id; the development server answers it with a message of the same id
-- carrying one string.
connect.GREETING_ID = 0x0101

local function log(text)
  print("sample: " .. text)
end

-- Starts the exchange with address ("HOST:PORT", "[IPv6]:PORT"). done(reply) runs once: with the
-- answer's text, or with nil when the connection failed or closed first. Returns false (and never
-- calls done) when the address is missing or malformed or the server cannot be reached.
function connect.greet(address, done)
  local host, port = string.match(address or "", "^%[([^%]]+)%]:(%d+)$")
  if not host then
    host, port = string.match(address or "", "^([^:]+):(%d+)$")
  end
  if not host then
    log("no game server (--arg server=HOST:PORT)")
    return false
  end
  local finished = false
  local function finish(reply)
    if finished then return end
    finished = true
    if done then done(reply) end
  end

  local simulator = KvGameSimulator:sharedGameSimulator()
  simulator:enableTcpCommService()
  KvPriorityNotificationCenter:sharedPriorityNotificationCenter():addObserver(connect.GREETING_ID, function(reader)
    local text = StreamDataAdapter:ReadStr(reader)
    log("server answered \"" .. text .. "\"")
    finish(text)
  end)
  local reachable = simulator:tcpConnect(host, tonumber(port), function(code)
    if code ~= 0 then
      log(string.format("connection to %s closed (code %d)", address, code))
      finish(nil)
      return
    end
    log("connected to " .. address)
    local writer = simulator:getBinaryWriter(connect.GREETING_ID)
    StreamDataAdapter:WriteStr(writer, "hello from the sample")
    if not simulator:sendTcpActionEventInLua(writer) then
      log("greeting not sent")
      finish(nil)
    end
  end)
  if not reachable then
    log("game server " .. address .. " cannot be reached")
    return false
  end
  return true
end

function connect.start(game)
  if not game.args.server then return end
  game.connecting = connect.greet(game.args.server, function(reply)
    game.connecting = false
    game.serverReply = reply
  end)
end

return connect
