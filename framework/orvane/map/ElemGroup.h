// The adornment layer: freely placed decoration pictures. Elements inside the view window grown by
// a margin hold a drawing cell of the layer's sprite show; the others hold none.
#pragma once

#include <memory>
#include <vector>

#include "framework/orvane/map/AdornmentElem.h"
#include "framework/orvane/map/IntRect.h"
#include "framework/orvane/map/Layer.h"

namespace cmap {

class iImageSetInfo;
class iSpriteShow;

class ElemGroup : public Layer {
public:
    ElemGroup();
    ~ElemGroup() override;

    // Peeks at an adornment record: true (stream back at the record's start) when it holds at least
    // one element, or when its head is cut short so that Load can report the damage; false when it
    // is empty, with the stream left after the element count.
    static bool loadAdornmentGroup(iStream& stream);

    // Elements whose picture has no static set in `images` are read over and dropped; without an
    // image set every element is kept.
    void SetImageSetInfo(const iImageSetInfo* images) { m_images = images; }

    void Destory() override;
    void Render() override;
    void SetViewSize(int w, int h) override;
    void SetViewCenter(int x, int y) override;
    int CreateShow(int order) override;
    void DestroyShow() override;
    bool Load(iStream& stream) override;
    bool Save(iStream& stream) const override;
    void SetIsVisible(bool visible) override;

    virtual void CheckPossibleListRender();
    virtual void OnElemRender(ElemBase* elem);
    virtual void OnSetViewBegin(int x, int y);

    void ClearAll();
    void BuildAdornmentRenderInfo(AdornmentElem* elem);
    void ClearAdornmentRenderInfo(AdornmentElem* elem);
    // Appends an element (a writer's use) and computes its area.
    void AddElem(const AdornmentElem& elem);

    const std::vector<std::unique_ptr<AdornmentElem>>& GetElems() const { return m_elems; }
    const IntRect& GetViewRect() const { return m_viewRect; }
    const IntRect& GetPossibleRect() const { return m_possibleRect; }
    iSpriteShow* GetShow() const { return m_show; }

private:
    IntRect m_viewRect;
    IntRect m_possibleRect{0, 0, -1, -1};
    std::vector<std::unique_ptr<AdornmentElem>> m_elems;
    int m_viewCenterX = 0;
    int m_viewCenterY = 0;
    int m_halfViewWidth = 0;
    int m_halfViewHeight = 0;
    int m_marginX = 128;
    int m_marginY = 128;
    iSpriteShow* m_show = nullptr;  // owned by the show manager
    bool m_viewChanged = true;
    bool m_elemsChanged = true;
    const iImageSetInfo* m_images = nullptr;
};

}  // namespace cmap
