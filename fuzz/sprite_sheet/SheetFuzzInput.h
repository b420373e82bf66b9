// One fuzz input for the sprite-sheet reader: the bytes as a property list, read as a sheet against a
// 64 x 32 texture; every frame it keeps must lie inside that texture. Shared by the fuzz target, its
// seed writer and the test that replays its corpus, so all exercise the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/PlistReader.h"
#include "engine/scene/SpriteFrameCache.h"

namespace sheetfuzz {

constexpr float kTextureWidth = 64.f;
constexpr float kTextureHeight = 32.f;

inline void runInput(const uint8_t* data, size_t size) {
  const engine::PlistValue sheet = engine::PlistReader::parse(reinterpret_cast<const char*>(data), size, "fuzz");
  std::vector<engine::SpriteFrameCache::SheetFrame> frames;
  engine::SpriteFrameCache::readSheet(sheet, engine::Size(kTextureWidth, kTextureHeight), "fuzz", &frames);
  for (const auto& f : frames) {
    const float spanX = f.rotated ? f.rect.size.height : f.rect.size.width;
    const float spanY = f.rotated ? f.rect.size.width : f.rect.size.height;
    const bool inside = f.rect.origin.x >= 0 && f.rect.origin.y >= 0 && spanX >= 0 && spanY >= 0 &&
                        f.rect.origin.x + spanX <= kTextureWidth && f.rect.origin.y + spanY <= kTextureHeight &&
                        f.sourceSize.width >= 0 && f.sourceSize.height >= 0;
    if (!inside) std::abort();
  }
}

// Sheets that read: upright, rotated and trimmed frames; one frame outside; an older format.
inline std::vector<std::string> seeds() {
  auto frame = [](const char* name, const char* rect, bool rotated, const char* offset, const char* source) {
    return std::string("<key>") + name + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>offset</key><string>" + offset + "</string><key>rotated</key>" +
           (rotated ? "<true/>" : "<false/>") + "<key>sourceColorRect</key><string>{{0,0},{8,8}}</string>" +
           "<key>sourceSize</key><string>" + source + "</string></dict>";
  };
  auto sheet = [](const std::string& frames, int format) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>" +
           frames + "</dict>\n<key>metadata</key>\n<dict><key>format</key><integer>" + std::to_string(format) +
           "</integer><key>textureFileName</key><string>sheet.png</string><key>size</key>"
           "<string>{64,32}</string></dict>\n</dict>\n</plist>\n";
  };
  const std::string frames = frame("a.png", "{{0,0},{16,16}}", false, "{0,0}", "{16,16}") +
                             frame("b.png", "{{16,0},{8,24}}", true, "{1,-2}", "{12,28}") +
                             frame("c.png", "{ {40, 4}, {8, 8} }", false, "{0.5,0}", "{9,8}");
  return {sheet(frames, 2), sheet(frames + frame("out.png", "{{60,0},{8,8}}", false, "{0,0}", "{8,8}"), 2),
          sheet(frames, 1)};
}

}  // namespace sheetfuzz
