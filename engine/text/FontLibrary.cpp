/*
 * Resolves a font name to an ordered list of FreeType faces and caches at two levels: load keeps
 * one entry per file, refusals included, and chainFor keeps the finished list per name. The
 * singleton owns the faces, so the faces and chain references it hands out stay valid only until
 * destroyInstance, which setSystemFonts and the shutdown hook also call.
 */
#include "engine/text/FontLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/base/Log.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

FontLibrary* instance = nullptr;
unsigned shutdownHook = 0;

std::vector<std::string>& systemFonts() {
  static std::vector<std::string> paths{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
  return paths;
}

bool isFontFile(const std::string& name) {
  auto endsWith = [&name](const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      char c = name[name.size() - n + i];
      // Only the name is folded to lower case, so suffixes must be given in lower case: "A.TTF"
      // matches ".ttf".
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != suffix[i]) return false;
    }
    return true;
  };
  return endsWith(".ttf") || endsWith(".ttc") || endsWith(".otf");
}

}  // namespace

struct FontLibrary::LoadedFace {
  std::vector<unsigned char> bytes;  // FreeType reads the face from here while it is open
  FT_Face face = nullptr;
  // This body runs before the members are destroyed, so the face closes while its bytes still
  // exist.
  ~LoadedFace() {
    if (face) FT_Done_Face(face);
  }
};

FontLibrary* FontLibrary::getInstance() {
  if (!instance) {
    instance = new FontLibrary();
    // The hook outlives destroyInstance and is not added twice; it clears its own id when it runs,
    // so an instance made after that registers again.
    if (!shutdownHook) shutdownHook = addShutdownHook("FontLibrary", [] {
      shutdownHook = 0;
      destroyInstance();
    });
  }
  return instance;
}

void FontLibrary::destroyInstance() {
  delete instance;
  instance = nullptr;
}

void FontLibrary::setSystemFonts(std::vector<std::string> paths) {
  systemFonts() = std::move(paths);
  destroyInstance();
}

FontLibrary::FontLibrary() {
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    logWithPriority(LogPriority::Error, "FontLibrary: FreeType could not start");
  }
}

FontLibrary::~FontLibrary() {
  // Faces must close before their library: FT_Done_FreeType frees those still open, and closing
  // them afterwards would touch freed memory.
  faces_.clear();
  if (library_) FT_Done_FreeType(library_);
}

FT_Face FontLibrary::load(const std::string& key, const std::string& path, bool throughFileUtils) {
  auto found = faces_.find(key);
  if (found != faces_.end()) return found->second ? found->second->face : nullptr;
  auto loaded = std::make_unique<LoadedFace>();
  // Stays -1 when FreeType was never asked: no library, a missing file or a failed read.
  FT_Error error = -1;
  const bool missing = throughFileUtils && !FileUtils::getInstance()->isFileExist(path);
  if (!missing && library_) {
    if (throughFileUtils) {
      unsigned long size = 0;
      unsigned char* data = FileUtils::getInstance()->getFileData(path.c_str(), "rb", &size);
      if (data) {
        loaded->bytes.assign(data, data + size);
        delete[] data;
        error = FT_New_Memory_Face(library_, loaded->bytes.data(), static_cast<FT_Long>(loaded->bytes.size()), 0,
                                   &loaded->face);
      }
    } else {
      error = FT_New_Face(library_, path.c_str(), 0, &loaded->face);
    }
  }
  // A face with bitmap sizes only is refused too, and logged with error 0. The null entry stored
  // below keeps later calls from trying the file, or logging, again.
  if (error != 0 || !loaded->face || !FT_IS_SCALABLE(loaded->face)) {
    if (missing) {
      logWithPriority(LogPriority::Error, "FontLibrary: no font file %s", path.c_str());
    } else {
      logWithPriority(LogPriority::Error, "FontLibrary: cannot use font %s (FreeType error %d)", path.c_str(),
                      static_cast<int>(error));
    }
    faces_[key] = nullptr;
    return nullptr;
  }
  FT_Select_Charmap(loaded->face, FT_ENCODING_UNICODE);
  FT_Face face = loaded->face;
  faces_[key] = std::move(loaded);
  return face;
}

const std::vector<FT_Face>& FontLibrary::chainFor(const std::string& fontName) {
  auto found = chains_.find(fontName);
  if (found != chains_.end()) return found->second;
  if (!defaultResolved_) {
    // Set before loading, so the default chain is built once even when nothing in it loads.
    defaultResolved_ = true;
    if (FileUtils::getInstance()->isFileExist("fonts/default.ttf")) {
      if (FT_Face f = load("file:fonts/default.ttf", "fonts/default.ttf", true)) defaultChain_.push_back(f);
    }
    for (const auto& path : systemFonts()) {
      if (FT_Face f = load("system:" + path, path, false)) defaultChain_.push_back(f);
    }
  }
  std::vector<FT_Face> chain;
  if (isFontFile(fontName)) {
    if (FT_Face f = load("file:" + fontName, fontName, true)) chain.push_back(f);
  }
  chain.insert(chain.end(), defaultChain_.begin(), defaultChain_.end());
  if (chain.empty()) logWithPriority(LogPriority::Error, "FontLibrary: no font for \"%s\"", fontName.c_str());
  // Map nodes do not move, so the returned reference survives later insertions. An empty chain is
  // cached as well.
  return chains_[fontName] = std::move(chain);
}

}  // namespace engine
