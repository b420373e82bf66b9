// Sprite frames by name, loaded from sprite sheets: XML property lists read through the plist reader
// (so package members answer), their texture through the texture cache.
//
// A sheet is a dictionary with two entries:
//   frames    name -> dictionary:
//               frame            "{{x,y},{w,h}}"  texels from the texture's top left; w x h as shown
//               rotated          boolean; true when stored turned a quarter clockwise (covers h x w)
//               offset           "{x,y}"  centre of the trimmed picture from the untrimmed centre
//               sourceColorRect  "{{x,y},{w,h}}"  the trimmed part inside the untrimmed picture
//               sourceSize       "{w,h}"  the untrimmed size (the sprite's content size)
//   metadata  format 2 (integer), textureFileName: the texture, beside the sheet (default: the
//             sheet's name with .png).
// Bad sheets give false and one log line; a frame whose geometry does not read or which reaches
// outside the texture is left out with one log line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Object.h"
#include "engine/math/Geometry.h"
#include "engine/platform/PlistValue.h"

namespace engine {

class SpriteFrame;
class Texture2D;

class SpriteFrameCache : public Object {
 public:
  static SpriteFrameCache* sharedSpriteFrameCache();
  static void purgeSharedSpriteFrameCache();

  // One frame as a sheet describes it.
  struct SheetFrame {
    std::string name;
    Rect rect;
    bool rotated = false;
    Point offset;
    Size sourceSize;
  };
  // The frames of a sheet that fit a texture of that size; false and a log line (naming source) when
  // the value is no format-2 sheet. Needs no GL.
  static bool readSheet(const PlistValue& sheet, const Size& textureSize, const std::string& source,
                        std::vector<SheetFrame>* frames);

  SpriteFrameCache() = default;
  ~SpriteFrameCache() override;

  // Adds the sheet's frames (a frame of the same name is replaced). A sheet already loaded is not
  // read again; after removeSpriteFramesFromFile it is.
  bool addSpriteFramesWithFile(const std::string& plist);
  // Retains the frame; null or an empty name is refused (log line).
  void addSpriteFrame(SpriteFrame* frame, const std::string& name);
  // Null and a log line when there is none.
  SpriteFrame* spriteFrameByName(const std::string& name) const;
  void removeSpriteFrameByName(const std::string& name);
  // The frames that sheet added.
  void removeSpriteFramesFromFile(const std::string& plist);
  void removeSpriteFrames();
  // Drops the frames only the cache holds.
  void removeUnusedSpriteFrames();
  bool isSheetLoaded(const std::string& plist) const;

 private:
  void putFrame(SpriteFrame* frame, const std::string& name, const std::string& sheet);
  void eraseFrame(std::map<std::string, SpriteFrame*>::iterator it);

  std::map<std::string, SpriteFrame*> frames_;
  // Which sheet (full path) added each frame; empty for frames added one by one.
  std::map<std::string, std::string> sheetOfFrame_;
  std::map<std::string, std::vector<std::string>> sheets_;
};

}  // namespace engine
