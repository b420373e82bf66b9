/*
 * Runs queued table reads one per loadObject call, oldest first, and holds one reference on each
 * non-null target until its read is over.
 */
#include "framework/orvane/render/KvLoadConfigModule.h"

#include "framework/orvane/map/GameResource.h"

KvLoadConfigModule* KvLoadConfigModule::create() {
    auto* module = new KvLoadConfigModule();
    module->autorelease();
    return module;
}

KvLoadConfigModule::~KvLoadConfigModule() {
    for (const Entry& entry : m_entries) {
        if (entry.target) entry.target->release();
    }
}

void KvLoadConfigModule::addConfig(const std::string& path, engine::Object* target, CsvFile::SEL_CsvRow callback) {
    if (target) target->retain();
    m_entries.push_back(Entry{path, target, callback});
}

int KvLoadConfigModule::loadObject() {
    if (m_entries.empty()) return 0;
    // Copied and popped before the read, so a row handler that queues another table neither
    // disturbs this entry nor is missed in the returned count.
    const Entry entry = m_entries.front();
    m_entries.pop_front();
    // A failed read is the CSV loader's to report.
    GameResource::instance()->loadCSV(entry.path, entry.target, entry.callback);
    if (entry.target) entry.target->release();
    return loadingRemainderObject();
}
