-- The sample's update step (--arg update=URL): asks that server for its patch list, downloads the
-- patches (each checked against its MD5 digest), merges them into the packages, mounts the packages
-- again and runs the patched scripts anew. Without the argument it does nothing.
local update = {}

-- Mounted again after the download and the merge, which both let go of them; in start-up order.
update.PACKAGES = {"extend.zpk", "base.zpk"}
-- Modules dropped from package.loaded after a merge, so the next require loads the patched text.
update.PATCHED_MODULES = "^game%."
-- A merge that reports neither success nor progress for this long has failed (a version mismatch
-- ends the merge with an error report only).
update.MERGE_TIMEOUT = 20

local function log(text)
  print("update: " .. text)
end

local function scheduler()
  return Director:getInstance():getScheduler()
end

-- Runs fn on a later frame, outside the callback that asks for it (a delegate must not be torn
-- down from inside its own report).
local function later(fn)
  local id
  id = scheduler():scheduleScriptFunc(function()
    scheduler():unscheduleScriptEntry(id)
    fn()
  end, 0, false)
end

local function mountAll()
  local manager = KvPackageManager:Instance()
  manager:releaseLoadPackage()
  for _, name in ipairs(update.PACKAGES) do
    manager:addPackageName(name)
  end
end

local function rerunPatched()
  for name in pairs(package.loaded) do
    if string.match(name, update.PATCHED_MODULES) then
      package.loaded[name] = nil
    end
  end
  local version = require("game.version")
  log(string.format("content %s v%d", version.name, version.version))
end

local function merge(names, finish)
  local manager = KvPackageManager:Instance()
  local delegate = KvPackgePatchLuaDelegate:new()
  local errors, lastProgress, quiet, ended = 0, -1, 0, false
  local watch
  local function close(ok)
    if ended then return end
    ended = true
    scheduler():unscheduleScriptEntry(watch)
    later(function()
      manager:setPackageDelegateProtocl(nil)
      manager:completePackage()
      delegate:release()
      mountAll()
      for _, name in ipairs(names) do
        os.remove(FileUtils:getInstance():getWritablePath() .. name)
      end
      if ok then rerunPatched() end
      finish(ok)
    end)
  end
  delegate:setLuaHandler(function(kind, code, processed, total)
    if kind == eOnPatchProgress then
      if processed ~= lastProgress then
        lastProgress, quiet = processed, 0
        log(string.format("merged %d of %d files", processed, total))
      end
    elseif kind == eOnError then
      errors = errors + 1
      log(string.format("merge error %d", code))
    elseif kind == eOnSuccess then
      log(string.format("merge done with %d errors", errors))
      close(true)
    end
  end)
  watch = scheduler():scheduleScriptFunc(function()
    quiet = quiet + 1
    if quiet >= update.MERGE_TIMEOUT then
      log("merge did not finish")
      close(false)
    end
  end, 1, false)
  manager:setPackageDelegateProtocl(delegate)
  for _, name in ipairs(names) do
    manager:mergePackage(name)
  end
  manager:startMerge()
end

local function download(base, patches, finish)
  local delegate = KvDownLoadDelegateLua:new()
  local downloader = KvDownload:new()
  local names, failed, total, shown, speed = {}, 0, 0, -1, 0
  local function close(next)
    later(function()
      downloader:delete()
      delegate:release()
      mountAll()
      next()
    end)
  end
  delegate:setHandler(function(kind, value, name, number)
    if kind == kOnDownloadSpeed then
      speed = number
    elseif kind == kOnAllFilesSize then
      total = value
      log(string.format("%d bytes to download", value))
      if value == 0 then
        log("no patch could be reached")
        close(function() finish(false) end)
      end
    elseif kind == kOnProgress then
      if value ~= shown and value > 0 then
        shown = value
        log(string.format("downloading: %d of %d bytes, %.1f KiB/s", value, total, speed))
      end
    elseif kind == kOnFilesize then
      log(string.format("fetching %s (%d bytes)", name, value))
    elseif kind == kOnSuccess then
      names[#names + 1] = name
      log(string.format("downloaded %s (%d bytes)", name, value))
    elseif kind == kOnError then
      failed = failed + 1
      log(string.format("download failed (error %d)", value))
    elseif kind == kOnComplete then
      if failed > 0 then
        log(string.format("%d patches failed; nothing merged", failed))
        close(function() finish(false) end)
      else
        close(function() merge(names, finish) end)
      end
    end
  end)
  downloader:setDelegate(delegate)
  downloader:setConnectionTimeout(5)
  downloader:setStoragePath(FileUtils:getInstance():getWritablePath())
  for _, patch in ipairs(patches) do
    local listed = type(patch.url) == "string" and type(patch.md5) == "string"
    if not listed or not downloader:addPackageUrl(base .. patch.url, patch.md5) then
      log("patch entry refused: " .. tostring(patch.name))
    end
  end
  downloader:startDownload()
end

-- Starts the update when game.args.update names a server; done(ok) runs once it has ended (ok is
-- false when anything failed). Returns false when there is nothing to do.
function update.start(game, done)
  local base = game.args and game.args.update
  local finish = function(ok)
    log(ok and "finished" or "failed")
    if done then done(ok) end
  end
  if not base or base == "" then return false end
  base = string.gsub(base, "/+$", "")
  local tools = HttpTools:new()
  tools:registLuaCallBack(function(code, tag, body)
    later(function() tools:release() end)
    if code ~= 200 then
      log(string.format("no patch list from %s (code %d)", base, code))
      finish(false)
      return
    end
    local list = require("cjson.safe").decode(body)
    if type(list) ~= "table" or type(list.patches) ~= "table" then
      log("patch list unreadable")
      finish(false)
    elseif #list.patches == 0 then
      log("no patches")
      finish(true)
    else
      log(string.format("%d patches listed", #list.patches))
      download(base, list.patches, finish)
    end
  end)
  log("asking " .. base .. " for patches")
  tools:send(base .. "/patches/list", kTypeGet, "update", "", 0)
  return true
end

return update
