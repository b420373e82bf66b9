#include "framework/orvane/render/RenderScene.h"

#include <cmath>
#include <limits>

#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/math/MatrixStack.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/BackgroundShow.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/map/SpriteMove.h"

namespace core {

namespace {

constexpr int kMapRenderKey = -1;

// The frame of the director that last advanced the movement clock: a second render scene running
// in the same frame must not advance it again.
struct ClockFrame {
    const engine::Director* director = nullptr;  // none yet: the first update advances it
    unsigned int frame = 0;
};
ClockFrame g_clockFrame;

}  // namespace

RenderScene::RenderScene() : m_map(std::make_unique<cmap::Map>()) {
    m_map->Init(cmap::GlMapFactory::Instance()->GetRender(kMapRenderKey));
}

RenderScene::~RenderScene() = default;

RenderScene* RenderScene::create() {
    auto* scene = new RenderScene();
    scene->init();
    scene->autorelease();
    return scene;
}

bool RenderScene::load(MemoryStream& stream) {
    return cmap::ReadMapFile(*m_map, stream, cmap::GlMapFactory::Instance()->GetImageSetInfo());
}

void RenderScene::scheduleUpdate() { scheduleUpdateWithPriority(std::numeric_limits<int>::min()); }

void RenderScene::update(float dt) {
    if (!isRunning()) return;
    const engine::Director* director = engine::Director::getInstance();
    const unsigned int frame = director->getTotalFrames();
    if (g_clockFrame.director != director || g_clockFrame.frame != frame) {
        g_clockFrame = ClockFrame{director, frame};
        // Out-of-range values (a script's update(-1) or update(1e30)) would not convert.
        // In float, as the frame time is kept: 0.02 s is 20 ms there, 19.99... in double.
        const double ms = std::trunc(static_cast<double>(dt * 1000.f));
        if (ms >= 0.0 && ms <= std::numeric_limits<unsigned int>::max())
            cmap::SpriteMove::scurrenttime += static_cast<unsigned int>(ms);
    }
    m_map->Tick();
}

void RenderScene::addChild(engine::Node* node, int z, int tag) {
    engine::Node::addChild(node, z, tag);
    sortAllChildren();
}

void RenderScene::setViewCenter(unsigned int x, unsigned int y) {
    m_map->SetViewCenter(x, y);
    const float targetX = static_cast<float>(m_map->GetViewCenterX());
    const float targetY = static_cast<float>(m_map->GetMapHeight()) - static_cast<float>(m_map->GetViewCenterY());
    if (!isCameraDefault() && m_eyeX == targetX && m_eyeY == targetY) return;
    m_eyeX = targetX;
    m_eyeY = targetY;
    const float eye[3] = {targetX, targetY, engine::Director::getInstance()->getZEye()};
    const float centre[3] = {targetX, targetY, 0.f};
    const float up[3] = {0.f, 1.f, 0.f};
    setCamera(eye, centre, up);
}

void RenderScene::visit() {
    if (!isVisible() || m_map->GetMapWidth() == 0 || m_map->GetMapHeight() == 0) return;
    engine::Director* director = engine::Director::getInstance();
    engine::MatrixStack& modelView = director->getModelViewStack();
    const engine::Mat4 previous = director->getProjectionMatrix();
    const engine::Size win = director->getWinSize();
    const engine::Director::Projection previousKind = director->getProjection();
    // The camera is the eye: with it set, the lens alone, so the view centre lands on the screen
    // centre at the scale the 3D projection gives the design plane. Without one, the 3D projection.
    if (!isCameraDefault())
        director->setProjectionMatrix(engine::Mat4::perspective(60.f, win.width / win.height, 0.5f,
                                                                director->getZEye() + win.height));
    else if (previousKind != engine::Director::kProjection3D)
        director->setProjection(engine::Director::kProjection3D);
    modelView.push();
    modelView.loadIdentity();
    transform();
    modelView.multiply(engine::Mat4::translation(0.f, static_cast<float>(m_map->GetMapHeight()), 0.f));
    modelView.multiply(engine::Mat4::scaling(1.f, -1.f, 1.f));
    m_map->Render();
    if (engine::Array* children = getChildren()) {
        for (engine::Object* child : children->data()) static_cast<engine::Node*>(child)->visit();
    }
    if (director->getProjection() != previousKind) director->setProjection(previousKind);
    director->setProjectionMatrix(previous);
    modelView.pop();
}

int RenderScene::getBuiltCellCount() const {
    const cmap::Background* tiles = m_map->GetCurrentTileLayer();
    return tiles ? static_cast<int>(tiles->GetBuiltCells().size()) : 0;
}

bool RenderScene::isCellBuilt(int col, int row) const {
    const cmap::Background* tiles = m_map->GetCurrentTileLayer();
    return tiles && tiles->IsCellBuilt(col, row);
}

int RenderScene::getLoadedCellCount() const {
    const cmap::Background* tiles = m_map->GetCurrentTileLayer();
    // A tile layer's show holds one entry per built cell with a picture.
    const auto* show = tiles ? dynamic_cast<const cmap::BackgroundShow*>(tiles->GetShow()) : nullptr;
    return show ? static_cast<int>(show->GetCount() - show->GetMissingCount()) : 0;
}

}  // namespace core
