/*
 * Gives layers the defaults they may leave alone and the record head they share. SaveHead writes
 * type, id and name in the order LoadHead reads them, so the two must change together.
 */
#include "framework/orvane/map/Layer.h"

#include "framework/orvane/map/MapRecordReader.h"
#include "framework/orvane/map/iMapRender.h"
#include "framework/orvane/stream/BinaryWriterNet.h"

namespace cmap {

bool Layer::SaveBlockData(iStream&) const { return true; }

bool Layer::GetIsVisible() const { return m_visible; }

void Layer::SetIsVisible(bool visible) { m_visible = visible; }

void Layer::gatherImageIds(int, int, int, int, std::set<int>&) {}

void Layer::setResourceLoadHandle(KvLoadTextureModule* module) { m_loadModule = module; }

iShowManager* Layer::ShowManager() const { return m_render != nullptr ? m_render->GetShowManager() : nullptr; }

bool Layer::LoadHead(MapRecordReader& reader) {
    const int type = reader.Char();
    const int id = reader.Short();
    std::string name;
    reader.String(name);
    // The head is read into locals and stored only past this check, so one cut short leaves the
    // layer's type, id and name as they were.
    if (!reader.Ok()) return false;
    m_layerType = type;
    m_layerId = id;
    m_name = name;
    return true;
}

void Layer::SaveHead(BinaryWriterNet& writer) const {
    writer.WriteChar(static_cast<signed char>(m_layerType));
    writer.WriteShort(static_cast<short>(m_layerId));
    writer.WriteString(m_name.c_str());
}

}  // namespace cmap
