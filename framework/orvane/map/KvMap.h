// The map facade scripts use: it owns the render scene (the map and its three sprite layers),
// loads map files by id or from memory, places nodes in the layers or by map cell, answers
// walkability questions in logic cells and turns touches into map pixels for a script handler.
// Leans on the render scene, the game resource, the walkability grid and the resource loader.
#pragma once

#include <string>

#include "engine/script/ScriptHandler.h"
#include "framework/orvane/map/ISqlReadStreamCallBack.h"
#include "framework/orvane/map/iMapSpriteSink.h"
#include "framework/orvane/utils/KvPoint.h"

namespace core {
class RenderScene;
class RenderSceneLayerBase;
}  // namespace core
namespace engine {
class Node;
}
namespace cmap {
class IMapLoadingCompleteEvent;
}
class KvMapLoadInterface;
class KvRenderSpriteModule;

// Layer tags of the render scene's sprite layers.
enum eRenderLayerTag { eRenderLayer_Sprite = 0, eRenderLayer_SpriteBackground = 1, eRenderLayer_Effect = 2 };
// How a character sprite leaves the map (the model half of the facade).
enum eMapRenderDelMode {
    eMapRenderDelMode_NPC = 0,
    eMapRenderDelMode_Monster = 1,
    eMapRenderDelMode_Player = 2,
    eMapRenderDelMode_Effect = 3,
    eMapRenderDelMode_Normal = 4
};
enum eMapTouchEvent { eMapTouchEventBegin = 0, eMapTouchEventMove = 1, eMapTouchEventEnd = 2 };

class KvMap : public ISqlReadStreamCallBack, public cmap::iMapSpriteSink {
public:
    static constexpr int kLayerCount = 3;

    KvMap();
    ~KvMap() override;
    KvMap(const KvMap&) = delete;
    KvMap& operator=(const KvMap&) = delete;

    // Makes the render scene with its layers and the sprite load module, once. Steps of a load and
    // sprite modes that concern character models join with the model half of the facade.
    void init();
    // Empties the sprite layers and reads the map file of that id; false (the map unchanged) when
    // the file is missing or empty.
    bool loadMap(int mapId);
    // The same from bytes in memory; false when there are none.
    bool loadMap(KvMapLoadInterface* data);
    bool saveMap(int id);
    // A missing node, or a tag that names no layer, is refused. byCell hands the node to the
    // current tile layer, which shows it while its cell is built; refused without a tile layer or
    // outside its grid.
    bool enterMap(engine::Node* node, int layerTag, bool byCell);
    // Drops a node still waiting in the sprite load module, or takes it out of its tag's layer.
    bool leaveMap(engine::Node* node);

    void setViewCenter(int x, int y);
    int getViewCenterX() const;
    int getViewCenterY() const;
    // Move or resize the map's window only, not the camera.
    void setViewBegin(int x, int y);
    int getViewBeginX() const;
    int getViewBeginY() const;
    void setViewSize(int w, int h);
    int getViewSizeW() const;
    int getViewSizeH() const;
    int getMapWidth() const;
    int getMapHeight() const;

    KvPoint coodMap2Cell(int x, int y) const { return KvPoint(x / 16, y / 16); }
    KvPoint coodCell2Map(int x, int y) const { return KvPoint(x * 16 + 8, y * 16 + 8); }
    bool IsBlock(int x, int y) const;
    bool IsHaveBlock(int x1, int y1, int x2, int y2) const;
    // The first blocked cell on the walk, or its last position; (-1, -1) when that is (0, 0).
    KvPoint findBlock(int x1, int y1, int x2, int y2) const;

    // Touches go to this handler as (KvTouchEvent, eMapTouchEvent); an empty one stops them.
    void setScriptHandler(engine::ScriptHandler handler);
    bool injectTouchBegin(int x, int y);
    bool injectTouchEnd(int x, int y);

    // Adds the render scene to parent and starts its per-frame update; dettach undoes both.
    bool attach(engine::Node* parent);
    void dettach();
    core::RenderScene* getRenderScene() const { return m_scene; }
    // Has the map's pictures loaded; the resource loader's completion handler runs when they are.
    void OnMapDataLoaded();

    void onBinaryFileLoad(MemoryStream& stream) override;
    // Straight into the layer of the tag (z 0), or out of it; also where the tile layer's cell
    // sprites go as their cells are built and dropped.
    void EnterMap(engine::Node* node, int layerTag) override;
    void LeaveMap(engine::Node* node) override;
    // Not owned; told once the pictures OnMapDataLoaded asked for are loaded.
    void setMapLoadingCallback(cmap::IMapLoadingCompleteEvent* event);
    std::string getMapName() const;
    int getMapId() const;
    // Null for a tag that names no layer, or before init.
    core::RenderSceneLayerBase* getLayer(int layerTag) const;

private:
    bool place(engine::Node* node, int layerTag);
    bool unplace(engine::Node* node);
    // What every map load does before the file is read.
    void clearForLoad();
    struct TouchOffset {
        int x = -1;
        int y = -1;
    };
    bool injectTouch(TouchOffset& offset, int x, int y, int type);

    core::RenderScene* m_scene = nullptr;
    core::RenderSceneLayerBase* m_layers[kLayerCount] = {};
    KvRenderSpriteModule* m_spriteModule = nullptr;
    engine::ScriptHandler m_handler;
    TouchOffset m_beginOffset;
    TouchOffset m_endOffset;
};
