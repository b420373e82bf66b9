/*
 * Draws map pictures one at a time, each as a textured strip of four vertices. RenderMapImage
 * works out the corners with CalVertice, drops the picture if it lies outside the innermost
 * DrawWindow, fetches the program, and only then touches GL state. The current window and the
 * drawn counter are file-wide variables shared by every caller, so windows have to be closed in
 * the reverse order of opening.
 */
#include "framework/orvane/map/GlMapRender.h"

#include <algorithm>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/ShaderCache.h"
#include "engine/math/Geometry.h"
#include "engine/textures/Texture2D.h"
#include "framework/orvane/map/ShowManager.h"
#include "framework/orvane/map/SpriteShowCell.h"
#include "framework/orvane/map/iImage.h"

namespace cmap {

namespace {

const char* const kVertexSource = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
varying mediump vec2 v_texCoord;
void main() {
  gl_Position = u_MVPMatrix * a_position;
  v_texCoord = a_texCoord;
}
)";

// The draw type's alpha scales the alpha only: stored maps are drawn with premultiplied factors
// and rely on the colour staying as it is.
const char* const kFragmentSource = R"(
precision lowp float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alpha_value;
uniform vec4 u_color_value;
void main() {
  vec4 colour = texture2D(u_texture, v_texCoord) * u_color_value;
  colour.a *= u_alpha_value;
  gl_FragColor = colour;
}
)";

// In the corner order of CalVertice's strip: left top, right top, left bottom, right bottom. Flips
// swap the vertex positions, so this table stays the same for every picture.
const GLfloat kTexCoords[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};

}  // namespace

// The program is made at the first picture, so a renderer can be made before the GL context.
GlMapRender::GlMapRender() { SetShowManager(new ShowManager()); }

GlMapRender::~GlMapRender() { SpriteShowCell::PurgeCaches(); }

engine::GLProgram* GlMapRender::GetShaderCache() {
    // Registered once per process: registrations outlive shader cache purges and new contexts.
    static const bool registered = engine::ShaderCache::registerProgram(kShaderKey, kVertexSource, kFragmentSource);
    static_cast<void>(registered);
    engine::GLProgram* program = engine::ShaderCache::sharedShaderCache()->programForKey(kShaderKey);
    // A program object without a GL name counts as missing too. The static flag keeps this to one
    // log line per process, however many pictures ask.
    if (program == nullptr || program->getProgram() == 0) {
        static bool logged = false;
        if (!logged) engine::log("GlMapRender: program %s is not built (no GL context?); map pictures are not drawn", kShaderKey);
        logged = true;
        return nullptr;
    }
    return program;
}

void GlMapRender::CalVertice(float* out, float w, float h, float x, float y, const engine::Rect* rect, bool flipX,
                             bool flipY, float scale) {
    if (rect != nullptr) {
        w = rect->size.width;
        h = rect->size.height;
    }
    const float width = w * scale;
    const float height = h * scale;
    // A flip swaps the two edges, which mirrors the picture within the same area. With x 5, width
    // 10 and flipX, x0 is 15 and x1 is 5, so the texture's left edge lands on the right. Rounding
    // up comes last: x 5 with width 5 at scale 0.5 ends at 7.5, which becomes 8.
    const float x0 = std::ceil(flipX ? x + width : x);
    const float x1 = std::ceil(flipX ? x : x + width);
    const float y0 = std::ceil(flipY ? y + height : y);
    const float y1 = std::ceil(flipY ? y : y + height);
    const float strip[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    for (int i = 0; i < 8; ++i) out[i] = strip[i];
}

namespace {
const GlMapRender::DrawWindow* g_window = nullptr;
long g_drawn = 0;
}  // namespace

GlMapRender::DrawWindow::DrawWindow(int x, int y, int w, int h)
    : m_left(static_cast<float>(x)),
      m_top(static_cast<float>(y)),
      m_right(static_cast<float>(x) + static_cast<float>(w)),
      m_bottom(static_cast<float>(y) + static_cast<float>(h)),
      m_outer(g_window) {
    // The new window replaces the outer one for the test instead of being intersected with it; the
    // destructor puts the outer one back.
    g_window = this;
}

GlMapRender::DrawWindow::~DrawWindow() { g_window = m_outer; }

long GlMapRender::GetDrawnCount() { return g_drawn; }

void GlMapRender::ResetDrawnCount() { g_drawn = 0; }

void GlMapRender::RenderMapImage(engine::Texture2D* texture, int drawType, int flag, int x, int y) {
    if (texture == nullptr) return;
    GLfloat vertices[8];
    CalVertice(vertices, static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh()),
               static_cast<float>(x), static_cast<float>(y), nullptr, (flag & 1) != 0, (flag & 2) != 0,
               iImage::GetScaleFromFlag(flag));
    if (g_window != nullptr) {
        // Vertices 0 and 3 are opposite corners, whatever the flips.
        const float left = std::min(vertices[0], vertices[6]);
        const float right = std::max(vertices[0], vertices[6]);
        const float top = std::min(vertices[1], vertices[7]);
        const float bottom = std::max(vertices[1], vertices[7]);
        // Edges that merely touch count as outside: in a window with left 0 and width 100, a
        // picture starting at 100 is skipped and one starting at 99 is drawn. This runs before the
        // program lookup, so a skipped picture costs no GL work.
        if (right <= g_window->m_left || left >= g_window->m_right || bottom <= g_window->m_top ||
            top >= g_window->m_bottom)
            return;
    }
    engine::GLProgram* program = GetShaderCache();
    if (program == nullptr) return;
    ++g_drawn;

    engine::GLStateCache::bindTexture2D(texture->getName());
    engine::Director* director = engine::Director::getInstance();
    program->use();
    program->setUniformsForBuiltins(director->getProjectionMatrix(), director->getModelViewStack().top());
    program->setUniformLocationWith1f(program->getUniformLocationForName("u_alpha_value"),
                                      iImage::GetAlphaFromDrawType(drawType));
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_color_value"), 1.f, 1.f, 1.f, 1.f);

    unsigned int src = GL_SRC_ALPHA;
    unsigned int dst = GL_ONE_MINUS_SRC_ALPHA;
    iImage::GetBlendFuncToOpenGL(drawType, src, dst);
    engine::GLStateCache::blendFunc(src, dst, iImage::GetEquationExtToOpenGL(drawType));

    engine::GLStateCache::enableVertexAttribs(engine::kVertexAttribFlagPosition | engine::kVertexAttribFlagTexCoords);
    // With no buffer bound, the two pointers below are read as addresses in client memory; a
    // buffer left bound would turn them into offsets into it. The vertices array must therefore
    // live until the draw call, as it does on this stack frame.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(engine::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(engine::kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
    engine::GLStateCache::drawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // MIN, MAX and the subtractions must not leak into whatever draws next.
    engine::GLStateCache::blendFunc(src, dst);
}

}  // namespace cmap
