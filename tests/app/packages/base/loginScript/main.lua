local login = require("ui.login")
local shared = require("ui.shared")
source = login.source .. "+" .. shared.source
local m = KvPackageManager:Instance()
blob = m:getFileData("data/blob.bin")
local version = m:addPackageName("base.zpk")
versionType = tolua.type(version) .. ":" .. version.mainVersion .. "." .. version.subVersion .. "." .. version.format
