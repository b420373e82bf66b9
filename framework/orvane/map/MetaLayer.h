// A meta layer: one byte per logic cell (kind 1 walkability, kind 2 mask) with the editor's colour
// legend. The map reader hands its cells on and never keeps the layer.
#pragma once

#include <vector>

#include "framework/orvane/map/CellGroup.h"

namespace cmap {

class MetaLayer : public CellGroup<unsigned char> {
public:
    static constexpr unsigned int ver_0_flag = 0xFFFF4321u;
    static constexpr int kWalkability = 1;
    static constexpr int kMask = 2;

    struct LegendEntry {
        int color;
        signed char value;
    };

    MetaLayer();

    bool Load(iStream& stream) override;
    bool Save(iStream& stream) const override;
    // Writes the record only for a walkability layer.
    bool SaveBlockData(iStream& stream) const override;
    void Render() override;

    int GetMetaKind() const { return m_metaKind; }
    void SetMetaKind(int kind) { m_metaKind = kind; }
    const std::vector<LegendEntry>& GetLegend() const { return m_legend; }
    // An entry whose colour or value is already in the legend is dropped (false).
    bool AddLegend(int color, signed char value);
    // The cells, row-major; empty until the grid is sized.
    const std::vector<unsigned char>& GetCells() const { return m_cells; }

protected:
    // Meta cells are data only: nothing is drawn for them.
    void InternalBuildCellBuf(int x, int y, unsigned char& record) override;

private:
    int m_metaKind = 0;
    std::vector<LegendEntry> m_legend;
};

}  // namespace cmap
