/*
 * Draws a level as seen from above into an RGBA image, with what can be walked on, what a play did
 * and, if given, what stopped it. A fresh Ground over the world decides which cells are free and
 * reached, and its grid corners fix the scale that turns world x and z into pixels. Everything is
 * painted onto one canvas in order, floor first, then solids, points, trail and blocker, so what
 * comes later covers what came before. Labels are gathered on the way and drawn once the level is
 * complete. The legend is measured before the canvas exists, because its rows add to the height.
 */
#include "host/playtest/map_picture.h"

#include "host/frame/world.h"
#include "host/level/scene.h"
#include "host/playtest/ground.h"
#include "platform/player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#if __has_include(<stb_easy_font.h>)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wconversion"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop
// Set only when the font header is found. Without it the map still builds: text draws nothing, and
// widths are estimated so that the legend keeps its layout.
#define MK_MAP_LABELS 1
#endif

namespace mk {

namespace {

struct Rgba {
  unsigned char r, g, b, a;
};

// The colours of the map and its legend.
constexpr Rgba kOutside{30, 34, 40, 255};
constexpr Rgba kReached{214, 228, 200, 255};
constexpr Rgba kUnreached{236, 206, 198, 255};
constexpr Rgba kTooClose{186, 180, 166, 255};
constexpr Rgba kWall{92, 80, 70, 255};
constexpr Rgba kWallEdge{50, 42, 36, 255};
// The low alpha lets the floor beneath a volume show through.
constexpr Rgba kVolume{224, 170, 20, 90};
constexpr Rgba kVolumeEdge{190, 135, 0, 255};
constexpr Rgba kGoal{24, 150, 60, 255};
constexpr Rgba kUse{40, 100, 215, 255};
constexpr Rgba kEnemy{200, 40, 40, 255};
constexpr Rgba kRoute{20, 90, 200, 255};
constexpr Rgba kBlocker{230, 20, 20, 255};
constexpr Rgba kText{20, 20, 20, 255};
constexpr Rgba kLegendText{235, 235, 235, 255};

constexpr int kMostPixels = 1400;  // the longer side of the level, at most
constexpr int kLegendRow = 22;     // pixels a row of the legend takes, below the level

class Canvas {
 public:
  // The cast comes first so that the byte count is worked out in size_t, not int.
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h * 4, 0) {}
  int width() const { return w_; }
  int height() const { return h_; }
  // Moves the pixels out, so nothing may be drawn afterwards.
  std::vector<unsigned char> take() { return std::move(px_); }

  // Blends by the colour's alpha and leaves the pixel opaque. kVolume (alpha 90) over kReached
  // gives a red of 214 * 0.647 + 224 * 0.353, stored as 217. Points off the canvas are dropped
  // here, which is why the shapes below need not clip themselves.
  void put(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    unsigned char* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 4];
    const float a = c.a / 255.0f;
    p[0] = static_cast<unsigned char>(p[0] * (1 - a) + c.r * a);
    p[1] = static_cast<unsigned char>(p[1] * (1 - a) + c.g * a);
    p[2] = static_cast<unsigned char>(p[2] * (1 - a) + c.b * a);
    p[3] = 255;
  }
  // x1 and y1 are exclusive. The range is cut to the canvas before looping, so a box far outside
  // costs nothing.
  void rect(int x0, int y0, int x1, int y1, Rgba c) {
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) put(x, y, c);
  }
  // Tests pixel centres, hence the 0.5. No point is more than 0.71 from a pixel centre, so a
  // radius of 0.75, as a 1.5 wide line has, leaves no holes.
  void disc(float cx, float cy, float r, Rgba c) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
      for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x)
        if ((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy) <= r * r) put(x, y, c);
  }
  // The width straddles r: radius 5 and width 2 cover distances 4 to 6.
  void ring(float cx, float cy, float r, float width, Rgba c) {
    for (int y = static_cast<int>(cy - r - width - 1); y <= static_cast<int>(cy + r + width + 1); ++y)
      for (int x = static_cast<int>(cx - r - width - 1); x <= static_cast<int>(cx + r + width + 1); ++x) {
        const float d = std::sqrt((x + 0.5f - cx) * (x + 0.5f - cx) + (y + 0.5f - cy) * (y + 0.5f - cy));
        if (std::abs(d - r) <= width / 2) put(x, y, c);
      }
  }
  // Stamps overlapping discs: 30 pixels at width 3 take 31 discs, one pixel apart. Pixels are
  // blended several times, so a translucent colour would come out denser than its alpha; the
  // callers pass opaque ones. Equal ends still leave a dot.
  void line(glm::vec2 a, glm::vec2 b, float width, Rgba c) {
    const float len = glm::length(b - a);
    const int n = std::max(1, static_cast<int>(len / std::max(0.5f, width / 3)));
    for (int i = 0; i <= n; ++i) {
      const glm::vec2 p = a + (b - a) * (static_cast<float>(i) / n);
      disc(p.x, p.y, width / 2, c);
    }
  }
  // The corners must go in order round a convex shape. A pixel is outside only when its centre
  // lies left of one edge and right of another, so either winding works; that matters because the
  // map's flipped z reverses it.
  void polygon(const std::array<glm::vec2, 4>& q, Rgba fill) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto v : q) x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    for (int y = static_cast<int>(std::floor(y0)); y <= static_cast<int>(std::ceil(y1)); ++y)
      for (int x = static_cast<int>(std::floor(x0)); x <= static_cast<int>(std::ceil(x1)); ++x) {
        const glm::vec2 p{x + 0.5f, y + 0.5f};
        bool pos = false, neg = false;
        for (int i = 0; i < 4; ++i) {
          const glm::vec2 e = q[(i + 1) % 4] - q[i], d = p - q[i];
          const float cr = e.x * d.y - e.y * d.x;
          pos |= cr > 0, neg |= cr < 0;
        }
        if (!(pos && neg)) put(x, y, fill);
      }
  }
  void outline(const std::array<glm::vec2, 4>& q, float width, Rgba c) {
    for (int i = 0; i < 4; ++i) line(q[i], q[(i + 1) % 4], width, c);
  }
  // Text, `scale` pixels a font unit, its top left at (x, y).
  void text(float x, float y, const std::string& s, float scale, Rgba c) {
#ifdef MK_MAP_LABELS
    std::vector<char> buffer(s.size() * 400 + 64);
    std::string copy = s;
    const int quads = stb_easy_font_print(0, 0, copy.data(), nullptr, buffer.data(), static_cast<int>(buffer.size()));
    for (int q = 0; q < quads; ++q) {
      // A quad is four vertices of 16 bytes, each three floats and a packed colour, so vertex 2
      // starts at float 8. Opposite corners are enough, as the glyphs are built of upright
      // rectangles.
      const float* v = reinterpret_cast<const float*>(buffer.data() + q * 4 * 16);
      const float qx0 = v[0], qy0 = v[1], qx1 = v[8], qy1 = v[9];  // corners 0 and 2
      rect(static_cast<int>(x + qx0 * scale), static_cast<int>(y + qy0 * scale), static_cast<int>(std::ceil(x + qx1 * scale)),
           static_cast<int>(std::ceil(y + qy1 * scale)), c);
    }
#else
    (void)x, (void)y, (void)s, (void)scale, (void)c;
#endif
  }
  static float textWidth(const std::string& s, float scale) {
#ifdef MK_MAP_LABELS
    std::string copy = s;
    return static_cast<float>(stb_easy_font_width(copy.data())) * scale;
#else
    return static_cast<float>(s.size()) * 6 * scale;
#endif
  }
  // Text on a pale box, for a label over the level.
  void label(float x, float y, const std::string& s, Rgba c) {
    const float w = textWidth(s, 1.5f);
    rect(static_cast<int>(x - 2), static_cast<int>(y - 2), static_cast<int>(x + w + 2), static_cast<int>(y + 12),
         Rgba{255, 255, 255, 190});
    text(x, y, s, 1.5f, c);
  }

 private:
  int w_, h_;
  std::vector<unsigned char> px_;
};

// Mirrors the footprint that Ground uses for its cells, so the two must change together or walls
// will not match the floor around them. A box turned about the vertical keeps its true corners; a
// tilted one gets its bounds. With half sizes of 1 and a 45 degree roll about z, rx is 1.41 and rz
// stays 1.
std::array<glm::vec2, 4> cornersOf(const GroundSolid& s) {
  const glm::vec2 c{s.centre.x, s.centre.z};
  if (std::abs(s.axes[1].y) > 0.9999f) {
    const glm::vec2 u = glm::vec2{s.axes[0].x, s.axes[0].z} * s.half.x, v = glm::vec2{s.axes[2].x, s.axes[2].z} * s.half.z;
    return {c - u - v, c + u - v, c + u + v, c - u + v};
  }
  float rx = 0, rz = 0;
  for (int i = 0; i < 3; ++i) rx += s.half[i] * std::abs(s.axes[i].x), rz += s.half[i] * std::abs(s.axes[i].z);
  return {c + glm::vec2{-rx, -rz}, c + glm::vec2{rx, -rz}, c + glm::vec2{rx, rz}, c + glm::vec2{-rx, rz}};
}

}  // namespace

MapPicture drawMap(World& world, const Goal& goal, const LevelPoints& points, const Played& played, const Blocker* blocker) {
  const SceneObject* player = findPlayerObject(world);
  const Vec3 now = player ? player->position() : Vec3{0};
  // The player's position must come first: Ground looks for a floor under the first place and,
  // finding none, treats the whole grid as floor. The other places stretch the grid to take in
  // what is drawn.
  std::vector<Vec3> around{now};
  around.insert(around.end(), played.trail.begin(), played.trail.end());
  for (const Point& p : points.points)
    if (const SceneObject* o = world.findById(p.id)) around.push_back(aimOf(*o));
  if (blocker)
    for (const Vec3& m : blocker->marks) around.push_back(m);
  const Walker walker = player ? walkerOf(*player) : Walker{};
  // The player is left out, or its own collider would block the cell it stands in.
  const Ground ground(world, walker, player, around);
  const std::vector<bool> reached = ground.reachable(now);
  const glm::vec2 lo = ground.low(), hi = ground.high();
  const float levelW = hi.x - lo.x, levelD = hi.y - lo.y;
  // The grid's margin keeps the divisor above zero. A level 100 units across gets 14 pixels a
  // unit; one of 20 is held at 40 and so is 800 pixels wide; beyond 350 units the scale stays at 4
  // and the picture grows instead.
  const float scale = std::clamp(kMostPixels / std::max(levelW, levelD), 4.0f, 40.0f);  // pixels a unit
  // A narrow level is widened to give the legend room; the spare strip keeps the outside colour.
  const int W = std::max(560, static_cast<int>(std::ceil(levelW * scale)));
  struct Entry {
    Rgba colour;
    const char* text;
  };
  const Entry entries[] = {{kReached, "floor reached"},
                           {kUnreached, "floor not reached"},
                           {kTooClose, "too close for the player"},
                           {kWall, "wall"},
                           {kVolumeEdge, "trigger volume"},
                           {kGoal, "goal / start"},
                           {kUse, "to use"},
                           {kEnemy, "enemy"},
                           {kRoute, "route tried"},
                           {kBlocker, "blocker, and the way it stops"}};
  // A dry run of the legend's layout. Its widths and wrapping must match the drawing loop at the
  // end, or rows would fall off the image.
  int rows = 1;
  for (float x = 8; const Entry& en : entries) {
    // 34 is the 16 pixel swatch, 6 before the text and 12 after it.
    const float w = Canvas::textWidth(en.text, 1.5f) + 34;
    if (x + w > static_cast<float>(W) - 4) x = 8, ++rows;
    x += w;
  }
  const int levelH = static_cast<int>(std::ceil(levelD * scale));
  // The last swatch ends at levelH + rows * kLegendRow, which leaves 12 pixels beneath it.
  const int H = levelH + rows * kLegendRow + 12;
  Canvas img(W, H);
  img.rect(0, 0, W, H, kOutside);
  // +z up the picture, +x to the right.
  auto atXZ = [&](glm::vec2 p) { return glm::vec2{(p.x - lo.x) * scale, (hi.y - p.y) * scale}; };
  auto at = [&](Vec3 p) { return atXZ({p.x, p.z}); };
  for (int c = 0; c < ground.width() * ground.depth(); ++c) {
    if (!ground.hasFloor(c)) continue;
    const auto [cl, ch] = ground.bounds(c);
    // Rows run down while z runs up, so the top left pixel corner comes from the cell's low x and
    // high z.
    const glm::vec2 a = atXZ({cl.x, ch.y}), b = atXZ({ch.x, cl.y});
    // Blocked cells include those under walls, which are painted over next; what stays visible is
    // the band where the player's box would touch.
    const Rgba colour = !ground.free(c) ? kTooClose : reached[c] ? kReached : kUnreached;
    // Rounding outwards makes neighbouring cells overlap rather than leave seams.
    img.rect(static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), static_cast<int>(std::ceil(b.x)),
             static_cast<int>(std::ceil(b.y)), colour);
  }
  auto mapped = [&](const GroundSolid& s) {
    std::array<glm::vec2, 4> q = cornersOf(s);
    for (auto& v : q) v = atXZ(v);
    return q;
  };
  for (const GroundSolid& s : ground.solids()) {
    const auto q = mapped(s);
    // The object pointers hold because this ground was built straight from the world; one from
    // GroundCache has forgotten them.
    img.polygon(q, s.object->get<Enemy>() ? Rgba{200, 40, 40, 120} : kWall);
    img.outline(q, 1.5f, kWallEdge);
  }
  const std::vector<std::string> goalObjects = goal.objects();
  auto isGoal = [&](const std::string& id) { return std::find(goalObjects.begin(), goalObjects.end(), id) != goalObjects.end(); };
  std::vector<std::pair<glm::vec2, std::string>> labels;
  for (const Point& p : points.points) {
    const SceneObject* obj = world.findById(p.id);
    if (!obj) {
      // Taken (or killed) during the play: a ring where it was at the start.
      const glm::vec2 c = at(p.at);
      const Rgba colour = p.approach == Approach::Fire ? kEnemy : p.approach == Approach::Use ? kUse : kVolumeEdge;
      if (p.approach != Approach::Click) img.ring(c.x, c.y, 5, 2, colour);
      continue;
    }
    const glm::vec2 c = at(aimOf(*obj));
    // Inactive objects are still drawn, only fainter.
    const bool shown = obj->active();
    switch (p.approach) {
      case Approach::Enter: {
        const auto q = mapped(solidOf(*obj));
        img.polygon(q, shown ? kVolume : Rgba{kVolume.r, kVolume.g, kVolume.b, 40});
        img.outline(q, isGoal(p.id) ? 3.5f : 1.5f, isGoal(p.id) ? kGoal : kVolumeEdge);
        break;
      }
      case Approach::Use: img.disc(c.x, c.y, 5, shown ? kUse : Rgba{kUse.r, kUse.g, kUse.b, 90}); break;
      case Approach::Fire: img.disc(c.x, c.y, 6, shown ? kEnemy : Rgba{kEnemy.r, kEnemy.g, kEnemy.b, 90}); break;
      case Approach::Click:
      case Approach::Wait: break;
    }
    if (p.approach != Approach::Click && (isGoal(p.id) || points.relevant(p.id))) labels.push_back({c, p.id});
  }
  for (std::size_t i = 1; i < played.trail.size(); ++i) img.line(at(played.trail[i - 1]), at(played.trail[i]), 3, kRoute);
  if (!played.trail.empty()) {
    const glm::vec2 s = at(played.trail.front());
    img.disc(s.x, s.y, 7, kGoal);
    img.ring(s.x, s.y, 7, 2, Rgba{255, 255, 255, 255});
    labels.push_back({s, "start"});
  }
  // Where the play left the player.
  const glm::vec2 e = at(now);
  // Spans 2.5 to 5.5 pixels, so it shows inside the start disc when the player has not moved.
  img.ring(e.x, e.y, 4, 3, Rgba{0, 0, 0, 255});
  if (blocker) {
    // The way it would take, dashed, were the blocker not there.
    for (std::size_t i = 1; i < blocker->way.size(); ++i) {
      const glm::vec2 a = at(blocker->way[i - 1]), b = at(blocker->way[i]);
      const float len = glm::length(b - a);
      // Dashes of 8 pixels every 14: a 30 pixel stretch gets 0 to 8, 14 to 22 and 28 to 30. At
      // zero length the loop does not run, so nothing is divided by zero.
      for (float d = 0; d < len; d += 14)
        img.line(a + (b - a) * (d / len), a + (b - a) * (std::min(len, d + 8) / len), 2.5f, kBlocker);
    }
    // solidOf reads the collider directly, so an object without one is passed over.
    if (const SceneObject* b = blocker->object.empty() ? nullptr : world.findById(blocker->object); b && b->collider())
      img.outline(mapped(solidOf(*b)), 4, kBlocker);
    for (const Vec3& m : blocker->marks) {
      const glm::vec2 c = at(m);
      img.ring(c.x, c.y, 14, 4, kBlocker);
      // The arms reach 12.7 pixels from the centre, just meeting the ring's inner edge at 12.
      img.line(c - glm::vec2{9, 9}, c + glm::vec2{9, 9}, 3, kBlocker);
      img.line(c + glm::vec2{-9, 9}, c + glm::vec2{9, -9}, 3, kBlocker);
    }
  }
  for (const auto& [c, text] : labels) img.label(c.x + 9, c.y - 6, text, kText);
  // The legend, under the level.
  const int y0 = levelH + 8;
  float x = 8;
  int row = 0;
  for (const Entry& en : entries) {
    const float w = Canvas::textWidth(en.text, 1.5f) + 34;
    if (x + w > static_cast<float>(W) - 4) x = 8, ++row;
    const int y = y0 + row * kLegendRow;
    img.rect(static_cast<int>(x), y, static_cast<int>(x) + 16, y + 14, en.colour);
    img.text(x + 22, static_cast<float>(y) + 1, en.text, 1.5f, kLegendText);
    x += w;
  }
  MapPicture out;
  out.width = W;
  out.height = H;
  out.rgba = img.take();
  return out;
}

}  // namespace mk
