/*
 * Loads the pictures into memory, lays them out on one canvas, copies their pixels onto it and
 * writes it as a PNG with a plist beside it. packSheet runs the steps in order: readPicture fills
 * the Picture entries, place sets their positions and gives the sheet's size, and sheetText
 * describes the same entries as frames. The layout has to come before the pixel copy and the text,
 * because both read x and y from the entries.
 */
#include "tools/chargen/SheetPacker.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/platform/FileSystem.h"
#include "engine/platform/PlistReader.h"
#include "engine/textures/Image.h"

namespace chargen {

namespace {

// Between frames, so filtering at a frame's edge never samples its neighbour.
constexpr int kPadding = 1;

struct Picture {
  std::string name;
  engine::Image image;
  int x = 0;
  int y = 0;
};

// Only '/' separates folders: art/hero.png gives hero.png, and a path without a slash comes back
// whole.
std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file that cannot be opened and one that is empty both leave bytes empty, so they fail with the
// same message as data that does not decode.
bool readPicture(const std::string& path, Picture* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty() || !out->image.initWithImageData(bytes.data(), bytes.size())) {
    *error = path + ": not a readable PNG";
    return false;
  }
  out->name = baseName(path);
  return true;
}

// Shelves, tallest first, in a width that keeps the sheet roughly square; returns the sheet's size.
void place(std::vector<Picture>& pictures, int* width, int* height) {
  long area = 0;
  int widest = 0;
  for (const Picture& p : pictures) {
    // Padding is counted with each picture. Four pictures of 31 x 31 give 4 * 32 * 32 = 4096 and a
    // width of 64: two fit on a shelf (32 + 31 = 63), the third wraps to y = 32, and the height
    // ends at 32 + 31 = 63.
    area += static_cast<long>(p.image.getWidth() + kPadding) * (p.image.getHeight() + kPadding);
    widest = std::max(widest, p.image.getWidth());
  }
  *width = std::max(widest, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(area)))));
  std::vector<Picture*> order;
  // Sorting pointers leaves the vector in the caller's order, which is also the frame order in the
  // plist. The stable sort keeps pictures of equal height in that order too, so the same input
  // gives the same layout.
  for (Picture& p : pictures) order.push_back(&p);
  std::stable_sort(order.begin(), order.end(),
                   [](const Picture* a, const Picture* b) { return a->image.getHeight() > b->image.getHeight(); });
  int x = 0;
  int y = 0;
  int shelf = 0;
  for (Picture* p : order) {
    // The width is at least that of the widest picture, so a picture at x = 0 always fits and
    // never opens an empty shelf.
    if (x > 0 && x + p->image.getWidth() > *width) {
      x = 0;
      y += shelf + kPadding;
      shelf = 0;
    }
    p->x = x;
    p->y = y;
    x += p->image.getWidth() + kPadding;
    shelf = std::max(shelf, p->image.getHeight());
  }
  *height = y + shelf;
}

// Frames are untrimmed and unrotated: the offset is zero, and the source rectangle and source size
// repeat the picture's full size. Names are escaped because they become XML text.
std::string sheetText(const std::vector<Picture>& pictures, const std::string& textureName, int width, int height) {
  std::string frames;
  for (const Picture& p : pictures) {
    const std::string w = std::to_string(p.image.getWidth());
    const std::string h = std::to_string(p.image.getHeight());
    frames += "    <key>" + engine::PlistReader::escapeText(p.name) + "</key>\n    <dict>\n" +
              "      <key>frame</key><string>{{" + std::to_string(p.x) + "," + std::to_string(p.y) + "},{" + w +
              "," + h + "}}</string>\n" + "      <key>offset</key><string>{0,0}</string>\n" +
              "      <key>rotated</key><false/>\n" + "      <key>sourceColorRect</key><string>{{0,0},{" + w + "," +
              h + "}}</string>\n" + "      <key>sourceSize</key><string>{" + w + "," + h + "}</string>\n" +
              "    </dict>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n" +
         frames + "  </dict>\n  <key>metadata</key>\n  <dict>\n    <key>format</key><integer>2</integer>\n" +
         "    <key>textureFileName</key><string>" + engine::PlistReader::escapeText(textureName) + "</string>\n" +
         "    <key>size</key><string>{" + std::to_string(width) + "," + std::to_string(height) + "}</string>\n" +
         "  </dict>\n</dict>\n</plist>\n";
}

}  // namespace

bool packSheet(const std::string& plistPath, const std::vector<std::string>& imagePaths, std::string* error) {
  std::vector<Picture> pictures(imagePaths.size());
  std::set<std::string> names;
  for (size_t i = 0; i < imagePaths.size(); ++i) {
    if (!readPicture(imagePaths[i], &pictures[i], error)) return false;
    // The file name alone is the frame's key, so a/hero.png and b/hero.png collide although their
    // paths differ.
    if (!names.insert(pictures[i].name).second) {
      *error = imagePaths[i] + ": the name " + pictures[i].name + " is repeated";
      return false;
    }
  }
  int width = 0;
  int height = 0;
  place(pictures, &width, &height);
  // Checked before the pixel buffer is allocated, since its size grows with both sides.
  if (width > engine::Image::kMaxSide || height > engine::Image::kMaxSide) {
    *error = "the pictures need a sheet of " + std::to_string(width) + " x " + std::to_string(height) +
             ", more than " + std::to_string(engine::Image::kMaxSide) + " a side";
    return false;
  }
  // Zero bytes are transparent pixels, which is what the padding and the unused ends of shelves
  // stay.
  std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0);
  for (const Picture& p : pictures) {
    const size_t rowBytes = static_cast<size_t>(p.image.getWidth()) * 4;
    for (int row = 0; row < p.image.getHeight(); ++row)
      std::copy_n(p.image.getData() + row * rowBytes, rowBytes,
                  rgba.data() + (static_cast<size_t>(p.y + row) * width + p.x) * 4);
  }
  const size_t dot = plistPath.rfind('.');
  // The dot must come after the first character of the file name, so a dot in a folder name or a
  // leading dot is no extension. Without a slash, npos + 1 wraps to 0 and the same test holds.
  const bool hasExtension = dot != std::string::npos && dot > plistPath.rfind('/') + 1;
  const std::string texturePath = (hasExtension ? plistPath.substr(0, dot) : plistPath) + ".png";
  engine::Image sheet;
  // The texture goes first, so a plist is never written for a texture that failed.
  if (!sheet.initWithRawData(rgba.data(), rgba.size(), width, height) || !sheet.saveToFile(texturePath)) {
    *error = texturePath + ": cannot be written";
    return false;
  }
  if (!engine::writeFileAtomically(plistPath, sheetText(pictures, baseName(texturePath), width, height))) {
    *error = plistPath + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace chargen
