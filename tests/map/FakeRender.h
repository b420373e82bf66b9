// A renderer that records what the layers ask of it, so tests see the show calls and draw orders.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/orvane/map/iBackgroundShow.h"
#include "framework/orvane/map/iMapRender.h"
#include "framework/orvane/map/iShowManager.h"
#include "framework/orvane/map/iSpriteShow.h"
#include "framework/orvane/map/iSpriteShowCell.h"

namespace maptest {

// Stands in for the map renderer and keeps a record of the calls that layers make, drawing
// nothing. FakeRender hands out its one FakeShowManager, which makes and owns the background and
// sprite shows; a sprite show in turn owns its cells. Callers get plain pointers, valid until the
// matching Destroy, Release or Clear drops the object. Tests read the results straight from the
// public fields.
struct FakeBackgroundShow : cmap::iBackgroundShow {
    struct Entry {
        int flag, imageId, x, y;
    };
    std::map<int, Entry> entries;
    void Render() override {}
    void Clear() override { entries.clear(); }
    // emplace leaves an existing entry alone: a second create for a key still present answers
    // false and the first values stay. After Remove the key can be used again.
    bool create(int flag, int imageId, int key, int x, int y) override {
        return entries.emplace(key, Entry{flag, imageId, x, y}).second;
    }
    bool create(int, engine::Texture2D*, int, int, int) override { return false; }
    int CreateDynamic(int, int, int, int) override { return 0; }
    void Remove(int key) override { entries.erase(key); }
    void updateTexture(int, engine::Texture2D*) override {}
};

struct FakeSpriteShow;

// Keeps the values of the latest CreateId and SetPos only. CreateId answers 1 each time and
// ignores its first argument, so ids cannot tell two calls apart.
struct FakeCell : cmap::iSpriteShowCell {
    int x = 0, y = 0, imageId = 0, drawType = 0, flag = 0, basisX = 0, basisY = 0;
    int CreateId(int, int dt, int f, int image, int bx, int by) override {
        drawType = dt, flag = f, imageId = image, basisX = bx, basisY = by;
        return 1;
    }
    bool Remove(int) override { return false; }
    void SetPos(int px, int py) override { x = px, y = py; }
    void Render() override {}
};

struct FakeSpriteShow : cmap::iSpriteShow {
    // Held by pointer so that a cell keeps its address when the vector grows or another cell is
    // erased; layers hold on to what CreateCell returned.
    std::vector<std::unique_ptr<FakeCell>> cells;
    int created = 0;
    // Counts cells found and dropped by Release. Cells that go through Clear are not counted, so
    // created - released equals the live cells only while Clear was not called.
    int released = 0;
    int viewBeginX = 0, viewBeginY = 0;
    void Render() override {}
    void Clear() override { cells.clear(); }
    void SetViewbegin(int x, int y) override { viewBeginX = x, viewBeginY = y; }
    cmap::iSpriteShowCell* CreateCell() override {
        ++created;
        cells.push_back(std::make_unique<FakeCell>());
        return cells.back().get();
    }
    void Release(cmap::iSpriteShowCell* cell) override {
        auto it = std::find_if(cells.begin(), cells.end(), [&](const auto& c) { return c.get() == cell; });
        // A cell that is unknown or already released changes nothing, not even the count.
        if (it == cells.end()) return;
        ++released;
        cells.erase(it);
    }
    // Sorted, so tests can compare without knowing the order of creation. Duplicates stay, and a
    // cell without a CreateId call shows up as 0.
    std::vector<int> images() const {
        std::vector<int> ids;
        for (const auto& c : cells) ids.push_back(c->imageId);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

struct FakeShowManager : cmap::iShowManager {
    // "background 0", "sprite 2", "destroy background 0", ... in call order.
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<FakeBackgroundShow>> backgrounds;
    std::vector<std::unique_ptr<FakeSpriteShow>> sprites;
    int renders = 0;

    void SetViewSize(int, int) override {}
    cmap::iBackgroundShow* CreateBackground(int order) override {
        calls.push_back("background " + std::to_string(order));
        backgrounds.push_back(std::make_unique<FakeBackgroundShow>());
        return backgrounds.back().get();
    }
    // Destroy calls are noted without an order number, and before the search, so a pointer that
    // matches no show is still recorded.
    void DestroyBackground(cmap::iBackgroundShow* show) override {
        calls.push_back("destroy background");
        erase(backgrounds, show);
    }
    cmap::iSpriteShow* CreateSprite(int order) override {
        calls.push_back("sprite " + std::to_string(order));
        sprites.push_back(std::make_unique<FakeSpriteShow>());
        return sprites.back().get();
    }
    void DestroySprite(cmap::iSpriteShow* show) override {
        calls.push_back("destroy sprite");
        erase(sprites, show);
    }
    // Lookups by order find nothing here; a show is reached only through the pointer its Create
    // call returned.
    cmap::iBackgroundShow* GetBackground(int) override { return nullptr; }
    cmap::iSpriteShow* GetSprite(int) override { return nullptr; }
    // Counted but not passed on to the shows.
    void Render() override { ++renders; }
    void Clear() override {}

    // S is the interface and T the fake that derives from it; the comparison converts to the base
    // pointer, so no cast is needed. Erasing destroys the show.
    template <typename T, typename S>
    static void erase(std::vector<std::unique_ptr<T>>& v, S* show) {
        v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == show; }), v.end());
    }
};

// A manager passed to SetShowManager is ignored; GetShowManager keeps giving the built-in one,
// where the tests look.
struct FakeRender : cmap::iMapRender {
    FakeShowManager manager;
    void SetShowManager(cmap::iShowManager*) override {}
    cmap::iShowManager* GetShowManager() override { return &manager; }
};

}  // namespace maptest
