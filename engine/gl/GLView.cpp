/*
 * Opens a GL ES 2.0 context, keeps the frame that drawing lands in, and maps design units to frame
 * pixels. Each way in, headless or through a window, ends in createFrame, which needs the backend
 * chosen and, for a window, its context already current. Failures fill an error string, tear down
 * through destroyContext and are logged by the entry point, so a failed attempt leaves the view as
 * if never opened. The frame size drives both the GL storage and the design scales; changing it
 * rebuilds the two. Drawing, presenting and reading back all work on that one frame.
 */
#include "engine/gl/GLView.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/ShaderCache.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"

namespace engine {
namespace {

// Returns a reference to the pointer so that purging can null it and the next sharedOpenGLView
// call builds a fresh view.
GLView*& sharedView() {
  static GLView* view = nullptr;
  return view;
}

// Extension lists are space-separated names; a plain substring test would match prefixes.
bool hasExtension(const char* list, const char* name) {
  // EGL gives null when it cannot answer the query, which counts as the extension being absent.
  if (!list) return false;
  const size_t len = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += len) {
    // Both ends must sit on a space or on the list's edge. Looking for EGL_KHR_image in
    // "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by '_' and skipped, and the
    // second one matches. The test for the list's start comes first so that p[-1] is not read
    // before the buffer.
    const bool startOk = p == list || p[-1] == ' ';
    const bool endOk = p[len] == ' ' || p[len] == '\0';
    if (startOk && endOk) return true;
  }
  return false;
}

// eglGetError also clears the stored error, so this must run straight after the failing call,
// before any cleanup makes further EGL calls.
std::string eglFailure(const char* call) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", call, static_cast<unsigned>(eglGetError()));
  return text;
}

const char* backendName(GLView::Backend backend) {
  switch (backend) {
    case GLView::Backend::Surfaceless: return "surfaceless";
    case GLView::Backend::Pbuffer: return "pbuffer";
    case GLView::Backend::Window: return "window";
    case GLView::Backend::None: break;
  }
  return "none";
}

// The lower bound of 1 keeps the later truncation to whole pixels from giving an empty frame, and
// keeps the scales above zero. NaN and infinity fail isfinite.
bool validSide(float v) { return std::isfinite(v) && v >= 1.f && v <= GLView::kMaxFrameSide; }

EGLDisplay surfacelessDisplay() {
  // Asking with EGL_NO_DISPLAY lists the client extensions, which can be read before any display
  // exists. The platform display is requested only once the name is found there.
  if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
    return EGL_NO_DISPLAY;
  }
  return eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

// Mesa's driver keeps one-time allocations in its globals; eglTerminate unloads it, which orphans
// them (leak checkers flag them) and makes the next context pay the driver's start-up again. Marking
// the loaded driver as never-unloaded keeps both in place for the life of the process.
void keepDriverLoaded() {
  static bool done = false;
  if (done) return;
  done = true;
  std::vector<std::string> drivers;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        // The suffix is 7 characters long; checking the size first keeps size() - 7 from wrapping
        // around on short names.
        if (name.size() > 7 && name.compare(name.size() - 7, 7, "_dri.so") == 0) {
          static_cast<std::vector<std::string>*>(out)->push_back(name);
        }
        return 0;
      },
      &drivers);
  // RTLD_NOLOAD loads nothing new: it only finds the library already in memory, so that
  // RTLD_NODELETE can be added to it. The handles are not closed, and the calls wait until the
  // walk over the loaded libraries has ended.
  for (const std::string& path : drivers) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

GLView* GLView::sharedOpenGLView() {
  if (!sharedView()) sharedView() = new GLView();
  return sharedView();
}

namespace {

std::vector<std::pair<unsigned, std::function<void()>>>& purgeHooks() {
  static std::vector<std::pair<unsigned, std::function<void()>>> hooks;
  return hooks;
}

}  // namespace

// Ids count up from 1, which leaves 0 free for callers to mean "no hook". Hooks stay registered
// after a purge and run again at the next one.
unsigned GLView::addPurgeHook(std::function<void()> hook) {
  static unsigned next = 0;
  purgeHooks().emplace_back(++next, std::move(hook));
  return next;
}

void GLView::removePurgeHook(unsigned id) {
  auto& hooks = purgeHooks();
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    if (it->first == id) {
      hooks.erase(it);
      return;
    }
  }
}

// The order matters: hooks first, while the shared caches and the context still exist, then the
// shared caches, then the view with its context. Without a view the delete does nothing, but the
// hooks and cache purges still run.
void GLView::purgeSharedOpenGLView() {
  // A hook may remove itself (or others) while the copy runs.
  auto hooks = purgeHooks();
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) it->second();
  // Programs and textures are names inside the context that is about to go.
  ShaderCache::purgeSharedShaderCache();
  TextureCache::purgeSharedTextureCache();
  delete sharedView();
  sharedView() = nullptr;
}

GLView::GLView() { updateDesignResolution(); }

GLView::~GLView() { destroyContext(); }

// A failed surfaceless attempt has already cleaned up after itself, so the pbuffer attempt starts
// from empty members. Both reasons are kept until the end because the first matters only if the
// second attempt is needed or fails too.
bool GLView::initContext() {
  if (isContextReady()) return true;
  std::string surfacelessError;
  std::string pbufferError;
  if (openContext(Backend::Surfaceless, surfacelessError)) return true;
  if (openContext(Backend::Pbuffer, pbufferError)) {
    log("GLView: surfaceless context unavailable (%s); using a pbuffer", surfacelessError.c_str());
    return true;
  }
  log("GLView: cannot create a GL ES 2.0 context: surfaceless: %s; pbuffer: %s", surfacelessError.c_str(),
      pbufferError.c_str());
  return false;
}

bool GLView::initContextWithBackend(Backend backend) {
  if (isContextReady()) {
    if (backend_ == backend) return true;
    log("GLView: a %s context is already open", backendName(backend_));
    return false;
  }
  std::string error;
  if (backend == Backend::None) {
    error = "no backend named";
  } else if (backend == Backend::Window) {
    error = "a window brings its own context (initContextWithWindow)";
  } else if (openContext(backend, error)) {
    return true;
  }
  log("GLView: cannot create a %s GL ES 2.0 context: %s", backendName(backend), error.c_str());
  return false;
}

// The window is taken by value, so a refused one is destroyed when this returns; an accepted one
// lives until destroyContext.
bool GLView::initContextWithWindow(std::unique_ptr<GLWindowSurface> window) {
  std::string error;
  if (isContextReady()) {
    error = std::string("a ") + backendName(backend_) + " context is already open";
  } else if (!window) {
    error = "no window";
  } else if (!window->makeCurrent()) {
    error = "its context cannot be made current";
  } else {
    window_ = std::move(window);
    // createFrame picks its branch by backend_, so this is set first. The cached GL state
    // described some other context and is dropped before anything draws in this one.
    backend_ = Backend::Window;
    GLStateCache::invalidateStateCache();
    if (createFrame(error)) {
      GLStateCache::readContextExtensions();
      return true;
    }
    destroyContext();
  }
  log("GLView: cannot use the window's GL ES 2.0 context: %s", error.c_str());
  return false;
}

bool GLView::openContext(Backend backend, std::string& error) {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLint major = 0;
  EGLint minor = 0;
  if (backend == Backend::Surfaceless) {
    display = surfacelessDisplay();
    if (display == EGL_NO_DISPLAY) {
      error = "EGL_MESA_platform_surfaceless is not offered";
      return false;
    }
    if (!eglInitialize(display, &major, &minor)) {
      error = eglFailure("eglInitialize");
      return false;
    }
  } else {
    // Without a window system the default display does not initialise; Mesa's surfaceless platform
    // still offers pbuffers.
    display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
      display = surfacelessDisplay();
      if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = eglFailure("eglInitialize");
        return false;
      }
    }
  }
  // From here on destroyContext has a display to terminate, so each later failure goes through it.
  // The error text is written before that call, since the teardown would overwrite EGL's last
  // error.
  display_ = display;
  keepDriverLoaded();

  // This is a display extension, unlike the platform one checked earlier, so it can be queried
  // only after eglInitialize.
  if (backend == Backend::Surfaceless &&
      !hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
    error = "EGL_KHR_surfaceless_context is not offered";
    destroyContext();
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    error = eglFailure("eglBindAPI");
    destroyContext();
    return false;
  }
  // The surface type is spelled out even when it is 0: left out, EGL defaults to demanding window
  // support, which a surfaceless display need not have. A mask of 0 accepts configs of any surface
  // type.
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_ES2_BIT,
                                  EGL_SURFACE_TYPE,
                                  backend == Backend::Pbuffer ? EGL_PBUFFER_BIT : 0,
                                  EGL_RED_SIZE,
                                  8,
                                  EGL_GREEN_SIZE,
                                  8,
                                  EGL_BLUE_SIZE,
                                  8,
                                  EGL_ALPHA_SIZE,
                                  8,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
    error = count < 1 ? std::string("no RGBA8 GL ES 2.0 config") : eglFailure("eglChooseConfig");
    destroyContext();
    return false;
  }
  config_ = config;
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    error = eglFailure("eglCreateContext");
    destroyContext();
    return false;
  }
  // createFrame reads both members to make the context current, so they are stored before it runs.
  // Extensions are read after it, because glGetString needs a current context.
  context_ = context;
  backend_ = backend;
  GLStateCache::invalidateStateCache();
  if (!createFrame(error)) {
    destroyContext();
    return false;
  }
  GLStateCache::readContextExtensions();
  return true;
}

// Sizes the frame from frameSize_, dropping fractions: 960.7 becomes 960 pixels. A pbuffer is
// itself the default framebuffer, so framebuffer_ stays 0 there; the other backends draw into a
// texture through framebuffer_. On failure, whatever was already made stays in the members for
// destroyContext to free.
bool GLView::createFrame(std::string& error) {
  pixelWidth_ = static_cast<int>(frameSize_.width);
  pixelHeight_ = static_cast<int>(frameSize_.height);
  if (backend_ == Backend::Pbuffer) {
    const EGLint attribs[] = {EGL_WIDTH, pixelWidth_, EGL_HEIGHT, pixelHeight_, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display_, config_, attribs);
    if (surface == EGL_NO_SURFACE) {
      error = eglFailure("eglCreatePbufferSurface");
      return false;
    }
    surface_ = surface;
    if (!eglMakeCurrent(display_, surface, surface, context_)) {
      error = eglFailure("eglMakeCurrent");
      return false;
    }
  } else {
    if (backend_ == Backend::Surfaceless && !eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
      error = eglFailure("eglMakeCurrent");
      return false;
    }
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixelWidth_, pixelHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture_, 0);
    // Depth and stencil for clipping nodes, when the driver has the packed format.
    if (hasExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), "GL_OES_packed_depth_stencil")) {
      glGenRenderbuffers(1, &depthStencil_);
      glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, pixelWidth_, pixelHeight_);
      glBindRenderbuffer(GL_RENDERBUFFER, 0);
      // ES 2.0 has no combined attachment point, so the one packed renderbuffer is attached twice,
      // once for depth and once for stencil.
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    }
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
      char text[96];
      std::snprintf(text, sizeof text, "the %dx%d framebuffer is incomplete (status 0x%04x)", pixelWidth_,
                    pixelHeight_, status);
      error = text;
      return false;
    }
  }
  glViewport(0, 0, pixelWidth_, pixelHeight_);
  return true;
}

// Needs the context current. The names are tested first so that no GL call is made when nothing
// was created, as after a failed eglMakeCurrent; GL ignores any single name that is 0.
void GLView::destroyFrame() {
  if (framebuffer_ || colorTexture_ || depthStencil_) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &colorTexture_);
    glDeleteRenderbuffers(1, &depthStencil_);
    framebuffer_ = colorTexture_ = depthStencil_ = 0;
  }
  if (surface_) {
    // A surface that is still current is not really destroyed until it is released, so it is
    // unbound first. createFrame makes the context current again with the new surface.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display_, surface_);
    surface_ = nullptr;
  }
}

void GLView::destroyContext() {
  // GL objects can be deleted only while their context exists, so this precedes dropping the
  // window or the EGL context.
  if (context_ || window_) destroyFrame();
  // The window's context goes with the window.
  window_.reset();
  // Null for a window backend, whose EGL display is not this view's to terminate.
  if (display_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    eglTerminate(display_);
    eglReleaseThread();
  }
  display_ = config_ = context_ = nullptr;
  backend_ = Backend::None;
  pixelWidth_ = pixelHeight_ = 0;
  GLStateCache::invalidateStateCache();
}

// The size is stored and the scales follow even without a context; a context opened later picks
// them up. With one open, the old frame's contents are lost, and a frame that cannot be rebuilt
// closes the context.
void GLView::setFrameSize(float width, float height) {
  if (!validSide(width) || !validSide(height)) {
    log("GLView: frame size %gx%g refused (each side 1..%g)", width, height, kMaxFrameSide);
    return;
  }
  frameSize_ = Size(width, height);
  updateDesignResolution();
  if (!isContextReady()) return;
  destroyFrame();
  std::string error;
  if (!createFrame(error)) {
    log("GLView: cannot resize the frame to %gx%g: %s; the context is closed", width, height, error.c_str());
    destroyContext();
  }
}

void GLView::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
  const int p = static_cast<int>(policy);
  // The enum may have been cast from an integer, so its range is checked as well. Written as a
  // negated conjunction, the test also refuses NaN; a zero side would divide by zero in
  // updateDesignResolution.
  if (!(std::isfinite(width) && width > 0.f && std::isfinite(height) && height > 0.f) || p < 0 || p > 4) {
    log("GLView: design resolution %gx%g with policy %d refused", width, height, p);
    return;
  }
  designSize_ = Size(width, height);
  policy_ = policy;
  designSet_ = true;
  updateDesignResolution();
  if (isContextReady()) setViewPortInPoints(0.f, 0.f, designSize_.width, designSize_.height);
}

// Take a 960x640 frame and a 480x480 design: the raw scales are 2 and 1.333. NoBorder uses 2,
// giving a 960x960 area at y = -160, cropped above and below. ShowAll uses 1.333, giving 640x640
// at x = 160 with bars at the sides. FixedHeight makes the design 720x480, and FixedWidth makes it
// 480x320.
void GLView::updateDesignResolution() {
  if (!designSet_) designSize_ = frameSize_;
  scaleX_ = frameSize_.width / designSize_.width;
  scaleY_ = frameSize_.height / designSize_.height;
  switch (policy_) {
    case ResolutionPolicy::ExactFit:
      break;
    case ResolutionPolicy::NoBorder:
      scaleX_ = scaleY_ = std::max(scaleX_, scaleY_);
      break;
    case ResolutionPolicy::ShowAll:
      scaleX_ = scaleY_ = std::min(scaleX_, scaleY_);
      break;
    case ResolutionPolicy::FixedHeight:
      // The design width follows the frame's aspect ratio; the height stays.
      scaleX_ = scaleY_;
      designSize_.width = frameSize_.width / scaleX_;
      break;
    case ResolutionPolicy::FixedWidth:
      scaleY_ = scaleX_;
      designSize_.height = frameSize_.height / scaleY_;
      break;
  }
  const float w = designSize_.width * scaleX_;
  const float h = designSize_.height * scaleY_;
  viewPortRect_ = Rect((frameSize_.width - w) / 2.f, (frameSize_.height - h) / 2.f, w, h);
}

// Only NoBorder lets the design area run past the frame. In the 960x640 frame with a 480x480
// design at scale 2, 480x320 units are visible, and getVisibleOrigin gives (0, 80), half of the
// 160 units cut off.
Size GLView::getVisibleSize() const {
  if (policy_ == ResolutionPolicy::NoBorder) {
    return Size(frameSize_.width / scaleX_, frameSize_.height / scaleY_);
  }
  return designSize_;
}

Point GLView::getVisibleOrigin() const {
  if (policy_ == ResolutionPolicy::NoBorder) {
    const Size visible = getVisibleSize();
    return Point((designSize_.width - visible.width) / 2.f, (designSize_.height - visible.height) / 2.f);
  }
  return Point();
}

void GLView::setViewPortInPoints(float x, float y, float w, float h) {
  if (!isContextReady()) return;
  // The origin takes the design area's offset while the size is only scaled. With ShowAll at scale
  // 1.333 and an offset of 160, x = 0 and w = 480 become pixel 160 and a width of 640.
  glViewport(static_cast<GLint>(std::lround(x * scaleX_ + viewPortRect_.origin.x)),
             static_cast<GLint>(std::lround(y * scaleY_ + viewPortRect_.origin.y)),
             static_cast<GLsizei>(std::lround(w * scaleX_)), static_cast<GLsizei>(std::lround(h * scaleY_)));
}

void GLView::makeCurrent() {
  if (!isContextReady()) return;
  if (window_) {
    window_->makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return;
  }
  // Surfaceless contexts have no surface. For a pbuffer the framebuffer bound below is 0, its
  // default one, so the same lines serve both.
  EGLSurface surface = surface_ ? surface_ : EGL_NO_SURFACE;
  eglMakeCurrent(display_, surface, surface, context_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void GLView::swapBuffers() {
  if (!isContextReady()) return;
  if (!window_) {
    glFinish();
    return;
  }
  // Presenting sets its own viewport and binds the window's framebuffer, so the caller's viewport
  // is saved here. The framebuffer put back is always the view's own, not whichever was bound
  // before.
  GLint viewport[4] = {0, 0, pixelWidth_, pixelHeight_};
  glGetIntegerv(GL_VIEWPORT, viewport);
  window_->present(colorTexture_, pixelWidth_, pixelHeight_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Reads from the current context. The output vector is left untouched on failure, because the
// pixels land in a local buffer first.
bool GLView::readPixels(std::vector<unsigned char>& rgba) const {
  if (!isContextReady()) {
    log("GLView: no context to read the frame from");
    return false;
  }
  const size_t row = static_cast<size_t>(pixelWidth_) * 4;
  std::vector<unsigned char> bottomUp(row * static_cast<size_t>(pixelHeight_));
  // Something else (a render texture) may have its own framebuffer bound.
  GLint bound = 0;
  // Errors left by earlier calls are not this read's to report.
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) continue;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // Rows must be packed exactly as `row` assumes. An alignment of 8 left by other code would pad a
  // 3-pixel row from 12 bytes to 16.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, pixelWidth_, pixelHeight_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    log("GLView: glReadPixels failed (GL error 0x%04x)", err);
    return false;
  }
  rgba.resize(bottomUp.size());
  // GL returns the bottom row first, so rows are copied in reverse: in a 640-row frame, output row
  // 0 comes from row 639.
  for (int y = 0; y < pixelHeight_; ++y) {
    std::memcpy(rgba.data() + row * static_cast<size_t>(y),
                bottomUp.data() + row * static_cast<size_t>(pixelHeight_ - 1 - y), row);
  }
  return true;
}

bool GLView::saveFramePNG(const std::string& path) const {
  std::vector<unsigned char> rgba;
  if (!readPixels(rgba)) return false;
  Image image;
  if (!image.initWithRawData(rgba.data(), rgba.size(), pixelWidth_, pixelHeight_)) return false;
  return image.saveToFile(path);
}

}  // namespace engine
