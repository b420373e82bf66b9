// Packs PNG pictures into one sprite sheet: the texture OUT.png beside OUT.plist and the sheet (the
// format SpriteFrameCache reads), each frame named by its picture's file name. Both files are written
// to temporary names and renamed into place; nothing is written when a picture fails.
#pragma once

#include <string>
#include <vector>

namespace chargen {

// False with the reason in *error for an unreadable picture, a repeated name, a sheet too large
// or a write that failed.
bool packSheet(const std::string& plistPath, const std::vector<std::string>& imagePaths, std::string* error);

}  // namespace chargen
