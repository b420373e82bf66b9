/*
 * Reads map and csv files whole into memory and passes them to callbacks, and copies files into
 * the writable directory. The loaders share readFile, whose buffer lives only as long as the
 * loading call. For writing, copyDir and copyData complete a relative target with underWritable,
 * have acceptTarget judge it and only then let makeDirs create folders.
 */
#include "framework/orvane/map/GameResource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/base/Log.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtils.h"
#include "framework/orvane/map/IReadBinaryFileCallBack.h"
#include "framework/orvane/stream/MemoryStream.h"
#include "framework/orvane/utils/KvStringUtil.h"

namespace {

// Owns the buffer and frees it with delete[]. Null bytes mean the read failed, and size is then 0.
struct FileData {
    std::unique_ptr<unsigned char[]> bytes;
    unsigned long size = 0;
};

FileData readFile(const std::string& path, const char* mode) {
    FileData data;
    data.bytes.reset(engine::FileUtils::getInstance()->getFileData(path.c_str(), mode, &data.size));
    if (!data.bytes) data.size = 0;
    return data;
}

// Relative targets are taken under the writable directory, where the containment check judges them.
std::string underWritable(const std::string& path) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    return files->isAbsolutePath(path) ? path : files->getWritablePath() + path;
}

bool acceptTarget(const std::string& path, const char* what) {
    if (path.size() >= kMaxCopyPath) {
        engine::log("GameResource %s: path of %zu bytes refused", what, path.size());
        return false;
    }
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    if (!engine::isPathInside(writable, path)) {
        engine::log("GameResource %s: %s is outside the writable directory", what, path.c_str());
        return false;
    }
    return true;
}

// Creates the folder before each separator, from the outermost inwards. What follows the last
// separator is taken as a file name: a/b.txt makes a, but not b.txt.
bool makeDirs(const std::string& path) {
    const std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/' && path[i] != '\\') continue;
        const std::string dir = path.substr(0, i);
        // Skips the empty prefix of a leading slash and the folders above the writable directory,
        // which are not created here.
        if (dir.empty() || !engine::isPathInside(writable, dir)) continue;
        // When mkdir fails, a last look decides: a folder that exists by then counts as success.
        if (access(dir.c_str(), R_OK | W_OK) != 0 && mkdir(dir.c_str(), 0700) != 0 && access(dir.c_str(), F_OK) != 0) {
            engine::log("GameResource copyDir: cannot create %s: %s", dir.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

}  // namespace

GameResource* GameResource::instance() {
    static GameResource resource;
    return &resource;
}

void GameResource::setMapPath(const std::string& path) {
    // An empty path keeps the current one. The slash is added here, so "map" and id 12 lead to
    // map/12.cm.
    if (!path.empty()) m_mapPath = path + "/";
}

bool GameResource::loadMapFile(int mapId, IReadBinaryFileCallBack* callback) {
    const std::string name = m_mapPath + std::to_string(mapId) + ".cm";
    engine::log("GameResource::loadMapFile mapId =%d binaryFile = %s", mapId, name.c_str());
    FileData data = readFile(name, "rb");
    // The stream takes its length as an int, so a larger file is refused, as is an empty or
    // unreadable one.
    if (data.size == 0 || data.size > static_cast<unsigned long>(INT32_MAX)) return false;
    MemoryStream stream;
    stream.SetAccessMode(iStream::ReadWriteAccess);
    stream.Open();
    stream.Write(data.bytes.get(), static_cast<int>(data.size));
    // Writing left the position at the end; the callback reads from the start.
    stream.Seek(0, iStream::Begin);
    if (stream.GetSize() < 1 || !KV_CHECK(callback != nullptr)) return false;
    // The stream is local to this call, so the callback must not keep a reference to it.
    callback->onBinaryFileLoad(stream);
    return true;
}

int GameResource::loadCsv(const std::string& file, ICsvStreamCallBack* callback) {
    const std::string path = engine::FileUtils::getInstance()->fullPathForFilename(file);
    FileData data = readFile(path, "rb");
    // An unreadable file gives 0; otherwise the result is that of ReadCsvMemory.
    if (!data.bytes) return 0;
    CsvFile csv;
    return csv.ReadCsvMemory(reinterpret_cast<const char*>(data.bytes.get()), data.size, file, callback);
}

int GameResource::loadCSV(const std::string& file, engine::Object* target, CsvFile::SEL_CsvRow handler) {
    const std::string path = engine::FileUtils::getInstance()->fullPathForFilename(file);
    FileData data = readFile(path, "rb");
    if (!data.bytes) return 0;
    CsvFile csv;
    return csv.ReadCsvMemory(reinterpret_cast<const char*>(data.bytes.get()), data.size, file, target, handler);
}

// The same relative path names the source and, under the writable directory, the copy. The copy is
// made anew on each call, and an empty string reports that it failed.
std::string GameResource::readblePathFromRelativePath(const std::string& path) {
    const std::string target = engine::FileUtils::getInstance()->getWritablePath() + path;
    if (!copyData(path, target)) return std::string();
    return KvStringUtil::formatStringUtf8("%s", target.c_str());
}

// The last folder is created only when the path ends in a separator: a/b/ makes both folders, a/b
// only a.
bool copyDir(const std::string& path) {
    const std::string full = underWritable(path);
    return acceptTarget(full, "copyDir") && makeDirs(full);
}

bool copyData(const std::string& source, const std::string& target) {
    const std::string full = underWritable(target);
    if (!acceptTarget(full, "copyData")) return false;
    // Read first: a source that cannot be read leaves the target and its folders as they were.
    FileData data = readFile(source, "r");
    if (!data.bytes) {
        engine::log("GameResource copyData: cannot read %s", source.c_str());
        return false;
    }
    // The folders must exist before the file is written; if one cannot be made, nothing is
    // written.
    return makeDirs(full) && engine::writeFileAtomically(full, data.bytes.get(), data.size);
}
