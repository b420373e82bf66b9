/*
 * Joins a render scene, its tagged layers and a sprite loading module into one map object that can
 * be attached to a node. init has to run first; until then loads and attach fail, and the getters
 * answer 0 or an empty name. Both loadMap forms clear the old nodes, pass a stream through
 * onBinaryFileLoad to the scene, then drop unused textures. Nodes enter either straight into a
 * layer or through the map's tile cells, and touches go to the script handler with map coordinates
 * added.
 */
#include "framework/orvane/map/KvMap.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/script/LuaEngine.h"
#include "engine/textures/TextureCache.h"
#include "framework/orvane/map/GameResource.h"
#include "framework/orvane/map/KvMapLoadInterface.h"
#include "framework/orvane/map/KvTouchEvent.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/render/KvRenderSpriteModule.h"
#include "framework/orvane/render/KvResourceLoad.h"
#include "framework/orvane/render/RenderScene.h"
#include "framework/orvane/render/RenderSceneLayer.h"
#include "framework/orvane/stream/MemoryStream.h"

namespace {

struct LayerPlace {
    int z;
    bool sorted;
};
// By layer tag: the characters' sorted layer between the two plain ones.
constexpr LayerPlace kLayerPlaces[KvMap::kLayerCount] = {{0, true}, {-1, false}, {1, false}};

}  // namespace

KvMap::KvMap() = default;

KvMap::~KvMap() {
    if (m_spriteModule) {
        KvResourceLoad::sharedResourceLoadCache()->removeLoadingModule(m_spriteModule);
        m_spriteModule->release();
    }
    if (m_scene) {
        // Whoever else holds the scene keeps a map that no longer reports here.
        m_scene->getMap()->SetSpriteSink(nullptr);
        m_scene->removeFromParentAndCleanup(true);
        m_scene->release();
    }
}

void KvMap::init() {
    if (!m_scene) {
        m_scene = core::RenderScene::create();
        m_scene->retain();
        // The tag is also the index into m_layers. Those pointers are plain: they last because the
        // scene holds its children and m_scene is retained.
        for (int tag = 0; tag < kLayerCount; ++tag) {
            core::RenderSceneLayerBase* layer = kLayerPlaces[tag].sorted ? core::RenderSceneLayer::create()
                                                                         : core::RenderSceneLayerBase::create();
            m_scene->addChild(layer, kLayerPlaces[tag].z, tag);
            m_layers[tag] = layer;
        }
        m_scene->getMap()->SetSpriteSink(this);
    }
    if (!m_spriteModule) {
        m_spriteModule = KvRenderSpriteModule::create();
        m_spriteModule->retain();
        KvResourceLoad::sharedResourceLoadCache()->addLoadingModuleRetained(m_spriteModule);
    }
}

void KvMap::clearForLoad() {
    for (core::RenderSceneLayerBase* layer : m_layers)
        if (layer) layer->removeAllChildren();
    if (m_spriteModule) m_spriteModule->clearAllObject();
}

bool KvMap::loadMap(int mapId) {
    if (!m_scene) {
        engine::log("KvMap::loadMap(%d): the map was not initialised", mapId);
        return false;
    }
    // Clearing comes before the read, so a file that cannot be read leaves the layers empty. The
    // result tells that bytes reached onBinaryFileLoad, not what the scene made of them.
    clearForLoad();
    const bool loaded = GameResource::instance()->loadMapFile(mapId, this);
    // Run after the load, so textures the new map already holds are kept and only those nobody
    // holds go.
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
    return loaded;
}

bool KvMap::loadMap(KvMapLoadInterface* data) {
    // Checked before anything is cleared, so a refused call leaves the current map as it is.
    if (!m_scene || !data || data->GetSize() < 1 || !data->GetData()) {
        engine::log("KvMap::loadMap: no map bytes%s", m_scene ? "" : " (the map was not initialised)");
        return false;
    }
    clearForLoad();
    MemoryStream stream;
    stream.Open();
    stream.Write(data->GetData(), data->GetSize());
    // Writing leaves the position at the end, while onBinaryFileLoad expects a rewound stream.
    stream.Seek(0, iStream::Begin);
    onBinaryFileLoad(stream);
    engine::TextureCache::sharedTextureCache()->removeUnusedTextures();
    return true;
}

bool KvMap::saveMap(int) { return true; }

void KvMap::onBinaryFileLoad(MemoryStream& stream) {
    if (m_scene) m_scene->load(stream);
}

core::RenderSceneLayerBase* KvMap::getLayer(int layerTag) const {
    return layerTag >= 0 && layerTag < kLayerCount ? m_layers[layerTag] : nullptr;
}

bool KvMap::enterMap(engine::Node* node, int layerTag, bool byCell) {
    if (!node) return false;
    if (byCell) {
        if (!getLayer(layerTag)) {
            engine::log("KvMap::enterMap: no layer has tag %d", layerTag);
            return false;
        }
        // m_scene needs no check of its own here: getLayer finds a layer only once init has made
        // the scene.
        if (m_scene->getMap()->addSprite(node, layerTag)) return true;
        engine::log("KvMap::enterMap: no tile layer cell at %.0f,%.0f", node->getPositionX(), node->getPositionY());
        return false;
    }
    return place(node, layerTag);
}

bool KvMap::place(engine::Node* node, int layerTag) {
    core::RenderSceneLayerBase* layer = getLayer(layerTag);
    if (!node || !layer) {
        engine::log("KvMap::enterMap: %s", node ? "no layer has that tag" : "no node");
        return false;
    }
    // The old parent may hold the only reference, so this one keeps the node alive until the new
    // layer has it. The removal skips the cleanup because the node is only moving.
    node->retain();
    if (node->getParent()) node->removeFromParentAndCleanup(false);
    // The layer tag becomes the node's own tag, and unplace relies on it to find the layer again,
    // so the tag must not change while the node is placed.
    layer->addChild(node, 0, layerTag);
    node->release();
    return true;
}

bool KvMap::unplace(engine::Node* node) {
    if (!node || !node->getParent()) return false;
    core::RenderSceneLayerBase* layer = getLayer(node->getTag());
    if (!layer) return false;
    layer->removeChild(node, true);
    return true;
}

void KvMap::EnterMap(engine::Node* node, int layerTag) { place(node, layerTag); }

void KvMap::LeaveMap(engine::Node* node) { unplace(node); }

void KvMap::setMapLoadingCallback(cmap::IMapLoadingCompleteEvent* event) {
    // Without a scene the event is dropped, not remembered, so init has to come first.
    if (m_scene) m_scene->getMap()->SetMapLoadingEvent(event);
}

bool KvMap::leaveMap(engine::Node* node) {
    if (!node) return false;
    if (m_spriteModule && m_spriteModule->hasLoadObject(node)) {
        m_spriteModule->removeLoadObject(node);
        return true;
    }
    return unplace(node);
}

void KvMap::setViewCenter(int x, int y) {
    if (m_scene) m_scene->setViewCenter(static_cast<unsigned int>(x), static_cast<unsigned int>(y));
}

#define KV_MAP_GETTER(name, call) \
    int KvMap::name() const { return m_scene ? static_cast<int>(m_scene->getMap()->call()) : 0; }
KV_MAP_GETTER(getViewCenterX, GetViewCenterX)
KV_MAP_GETTER(getViewCenterY, GetViewCenterY)
KV_MAP_GETTER(getViewBeginX, GetViewBeginX)
KV_MAP_GETTER(getViewBeginY, GetViewBeginY)
KV_MAP_GETTER(getViewSizeW, GetViewSizeW)
KV_MAP_GETTER(getViewSizeH, GetViewSizeH)
KV_MAP_GETTER(getMapWidth, GetMapWidth)
KV_MAP_GETTER(getMapHeight, GetMapHeight)
KV_MAP_GETTER(getMapId, GetMapId)
#undef KV_MAP_GETTER

void KvMap::setViewBegin(int x, int y) {
    if (m_scene) m_scene->getMap()->SetViewBegin(static_cast<unsigned int>(x), static_cast<unsigned int>(y));
}

void KvMap::setViewSize(int w, int h) {
    if (m_scene) m_scene->getMap()->SetViewSize(static_cast<unsigned int>(w), static_cast<unsigned int>(h));
}

std::string KvMap::getMapName() const { return m_scene ? m_scene->getMap()->GetMapName() : std::string(); }

bool KvMap::IsBlock(int x, int y) const { return cmap::SpriteMove::IsBlock(x, y); }

bool KvMap::IsHaveBlock(int x1, int y1, int x2, int y2) const { return cmap::SpriteMove::IsHaveBlock(x1, y1, x2, y2); }

KvPoint KvMap::findBlock(int x1, int y1, int x2, int y2) const {
    const cmap::IntPoint cell = cmap::SpriteMove::finBlock(x1, y1, x2, y2);
    // A cell with neither coordinate above zero comes back as (-1, -1): (0, 0) is turned into it,
    // while (0, 3) passes unchanged.
    return cell.x > 0 || cell.y > 0 ? KvPoint(cell.x, cell.y) : KvPoint(-1, -1);
}

void KvMap::setScriptHandler(engine::ScriptHandler handler) { m_handler = std::move(handler); }

bool KvMap::injectTouch(TouchOffset& offset, int x, int y, int type) {
    engine::Director* director = engine::Director::getInstance();
    // A negative part marks an offset not yet worked out; the caller's TouchOffset keeps the
    // result for later touches. With a window 960 wide, 900 visible and origin 30, offset.x is 960
    // - 900 - 30 = 30. A touch at x 100 with the view beginning at 500 is then at map x 570.
    if (offset.x < 0 || offset.y < 0) {
        const engine::Size win = director->getWinSize();
        const engine::Size visible = director->getVisibleSize();
        const engine::Point origin = director->getVisibleOrigin();
        offset.x = static_cast<int>(win.width - visible.width - origin.x);
        offset.y = static_cast<int>(win.height - visible.height - origin.y);
    }
    if (engine::LuaEngine* lua = m_handler.engine()) {
        KvTouchEvent event(x, y, x + getViewBeginX() - offset.x, y + getViewBeginY() - offset.y);
        lua->executeFunctionWithObject(m_handler.get(), &event, type);
    }
    return true;
}

bool KvMap::injectTouchBegin(int x, int y) { return injectTouch(m_beginOffset, x, y, eMapTouchEventBegin); }

bool KvMap::injectTouchEnd(int x, int y) { return injectTouch(m_endOffset, x, y, eMapTouchEventEnd); }

bool KvMap::attach(engine::Node* parent) {
    if (!parent || !m_scene) {
        engine::log("KvMap::attach: %s", parent ? "the map was not initialised" : "no parent");
        return false;
    }
    // A node can have only one parent, so the scene leaves the old one first. The reference taken
    // in init keeps it alive in between.
    if (m_scene->getParent()) dettach();
    parent->addChild(m_scene);
    // dettach removes with cleanup, which stops scheduled updates, so they are started again at
    // each attach.
    m_scene->scheduleUpdate();
    return true;
}

void KvMap::dettach() {
    if (m_scene) m_scene->removeFromParentAndCleanup(true);
}

void KvMap::OnMapDataLoaded() {
    if (m_scene) m_scene->getMap()->OnMapDataLoaded();
}
