#include "framework/orvane/render/KvRenderSpriteModule.h"

#include "engine/scene/Node.h"
#include "engine/script/LuaEngine.h"

namespace {

KvRenderSpriteModule::Placer& placer() {
    static KvRenderSpriteModule::Placer p;
    return p;
}

void freeHandler(int handler) { engine::ScriptEngineManager::sharedManager()->releaseScriptHandler(handler); }

}  // namespace

KvRenderSpriteModule* KvRenderSpriteModule::create() {
    auto* module = new KvRenderSpriteModule();
    module->autorelease();
    return module;
}

KvRenderSpriteModule::~KvRenderSpriteModule() { clearAllObject(); }

void KvRenderSpriteModule::setPlacer(Placer p) { placer() = std::move(p); }

void KvRenderSpriteModule::addLoadObject(engine::Node* node, int handler) {
    if (!node) {
        freeHandler(handler);
        return;
    }
    auto it = m_entries.find(node);
    if (it != m_entries.end()) {
        freeHandler(it->second);
        it->second = handler;
        return;
    }
    node->retain();
    m_entries[node] = handler;
}

void KvRenderSpriteModule::removeLoadObject(engine::Node* node) {
    auto it = m_entries.find(node);
    if (it == m_entries.end()) return;
    freeHandler(it->second);
    m_entries.erase(it);
    node->autorelease();
}

void KvRenderSpriteModule::clearAllObject() {
    std::map<engine::Node*, int> entries;
    entries.swap(m_entries);
    for (auto& entry : entries) {
        freeHandler(entry.second);
        entry.first->autorelease();
    }
}

int KvRenderSpriteModule::loadObject() {
    if (m_entries.empty()) return 0;
    auto first = m_entries.begin();
    engine::Node* node = first->first;
    const int handler = first->second;
    m_entries.erase(first);
    // Balances the queue's retain; the pool keeps the node alive for the call below.
    node->autorelease();
    if (handler) {
        if (engine::LuaEngine* lua = engine::ScriptEngineManager::sharedManager()->getScriptEngine()) {
            lua->getLuaStack()->callHandler(handler, [node](engine::LuaStack& s) {
                s.pushObject(node, "Node");
                s.pushInt(node->getTag());
                return 2;
            });
        }
        freeHandler(handler);
    } else if (placer()) {
        placer()(node, node->getTag());
    }
    return loadingRemainderObject();
}
