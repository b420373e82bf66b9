-- The last lines the scripts printed, kept so that a bug report can carry them. Loaded first by
-- main.lua before the update (outside game/, so a patch rerun keeps it): from then on every print
-- also lands here.
local logtail = {}

logtail.LINES = 80

local lines = {}
local print = print

function _G.print(...)
  local parts = {}
  for i = 1, select("#", ...) do
    parts[i] = tostring((select(i, ...)))
  end
  lines[#lines + 1] = table.concat(parts, "\t")
  if #lines > logtail.LINES then table.remove(lines, 1) end
  print(...)
end

-- The kept lines, oldest first, each ended by a newline.
function logtail.text()
  if #lines == 0 then return "" end
  return table.concat(lines, "\n") .. "\n"
end

return logtail
