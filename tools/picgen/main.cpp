// picgen: paints the PNG pictures a description names, for test fixtures and the sample.
//   picgen DESCRIPTION OUT_DIR
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "engine/platform/FileSystem.h"
#include "engine/textures/Image.h"
#include "tools/picgen/PictureDescription.h"

namespace {

const char kUsage[] =
    "usage: picgen DESCRIPTION OUT_DIR\n"
    "  writes OUT_DIR/NAME.png for every 'picture NAME W H' block of DESCRIPTION\n"
    "  commands: fill R G B A | rect X Y W H R G B A | outline X Y W H T R G B A |\n"
    "            circle CX CY RADIUS R G B A |\n"
    "            gradient X Y W H R1 G1 B1 A1 R2 G2 B2 A2 horizontal|vertical\n"
    "  origin top left, straight alpha, '#' starts a comment\n"
    "  exit 0 done, 1 mistake (FILE:LINE: reason), 2 usage\n";

}  // namespace

int main(int argc, char** argv) {
  // Requested help goes to standard output with status 0; a wrong argument count sends the same
  // text to standard error with status 2.
  if (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string source = argv[1], outDir = argv[2];
  std::ifstream in(source, std::ios::binary);
  std::ostringstream text;
  if (!in || !(text << in.rdbuf()) || in.bad()) {
    // Keeps the FILE:LINE shape of the other messages, with 0 because no line is to blame.
    std::cerr << source << ":0: cannot read\n";
    return 1;
  }
  std::vector<picgen::Picture> pictures;
  std::string error;
  // Every picture is painted in memory before the directory is created, so a mistake in the
  // description writes nothing.
  if (!picgen::paintDescription(text.str(), source, pictures, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  if (!engine::createDirectories(outDir)) {
    std::cerr << "picgen: cannot create " << outDir << "\n";
    return 1;
  }
  // Stops at the first picture that cannot be written; those already saved stay in place.
  // paintDescription admits no separator in a name, so each path lies directly in outDir.
  for (const picgen::Picture& p : pictures) {
    engine::Image image;
    const std::string path = outDir + "/" + p.name + ".png";
    if (!image.initWithRawData(p.rgba.data(), p.rgba.size(), p.width, p.height) || !image.saveToFile(path)) {
      std::cerr << "picgen: cannot write " << path << "\n";
      return 1;
    }
  }
  return 0;
}
