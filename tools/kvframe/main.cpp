// kvframe OUT.png [WxH]: opens the headless GL context, clears it, draws a gradient quad and a
// translucent one over it, and writes the frame as PNG. Exit status 0 only when the file was written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/gl/GLPrimitives.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/GLView.h"

namespace {

bool parseSide(const std::string& text, int* side) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *side = std::atoi(text.c_str());
  return *side >= 1 && *side <= static_cast<int>(engine::GLView::kMaxFrameSide);
}

// "WxH" with each side a whole number the view accepts.
bool parseSize(const std::string& text, int* width, int* height) {
  const size_t x = text.find('x');
  return x != std::string::npos && parseSide(text.substr(0, x), width) && parseSide(text.substr(x + 1), height);
}

void drawScene(float w, float h) {
  const engine::Mat4 projection = engine::Mat4::orthographic(0, w, 0, h, -1, 1);
  const float inner[8] = {w * 0.2f, h * 0.2f, w * 0.7f, h * 0.2f, w * 0.2f, h * 0.7f, w * 0.7f, h * 0.7f};
  const float gradient[16] = {1, 0.2f, 0.2f, 1, 1, 0.8f, 0.2f, 1, 0.2f, 0.4f, 1, 1, 0.2f, 1, 0.5f, 1};
  engine::GLStateCache::blendFunc(GL_ONE, GL_ZERO);
  engine::drawSolidQuad(projection, inner, gradient);

  const float over[8] = {w * 0.45f, h * 0.45f, w * 0.85f, h * 0.45f, w * 0.45f, h * 0.85f, w * 0.85f, h * 0.85f};
  // Half-transparent white, premultiplied, so the frame's own alpha stays opaque.
  float white[16];
  for (float& c : white) c = 0.5f;
  engine::GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  engine::drawSolidQuad(projection, over, white);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 960;
  int height = 640;
  if (argc < 2 || argc > 3 || (argc == 3 && !parseSize(argv[2], &width, &height))) {
    std::fprintf(stderr, "usage: kvframe OUT.png [WxH]   (each side 1..%d)\n",
                 static_cast<int>(engine::GLView::kMaxFrameSide));
    return 2;
  }
  const std::string out = argv[1];
  engine::GLView* view = engine::GLView::sharedOpenGLView();
  view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
  bool ok = view->initContext();
  if (ok) {
    view->makeCurrent();
    glClearColor(0.08f, 0.1f, 0.18f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawScene(static_cast<float>(width), static_cast<float>(height));
    view->swapBuffers();
    ok = view->saveFramePNG(out);
  }
  engine::GLView::purgeSharedOpenGLView();
  if (!ok) {
    std::fprintf(stderr, "kvframe: no frame written to %s\n", out.c_str());
    return 1;
  }
  std::printf("kvframe: wrote %s (%dx%d)\n", out.c_str(), width, height);
  return 0;
}
