#pragma once
// The viewer's window: SDL2 with an OpenGL 3.3 context and Dear ImGui. Every frame is drawn into an
// offscreen target of the game's screen size, then shown scaled to the window, so that screenshots
// and GUI rectangles are in the game's own pixels whatever the display.
#include <SDL2/SDL.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace mk::viewer {

class Window {
 public:
  Window(const std::string& title, int screenWidth, int screenHeight);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  int width() const { return width_; }  // the game's screen, not the window
  int height() const { return height_; }
  SDL_Window* sdl() const { return window_; }

  // A window point in the game's screen pixels.
  void toScreen(int wx, int wy, float& x, float& y) const;

  // Opens an ImGui frame whose display is the game's screen, with the mouse mapped into it.
  void beginFrame();
  // Renders ImGui over what was drawn into the offscreen target and shows it.
  void endFrame();
  // Binds the offscreen target (the 3D pass draws there before the ImGui pass).
  void bindTarget() const;
  // Writes the last drawn frame as a PNG of the screen's size; false when it cannot be written.
  // The last frame as a PNG, written to `out`.
  bool screenshot(std::ostream& out) const;

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  int width_, height_;
  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
};

}  // namespace mk::viewer
