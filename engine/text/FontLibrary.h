// The faces text is drawn with, loaded once through FreeType. A font name ending in ".ttf", ".ttc"
// or ".otf" is a file read through the file utilities (packages first); any other name ("Arial",
// "Helvetica", "") means the default chain: "fonts/default.ttf" when the game's packages hold it,
// then DejaVu Sans and WenQuanYi Micro Hei from the system. A named file is followed by the default
// chain, so characters it lacks still show. A face FreeType refuses is skipped with a log line.
// Engine thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace engine {

class FontLibrary {
 public:
  static FontLibrary* getInstance();
  // Closes every face; the next use loads them again (after packages change, in tests).
  static void destroyInstance();

  // Where the system faces of the default chain live; the Debian paths unless a test changes them.
  static void setSystemFonts(std::vector<std::string> paths);

  // The faces for a font name, first choice first; empty when none could be loaded (one log line).
  const std::vector<FT_Face>& chainFor(const std::string& fontName);

 private:
  struct LoadedFace;
  FontLibrary();
  ~FontLibrary();
  FT_Face load(const std::string& key, const std::string& path, bool throughFileUtils);

  FT_Library library_ = nullptr;
  std::map<std::string, std::unique_ptr<LoadedFace>> faces_;  // by path; null entry: refused
  std::map<std::string, std::vector<FT_Face>> chains_;        // by font name as given
  std::vector<FT_Face> defaultChain_;
  bool defaultResolved_ = false;
};

}  // namespace engine
