// Reads the map code's data files through the engine's package-aware file utilities: map files by
// map id and CSV tables; copies packaged files into the writable directory (never outside it).
#pragma once

#include <string>

#include "framework/orvane/utils/CsvFile.h"

class ICsvStreamCallBack;
class IReadBinaryFileCallBack;

class GameResource {
public:
    static GameResource* instance();

    // Map files are read from path + "/" + <map id> + ".cm"; an empty path is ignored.
    void setMapPath(const std::string& path);
    const std::string& getMapPath() const { return m_mapPath; }
    // True when the file had at least one byte and the callback was called.
    bool loadMapFile(int mapId, IReadBinaryFileCallBack* callback);
    // The CSV parser's result: 0 without a callback or when the file cannot be read, otherwise 1.
    int loadCsv(const std::string& file, ICsvStreamCallBack* callback);
    // The same, calling the target's member handler once per row.
    int loadCSV(const std::string& file, engine::Object* target, CsvFile::SEL_CsvRow handler);
    // Copies the packaged file to the same relative path under the writable directory and returns
    // that path (UTF-8); empty when the path is refused or the copy fails.
    std::string readblePathFromRelativePath(const std::string& path);

private:
    std::string m_mapPath;
};

// Paths this long or longer are refused (log, nothing created or written).
constexpr size_t kMaxCopyPath = 1000;

// Creates, mode 0700, every directory on the way to path that lies inside the writable directory.
// False when the path is refused (too long, or outside the writable directory).
bool copyDir(const std::string& path);
// Reads source through the file utilities and writes it to target (relative targets are taken under
// the writable directory) through a temporary file renamed into place, so a failed read or write
// never truncates an existing target. False, with one log line, on any failure.
bool copyData(const std::string& source, const std::string& target);
