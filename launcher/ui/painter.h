// The launcher's painter: the drawing calls its custom-drawn windows use,
// over Cairo and Pango. Windows paint into an off-screen Image; the window
// layer copies that image to the screen once a frame.
//
// Coordinates are in user units; Scale/Translate/Rotate change the transform
// the way a world transform does. Colours are 0xAARRGGBB.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct _cairo;
struct _cairo_surface;

namespace tb::launcher::ui {

struct PointF {
  float x = 0;
  float y = 0;
};

struct RectF {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
};

struct SizeF {
  float w = 0;
  float h = 0;
};

// Opaque colour from 0xRRGGBB.
constexpr uint32_t Opaque(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }
// Colour with the given alpha over 0xRRGGBB.
constexpr uint32_t WithAlpha(uint32_t alpha, uint32_t rgb) {
  return ((alpha & 0xFFu) << 24) | (rgb & 0xFFFFFFu);
}

// An off-screen 32-bit image (premultiplied ARGB, as Cairo keeps it).
class Image {
 public:
  Image(int width, int height);
  ~Image();
  Image(Image&& other) noexcept;
  Image& operator=(Image&& other) noexcept;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const;
  const uint8_t* data() const;
  bool valid() const { return surface_ != nullptr; }

  // The pixel at (x, y) as straight (not premultiplied) 0xAARRGGBB; 0 outside.
  uint32_t Pixel(int x, int y) const;
  bool WritePng(const std::string& path) const;
  // An image read from a PNG file; invalid when the file cannot be read.
  static Image ReadPng(const std::string& path);

  _cairo_surface* surface() const { return surface_; }

 private:
  Image() = default;
  _cairo_surface* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

enum class LineCap { Flat, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct Pen {
  uint32_t colour = 0xFF000000u;
  float width = 1;
  LineCap cap = LineCap::Flat;
  LineJoin join = LineJoin::Miter;
};

struct SolidBrush {
  uint32_t colour = 0xFF000000u;
};

// A linear gradient over `rect` whose colour runs along `angle` degrees
// (clockwise from the x axis, y pointing down); the first corner the
// direction meets gets `from`, the last one `to`. Tiled gradients repeat
// past the rectangle, others keep the end colours.
struct GradientBrush {
  RectF rect;
  uint32_t from = 0;
  uint32_t to = 0;
  float angle = 0;
  bool tiled = true;
};

// Hatch patterns are laid in device pixels from the image's origin, so the
// pattern keeps its pitch whatever the transform.
enum class HatchStyle {
  DarkUpwardDiagonal,  // two-pixel lines rising to the right, every four pixels
  DarkDownwardDiagonal,
  Horizontal,
  Cross,
};

struct HatchBrush {
  HatchStyle style = HatchStyle::DarkUpwardDiagonal;
  uint32_t foreground = 0xFF000000u;
  uint32_t background = 0xFFFFFFFFu;
};

using Brush = std::variant<SolidBrush, GradientBrush, HatchBrush>;

// A figure list built before it is filled or stroked. Angles in degrees,
// clockwise, 0 on the positive x axis.
class Path {
 public:
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void AddLines(const std::vector<PointF>& points);  // an open polyline
  // An elliptic arc inside `bounds`, from `start` sweeping `sweep` degrees;
  // joined to the current point with a line when a figure is open.
  void AddArc(RectF bounds, float start, float sweep);
  void AddRect(RectF rect);
  void AddEllipse(RectF bounds);
  // Four quarter arcs of diameter max(2 radius, 1) at the corners, closed.
  void AddRoundedRect(RectF rect, float radius);
  void Close();

  struct Op {
    enum Kind { Move, Line, Arc, Close } kind;
    float a, b, c, d, e, f;
  };
  const std::vector<Op>& ops() const { return ops_; }

 private:
  std::vector<Op> ops_;
};

enum class Align { Near, Centre, Far };

enum class Trim {
  None,
  Word,          // wrapped text cut at the last whole line
  PathEllipsis,  // the middle of a long path gives way to "..."
  EndEllipsis,
};

struct TextFormat {
  Align horizontal = Align::Near;
  Align vertical = Align::Near;
  bool wrap = false;
  Trim trim = Trim::None;
  bool clip = true;
};

// A font by family and pixel size. Families this machine lacks are taken
// from metric-compatible faces, else from the generic sans-serif family.
struct Font {
  std::string family;
  float size = 12;  // pixels of user space
  bool bold = false;
};

// The family name the painter actually asks Pango for.
std::string ResolveFontFamily(std::string_view family);

class Painter {
 public:
  // Paints into `image`; anti-aliased shapes and text.
  explicit Painter(Image& image);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  void Save();
  void Restore();
  void Scale(float sx, float sy);
  void Translate(float dx, float dy);
  void Rotate(float degrees);
  void ResetTransform();

  void Clear(uint32_t colour);
  void FillRect(RectF rect, const Brush& brush);
  void FillPath(const Path& path, const Brush& brush);
  void StrokePath(const Path& path, const Pen& pen);
  void DrawLine(PointF from, PointF to, const Pen& pen);
  void DrawRect(RectF rect, const Pen& pen);
  void DrawEllipse(RectF bounds, const Pen& pen);

  // The size the text takes on one line (no wrapping).
  SizeF MeasureText(std::string_view text, const Font& font);
  // The text laid out in `rect`; returns the number of lines drawn.
  int DrawText(std::string_view text, const Font& font, uint32_t colour, RectF rect,
               const TextFormat& format = {});
  // The text on one line with its top-left corner at `origin`, no box.
  void DrawTextAt(std::string_view text, const Font& font, uint32_t colour, PointF origin);

  // The text as DrawText would show it on one line of `width` with path
  // ellipsis (exposed so callers and tests can see what was shortened).
  std::string ShortenPath(std::string_view text, const Font& font, float width);

  _cairo* context() const { return cr_; }

 private:
  _cairo* cr_ = nullptr;
};

}  // namespace tb::launcher::ui
