/*
 * Turns sprite sheets into named frames and keeps three maps in step: frame by name, sheet by
 * frame name, and frame names by sheet path. Loading parses the sheet, gets its texture, lets
 * readSheet check the entries, and only then records the sheet and stores the frames through
 * putFrame. Every removal of a frame goes through eraseFrame, which gives back the cache's
 * reference. Sheets are keyed by full path, so names that resolve to the same path count as one
 * sheet.
 */
#include "engine/scene/SpriteFrameCache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistReader.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"

namespace engine {
namespace {

// Returned by reference so that purging can null the pointer; the next request then makes a new
// cache.
SpriteFrameCache*& sharedCache() {
  static SpriteFrameCache* cache = nullptr;
  return cache;
}

// Sheets describe pictures inside a texture, so anything beyond the largest texture is no number of theirs.
constexpr double kMaxCoordinate = 1 << 24;

// Reads "{a,b,...}" (count numbers, or nested {..} groups for rectangles) with spaces allowed.
class GeometryText {
 public:
  // p_ points into text_, so text_ must stay declared before it: members are initialised in
  // declaration order.
  explicit GeometryText(std::string text) : text_(std::move(text)), p_(text_.c_str()) {}

  bool numbers(float* out, int count) {
    if (!take('{')) return false;
    for (int i = 0; i < count; ++i) {
      if (i > 0 && !take(',')) return false;
      skipSpaces();
      char* end = nullptr;
      const double v = std::strtod(p_, &end);
      // strtod also accepts inf and nan and turns overflow into infinity, which the finite test
      // rejects; end equal to p_ means there was no number.
      if (end == p_ || !std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return false;
      out[i] = static_cast<float>(v);
      p_ = end;
    }
    return take('}');
  }
  bool rect(Rect* out) {
    float origin[2], size[2];
    if (!take('{') || !numbers(origin, 2) || !take(',') || !numbers(size, 2) || !take('}')) return false;
    *out = Rect(origin[0], origin[1], size[0], size[1]);
    return true;
  }
  bool atEnd() {
    skipSpaces();
    return *p_ == '\0';
  }

 private:
  void skipSpaces() {
    while (*p_ == ' ' || *p_ == '\t') ++p_;
  }
  bool take(char c) {
    skipSpaces();
    if (*p_ != c) return false;
    ++p_;
    return true;
  }
  const std::string text_;
  const char* p_;
};

bool readPoint(const PlistValue& value, Point* out) {
  // A missing value is accepted and leaves out alone, which keeps the caller's default. readSize
  // relies on this by passing its current size in.
  if (value.isNull()) return true;
  GeometryText text(value.asString());
  float xy[2];
  if (!text.numbers(xy, 2) || !text.atEnd()) return false;
  *out = Point(xy[0], xy[1]);
  return true;
}

bool readSize(const PlistValue& value, Size* out) {
  Point p(out->width, out->height);
  if (!readPoint(value, &p) || p.x < 0 || p.y < 0) return false;
  *out = Size(p.x, p.y);
  return true;
}

bool readRect(const PlistValue& value, Rect* out) {
  GeometryText text(value.asString());
  return text.rect(out) && text.atEnd() && out->size.width >= 0 && out->size.height >= 0;
}

// Keeps the slash so that a file name can be appended directly: ui/menu.plist gives ui/, a bare
// name gives an empty string.
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Absolute, or with a ".." component.
bool climbsOut(const std::string& name) {
  if (name.empty() || name[0] == '/') return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    // Components are compared whole: a/../b.png is caught, a..b.png is not.
    if (name.compare(start, slash - start, "..") == 0) return true;
    start = slash + 1;
  }
  return false;
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::sharedSpriteFrameCache() {
  if (!sharedCache()) sharedCache() = new SpriteFrameCache();
  return sharedCache();
}

void SpriteFrameCache::purgeSharedSpriteFrameCache() {
  if (sharedCache()) sharedCache()->release();
  sharedCache() = nullptr;
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

// Appends to frames without clearing it. A bad entry is logged and skipped, so true can come with
// fewer frames than the sheet lists, even none.
bool SpriteFrameCache::readSheet(const PlistValue& sheet, const Size& textureSize, const std::string& source,
                                 std::vector<SheetFrame>* frames) {
  const PlistValue& metadata = sheet["metadata"];
  const PlistValue& entries = sheet["frames"];
  const int64_t format = metadata["format"].asInteger(-1);
  if (!sheet.isDict() || !entries.isDict() || format != 2) {
    log("SpriteFrameCache: %s is no format-2 sprite sheet (format %lld)", source.c_str(),
        static_cast<long long>(format));
    return false;
  }
  for (const auto& entry : entries.asDict()) {
    SheetFrame f;
    f.name = entry.first;
    const PlistValue& d = entry.second;
    f.rotated = d["rotated"].asBoolean(false);
    bool ok = d.isDict() && readRect(d["frame"], &f.rect) && readPoint(d["offset"], &f.offset);
    // The default for a missing sourceSize is an untrimmed picture, so this must come after the
    // rectangle is read and before readSize.
    f.sourceSize = f.rect.size;
    ok = ok && readSize(d["sourceSize"], &f.sourceSize);
    if (!ok) {
      log("SpriteFrameCache: %s: frame %s has unreadable geometry", source.c_str(), f.name.c_str());
      continue;
    }
    // A rotated frame swaps its sides on the texture: {{10,20},{30,50}} then covers 50 x 30
    // texels, so the texture must be at least 60 wide and 50 high.
    const float spanX = f.rotated ? f.rect.size.height : f.rect.size.width;
    const float spanY = f.rotated ? f.rect.size.width : f.rect.size.height;
    if (f.rect.origin.x < 0 || f.rect.origin.y < 0 || f.rect.origin.x + spanX > textureSize.width ||
        f.rect.origin.y + spanY > textureSize.height) {
      log("SpriteFrameCache: %s: frame %s reaches outside the %gx%g texture", source.c_str(), f.name.c_str(),
          textureSize.width, textureSize.height);
      continue;
    }
    frames->push_back(f);
  }
  return true;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
  const std::string full = FileUtils::getInstance()->fullPathForFilename(plist);
  if (sheets_.count(full)) return true;
  const PlistValue sheet = PlistReader::parseFile(full);
  if (sheet.isNull()) return false;
  std::string textureFile = sheet["metadata"]["textureFileName"].asString();
  if (textureFile.empty()) {
    const size_t dot = plist.rfind('.');
    textureFile = (dot == std::string::npos ? plist : plist.substr(0, dot)) + ".png";
    // The folder is cut off because the sheet's full folder goes in front below: ui/menu.plist
    // becomes ui/menu.png, then menu.png.
    textureFile = textureFile.substr(directoryOf(textureFile).size());
  }
  // Beside the sheet: a name that climbs out of the sheet's folder is no name of a texture beside it.
  if (climbsOut(textureFile)) {
    log("SpriteFrameCache: %s names texture %s outside its folder", full.c_str(), textureFile.c_str());
    return false;
  }
  Texture2D* texture = TextureCache::sharedTextureCache()->addImage(directoryOf(full) + textureFile);
  if (!texture) return false;
  std::vector<SheetFrame> frames;
  if (!readSheet(sheet, texture->getContentSize(), full, &frames)) return false;
  // Creates the entry even when no frame was usable, so the sheet counts as loaded. It follows
  // every failure return, so a sheet that failed is tried again on the next call.
  sheets_[full];
  for (const SheetFrame& f : frames) {
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, f.rect, f.rotated, f.offset, f.sourceSize);
    if (frame) putFrame(frame, f.name, full);
  }
  return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
  if (!frame || name.empty()) {
    log("SpriteFrameCache: a frame needs a frame and a name");
    return;
  }
  putFrame(frame, name, std::string());
}

void SpriteFrameCache::putFrame(SpriteFrame* frame, const std::string& name, const std::string& sheet) {
  // Retained before the old entry goes: the same frame may already be stored under this name, and
  // erasing it first could release its last reference.
  frame->retain();
  auto it = frames_.find(name);
  if (it != frames_.end()) eraseFrame(it);
  frames_[name] = frame;
  sheetOfFrame_[name] = sheet;
  if (!sheet.empty()) sheets_[sheet].push_back(name);
}

// Also takes the name off its sheet's list. If sheets A and B both define hero and B loads second,
// hero moves to B's list, and removing A later leaves it in place.
void SpriteFrameCache::eraseFrame(std::map<std::string, SpriteFrame*>::iterator it) {
  auto owner = sheetOfFrame_.find(it->first);
  if (owner != sheetOfFrame_.end()) {
    auto sheet = sheets_.find(owner->second);
    if (sheet != sheets_.end()) {
      std::vector<std::string>& names = sheet->second;
      names.erase(std::remove(names.begin(), names.end(), it->first), names.end());
    }
    sheetOfFrame_.erase(owner);
  }
  // The lookups above read the name through the iterator, so the map entry itself is erased last.
  it->second->release();
  frames_.erase(it);
}

SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
  auto it = frames_.find(name);
  if (it == frames_.end()) {
    log("SpriteFrameCache: no frame named %s", name.c_str());
    return nullptr;
  }
  // Lent without a new reference: a caller that keeps the frame must retain it, or a later removal
  // may free it.
  return it->second;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
  auto it = frames_.find(name);
  if (it != frames_.end()) eraseFrame(it);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
  auto sheet = sheets_.find(FileUtils::getInstance()->fullPathForFilename(plist));
  if (sheet == sheets_.end()) return;
  // A copy, because eraseFrame takes each name out of the sheet's own list during the loop.
  const std::vector<std::string> names = sheet->second;
  for (const std::string& name : names) removeSpriteFrameByName(name);
  sheets_.erase(sheet);
}

void SpriteFrameCache::removeSpriteFrames() {
  while (!frames_.empty()) eraseFrame(frames_.begin());
  sheets_.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
  for (auto it = frames_.begin(); it != frames_.end();) {
    // Taken first, since erasing from a map invalidates the erased iterator but no other.
    auto next = std::next(it);
    if (it->second->isSingleReference()) eraseFrame(it);
    it = next;
  }
}

bool SpriteFrameCache::isSheetLoaded(const std::string& plist) const {
  return sheets_.count(FileUtils::getInstance()->fullPathForFilename(plist)) > 0;
}

}  // namespace engine
