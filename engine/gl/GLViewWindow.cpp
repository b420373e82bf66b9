#include "engine/gl/GLViewWindow.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"

namespace engine {
namespace {

const char kVertexShader[] =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 v_texCoord;\n"
    "void main() { v_texCoord = a_texCoord; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
const char kFragmentShader[] =
    "precision mediump float;\n"
    "varying vec2 v_texCoord;\n"
    "uniform sampler2D u_texture;\n"
    "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n";

// The copy program: the frame texture onto a quad that covers the viewport; null (the GL program
// logs why) when it does not build.
GLProgram* copyProgram() {
  auto* program = new GLProgram();
  bool built = program->initWithVertexShaderByteArray(kVertexShader, kFragmentShader);
  if (built) {
    program->addAttribute(GLProgram::kAttributeNamePosition, kVertexAttribPosition);
    program->addAttribute(GLProgram::kAttributeNameTexCoord, kVertexAttribTexCoords);
    built = program->link();
  }
  if (!built) {
    program->release();
    return nullptr;
  }
  // Samples texture unit 0.
  program->updateUniforms();
  return program;
}

}  // namespace

FrameFit fitFrame(int frameWidth, int frameHeight, int drawableWidth, int drawableHeight) {
  FrameFit fit;
  if (frameWidth <= 0 || frameHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0) return fit;
  const double scale = std::min(static_cast<double>(drawableWidth) / frameWidth,
                                static_cast<double>(drawableHeight) / frameHeight);
  fit.width = std::clamp(static_cast<int>(std::lround(frameWidth * scale)), 1, drawableWidth);
  fit.height = std::clamp(static_cast<int>(std::lround(frameHeight * scale)), 1, drawableHeight);
  fit.x = (drawableWidth - fit.width) / 2;
  fit.y = (drawableHeight - fit.height) / 2;
  return fit;
}

std::unique_ptr<GLViewWindow> GLViewWindow::open(const std::string& title, int width, int height) {
  // A desktop's display server only (SDL_VIDEODRIVER still overrides): without one, SDL would take
  // over the console's screen.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  // The same EGL as the headless views, rather than GLX.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log("GLViewWindow: no display for a window (%s)", SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<GLViewWindow> window(new GLViewWindow());
  // Mesa offers no ES 2.1 context, so the profile asks for exactly 2.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
  if (!window->window_) {
    log("GLViewWindow: cannot open a %dx%d window (%s)", width, height, SDL_GetError());
    return nullptr;
  }
  window->context_ = SDL_GL_CreateContext(window->window_);
  if (!window->context_) {
    log("GLViewWindow: no GL ES 2.0 context for the window (%s)", SDL_GetError());
    return nullptr;
  }
  // The host paces its frames; a swap never waits for the display.
  SDL_GL_SetSwapInterval(0);
  return window;
}

GLViewWindow::~GLViewWindow() {
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    if (program_) program_->release();
    SDL_GL_DeleteContext(context_);
  }
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // The last of SDL in this process: its session-bus connection goes too.
  if (!SDL_WasInit(SDL_INIT_EVERYTHING)) SDL_Quit();
}

bool GLViewWindow::makeCurrent() { return SDL_GL_MakeCurrent(window_, context_) == 0; }

void GLViewWindow::present(unsigned int frameTexture, int width, int height) {
  int drawableWidth = 0;
  int drawableHeight = 0;
  SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
  const FrameFit fit = fitFrame(width, height, drawableWidth, drawableHeight);

  // What the engine may have left on, put back after the copy.
  const GLenum caps[] = {GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_DEPTH_TEST};
  GLboolean wasOn[3];
  for (int i = 0; i < 3; ++i) {
    wasOn[i] = glIsEnabled(caps[i]);
    glDisable(caps[i]);
  }
  GLfloat clearColor[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
  GLint arrayBuffer = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);

  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth, drawableHeight);
  glClearColor(0.f, 0.f, 0.f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Built at the first frame, in the view's generation of the context, so it is the view's to free.
  if (!program_ && !programFailed_) {
    program_ = copyProgram();
    programFailed_ = !program_;
    if (programFailed_) log("GLViewWindow: the program that shows the frame does not build; the window stays black");
  }
  if (fit.width > 0 && program_) {
    static const GLfloat kPositions[] = {-1.f, -1.f, 1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    static const GLfloat kTexCoords[] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
    glViewport(fit.x, fit.y, fit.width, fit.height);
    // Through the cache, so the engine's next draw finds the state it believes in.
    GLStateCache::useProgram(program_->getProgram());
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    GLStateCache::bindTexture2D(frameTexture);
    GLStateCache::enableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagTexCoords);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, kPositions);
    glVertexAttribPointer(kVertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  SDL_GL_SwapWindow(window_);

  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
  glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
  for (int i = 0; i < 3; ++i) {
    if (wasOn[i]) glEnable(caps[i]);
  }
}

bool GLViewWindow::toFramePoint(int x, int y, int frameWidth, int frameHeight, bool clamp, float* frameX,
                                float* frameY) const {
  int windowWidth = 0;
  int windowHeight = 0;
  int drawableWidth = 0;
  int drawableHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  SDL_GL_GetDrawableSize(window_, &drawableWidth, &drawableHeight);
  const FrameFit fit = fitFrame(frameWidth, frameHeight, drawableWidth, drawableHeight);
  if (fit.width <= 0 || windowWidth <= 0 || windowHeight <= 0) return false;
  // Window coordinates to drawable pixels (they differ on high-density screens), then into the fit,
  // whose y counts from the bottom.
  const double px = static_cast<double>(x) * drawableWidth / windowWidth;
  const double py = static_cast<double>(y) * drawableHeight / windowHeight;
  const double top = drawableHeight - fit.y - fit.height;
  double fx = (px - fit.x) * frameWidth / fit.width;
  double fy = (py - top) * frameHeight / fit.height;
  const bool inside = fx >= 0 && fx < frameWidth && fy >= 0 && fy < frameHeight;
  if (!inside && !clamp) return false;
  fx = std::clamp(fx, 0.0, frameWidth - 1.0);
  fy = std::clamp(fy, 0.0, frameHeight - 1.0);
  *frameX = static_cast<float>(fx);
  *frameY = static_cast<float>(fy);
  return true;
}

unsigned int GLViewWindow::getWindowID() const { return SDL_GetWindowID(window_); }

}  // namespace engine
