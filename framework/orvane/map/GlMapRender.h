// The GL ES 2.0 map renderer: every map picture is one textured four-vertex strip drawn with the
// "ShaderPositionTextureAlpha" program, under the blend factors and equation of its draw type word.
// Leans on the engine's shader cache, GL state cache and the director's matrices.
#pragma once

#include "framework/orvane/map/MapRender.h"

namespace engine {
class GLProgram;
class Texture2D;
struct Rect;
}

namespace cmap {

class GlMapRender : public MapRender {
public:
    static constexpr const char* kShaderKey = "ShaderPositionTextureAlpha";

    // Made with a fresh show manager.
    GlMapRender();
    // Empties the shared sprite-cell caches; the show manager goes with the base.
    ~GlMapRender() override;

    // Draws the texture with its top-left corner at (x, y) in the current model-view (map pixels,
    // y down); the alpha of the draw type scales the picture's alpha only. The blend equation is back
    // to GL_FUNC_ADD afterwards. A null texture or a program that cannot be had draws nothing.
    static void RenderMapImage(engine::Texture2D* texture, int drawType, int flag, int x, int y);
    // The strip (x0, y0), (x1, y0), (x0, y1), (x1, y1) for a w x h picture (or the rectangle's size),
    // scaled, flipped by swapping the edges, every coordinate rounded up.
    static void CalVertice(float* out, float w, float h, float x, float y, const engine::Rect* rect, bool flipX,
                           bool flipY, float scale);
    // The program, registered with the engine's shader cache at the first call (so it is rebuilt with
    // the built-ins when a context comes back); null and a log line without one.
    static engine::GLProgram* GetShaderCache();

    // While one lives, pictures wholly outside the window (in the coordinates pictures are placed in,
    // map pixels) are skipped: they would leave no pixel. Windows nest; without one everything draws.
    class DrawWindow {
    public:
        DrawWindow(int x, int y, int w, int h);
        ~DrawWindow();
        DrawWindow(const DrawWindow&) = delete;
        DrawWindow& operator=(const DrawWindow&) = delete;

    private:
        float m_left, m_top, m_right, m_bottom;
        const DrawWindow* m_outer;
        friend class GlMapRender;
    };
    // Pictures drawn (not skipped) since the last reset, for the benchmark's figures.
    static long GetDrawnCount();
    static void ResetDrawnCount();
};

}  // namespace cmap
