// CSV tables, one per job, read through the game resource's CSV loader into a target's row handler.
#pragma once

#include <deque>
#include <string>

#include "framework/orvane/render/IKvLoadResourceModule.h"
#include "framework/orvane/utils/CsvFile.h"

class KvLoadConfigModule : public IKvLoadResourceModule {
public:
    static KvLoadConfigModule* create();
    ~KvLoadConfigModule() override;

    // The target is held until its table was read (or the module goes).
    void addConfig(const std::string& path, engine::Object* target, CsvFile::SEL_CsvRow callback);

    int loadingObjectCount() override { return loadingRemainderObject(); }
    int loadingRemainderObject() override { return static_cast<int>(m_entries.size()); }
    int loadObject() override;

private:
    struct Entry {
        std::string path;
        engine::Object* target;
        CsvFile::SEL_CsvRow callback;
    };
    std::deque<Entry> m_entries;
};
