#include "viewer/window.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <malloc.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace mk::viewer {

Window::Window(const std::string& title, int screenWidth, int screenHeight) : width_(screenWidth), height_(screenHeight) {
  // A software GL driver allocates and frees large buffers every frame; handing the memory back to the
  // system each time and faulting it in again costs it more than drawing. Keep it.
#ifndef __EMSCRIPTEN__  // a page's memory only grows
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
#endif
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error(std::string("no display for the viewer: ") + SDL_GetError());
  // Without a display SDL falls back to drawing off screen, where nobody would see the window and
  // nothing would close it; only a driver asked for by name (SDL_VIDEODRIVER) may be one of those.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    SDL_Quit();
    throw std::runtime_error("no display for the viewer: set DISPLAY (or WAYLAND_DISPLAY), or run it under xvfb-run");
  }
#ifdef __EMSCRIPTEN__
  // A page draws with WebGL 2, which is OpenGL ES 3.0.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The window keeps the screen's aspect and fits the display.
  SDL_Rect usable{0, 0, screenWidth, screenHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  const double fit = std::min({1.0, 0.95 * usable.w / screenWidth, 0.9 * usable.h / screenHeight});
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, static_cast<int>(screenWidth * fit)), std::max(1, static_cast<int>(screenHeight * fit)),
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (!window_) throw std::runtime_error(std::string("the viewer's window cannot be opened: ") + SDL_GetError());
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) throw std::runtime_error(std::string("no OpenGL 3.3 context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(0);  // the frame loop paces itself

  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glGenRenderbuffers(1, &color_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("the viewer's offscreen target is incomplete");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no file appears beside the user's level
  ImGui::StyleColorsDark();
  ImGui_ImplSDL2_InitForOpenGL(window_, context_);
#ifdef __EMSCRIPTEN__
  ImGui_ImplOpenGL3_Init("#version 300 es");
#else
  ImGui_ImplOpenGL3_Init("#version 330 core");
#endif
}

// The ImGui backends and the GL objects go first, while the context they belong to still exists;
// SDL itself goes last.
Window::~Window() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  glDeleteRenderbuffers(1, &color_);
  glDeleteRenderbuffers(1, &depth_);
  glDeleteFramebuffers(1, &fbo_);
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

// Each axis scales on its own, as endFrame's blit does: in a 640x360 window over a 1280x720
// screen, (320, 180) becomes (640, 360). The max keeps a zero window size from dividing by zero.
void Window::toScreen(int wx, int wy, float& x, float& y) const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  x = static_cast<float>(wx) * width_ / std::max(1, ww);
  y = static_cast<float>(wy) * height_ / std::max(1, wh);
}

void Window::beginFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // The SDL backend has just filled these in from the real window, so they are overwritten after
  // its NewFrame and before ImGui's, which reads them.
  io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
  io.DisplayFramebufferScale = ImVec2(1, 1);
  int mx = 0, my = 0;
  SDL_GetMouseState(&mx, &my);
  float x = 0, y = 0;
  toScreen(mx, my, x, y);
  // ImGui marks an absent mouse with -FLT_MAX; that mark is kept, so nothing is hovered while the
  // pointer is away.
  if (io.MousePos.x > -FLT_MAX) io.MousePos = ImVec2(x, y);
  ImGui::NewFrame();
}

void Window::bindTarget() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // The viewport belongs to the context, not to the framebuffer, and endFrame leaves it at the
  // window's size.
  glViewport(0, 0, width_, height_);
}

void Window::endFrame() {
  ImGui::Render();
  bindTarget();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  int ww = 1, wh = 1;
  // The drawable size is in pixels, which on a high-density display can exceed the window size
  // used for mouse points.
  SDL_GL_GetDrawableSize(window_, &ww, &wh);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, ww, wh);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, ww, wh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(window_);
}

bool Window::screenshot(std::ostream& out) const {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width_) * height_ * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // OpenGL's rows run bottom-up; a PNG's top-down. Opaque, as the screen shows it.
  std::vector<unsigned char> rows(pixels.size());
  const std::size_t stride = static_cast<std::size_t>(width_) * 4;
  for (int y = 0; y < height_; ++y) std::copy_n(&pixels[(height_ - 1 - y) * stride], stride, &rows[y * stride]);
  for (std::size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
  auto put = [](void* to, void* bytes, int n) { static_cast<std::ostream*>(to)->write(static_cast<const char*>(bytes), n); };
  return stbi_write_png_to_func(put, &out, width_, height_, 4, rows.data(), static_cast<int>(stride)) != 0 && out.good();
}

}  // namespace mk::viewer
