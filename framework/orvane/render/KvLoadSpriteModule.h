// Sprite sheets shared by key: adding is immediate (the sheet's frames enter the engine's frame
// cache at once), releasing is queued; the last user's release job removes the frames.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "framework/orvane/render/IKvLoadResourceModule.h"

struct UsedModel {
    int16_t users = 0;
    std::string plistPath;
};

class KvLoadSpriteModule : public IKvLoadResourceModule {
public:
    static KvLoadSpriteModule* create();

    // A new key gets 1 user; a known key one more, its frames added again if it had none.
    void addLoadObject(const std::string& key, const std::string& plistPath);
    void removeLoadObject(const std::string& key);

    int loadingObjectCount() override { return 0; }
    int loadingRemainderObject() override { return static_cast<int>(m_releases.size()); }
    int loadObject() override;

    // Null when the key is unknown.
    const UsedModel* model(const std::string& key) const;

private:
    std::map<std::string, UsedModel> m_models;
    std::deque<std::string> m_releases;
};
