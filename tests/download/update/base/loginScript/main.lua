-- Entry of the update test's packages: reports the content version, runs the sample's update step
-- and ends the run with its result.
local version = require("game.version")
print(string.format("test: content %s v%d", version.name, version.version))
local started = require("update").start({args = kvhost.args}, function(ok)
  os.exit(ok)
end)
if not started then os.exit(3) end
