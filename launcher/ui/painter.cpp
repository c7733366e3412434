/*
 * Draws shapes and text into ARGB images with cairo, and lays text out with Pango. A Path only
 * records operations; filling or stroking replays them into cairo under the transform then in
 * force, sets the brush or pen, and paints. Text calls build a fresh layout each time, with the
 * font resolved against a set of installed families that is read once and shared. Colours come in
 * as 0xAARRGGBB with straight alpha, while image memory holds premultiplied pixels, so code that
 * touches pixels directly has to convert.
 */
#include "ui/painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <utility>

namespace tb::launcher::ui {
namespace {

constexpr double kPi = 3.14159265358979323846;

double rad(double degrees) { return degrees * kPi / 180.0; }

// Cairo takes straight-alpha channels from 0 to 1 here: 0x80FF0000 is full red at about half
// opacity. A colour with a zero top byte, such as 0x8A7A58, is fully transparent.
void set_colour(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

void add_colour_stop(cairo_pattern_t* pattern, double offset, uint32_t argb) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, ((argb >> 16) & 0xFF) / 255.0,
                                    ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                                    ((argb >> 24) & 0xFF) / 255.0);
}

// The gradient runs between the rectangle's corners that lie first and last
// along the direction, so the end colours sit exactly on two corners.
cairo_pattern_t* gradient_pattern(const GradientBrush& g) {
  // The angle is in degrees and turns clockwise on screen, because y grows downwards.
  const double dx = std::cos(rad(g.angle));
  const double dy = std::sin(rad(g.angle));
  const double xs[4] = {g.rect.x, g.rect.x + g.rect.w, g.rect.x, g.rect.x + g.rect.w};
  const double ys[4] = {g.rect.y, g.rect.y, g.rect.y + g.rect.h, g.rect.y + g.rect.h};
  double lo = 1e300;
  double hi = -1e300;
  int lo_i = 0;
  // Each corner is projected on the direction. For a 100 by 50 rectangle at the origin and 45
  // degrees the projections are 0, 70.7, 35.4 and 106.1, so the line starts at (0, 0) and runs
  // 106.1 to (75, 75). Colour is constant across the line, so the corner (100, 50) gets the end
  // colour.
  for (int i = 0; i < 4; ++i) {
    const double p = xs[i] * dx + ys[i] * dy;
    if (p < lo) {
      lo = p;
      lo_i = i;
    }
    hi = std::max(hi, p);
  }
  // The floor keeps the two end points apart when the rectangle is empty.
  const double len = std::max(hi - lo, 1e-6);
  const double x0 = xs[lo_i];
  const double y0 = ys[lo_i];
  cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x0 + dx * len, y0 + dy * len);
  add_colour_stop(pattern, 0, g.from);
  add_colour_stop(pattern, 1, g.to);
  cairo_pattern_set_extend(pattern, g.tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  return pattern;
}

// The patterns repeat every 4 or 8 pixels, so an 8 by 8 tile joins without a seam. In the upward
// diagonal, row 0 has x = 0 and 1 set and row 1 has x = 0 and 3, a shift of one to the left per
// row down. Masking with 3 also works for a negative x - y: -1 gives 3.
bool hatch_on(HatchStyle style, int x, int y) {
  switch (style) {
    case HatchStyle::DarkUpwardDiagonal:
      return ((x + y) & 3) < 2;
    case HatchStyle::DarkDownwardDiagonal:
      return ((x - y) & 3) < 2;
    case HatchStyle::Horizontal:
      return (y & 7) == 0;
    case HatchStyle::Cross:
      return (y & 7) == 0 || (x & 7) == 0;
  }
  return false;
}

// Scales the colour channels by alpha, rounded to nearest: 0x80FF0000 becomes 0x80800000. Cairo's
// ARGB32 memory expects this form, and a channel above its alpha would be invalid there.
uint32_t premultiply(uint32_t argb) {
  const uint32_t a = argb >> 24;
  auto ch = [&](int shift) { return (((argb >> shift) & 0xFF) * a + 127) / 255; };
  return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

cairo_pattern_t* hatch_pattern(cairo_t* cr, const HatchBrush& h) {
  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  // Cairo requires a flush before its pixels are written directly, and the mark-dirty call
  // afterwards so that it notices the change.
  cairo_surface_flush(tile);
  unsigned char* data = cairo_image_surface_get_data(tile);
  const int stride = cairo_image_surface_get_stride(tile);
  for (int y = 0; y < 8; ++y) {
    // The stride counts bytes, so the row address is computed before the cast to 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < 8; ++x) row[x] = premultiply(hatch_on(h.style, x, y) ? h.foreground : h.background);
  }
  cairo_surface_mark_dirty(tile);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  // The pattern holds its own reference to the tile, so the local one can go.
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  // Pattern space = device space: the pattern matrix maps user to pattern.
  cairo_matrix_t ctm;
  // The hatch thus keeps its size in device pixels at every scale: with a scale of 2, user x = 10
  // reads tile column 20 & 7 = 4. The matrix is the one in force now, so the transform must not
  // change between this call and the fill.
  cairo_get_matrix(cr, &ctm);
  cairo_pattern_set_matrix(pattern, &ctm);
  return pattern;
}

// Makes the brush the current source. Cairo takes its own reference to a pattern, so destroying it
// here only gives up the local one.
void set_brush(cairo_t* cr, const Brush& brush) {
  if (const auto* solid = std::get_if<SolidBrush>(&brush)) {
    set_colour(cr, solid->colour);
    return;
  }
  cairo_pattern_t* pattern = nullptr;
  if (const auto* g = std::get_if<GradientBrush>(&brush)) pattern = gradient_pattern(*g);
  if (const auto* h = std::get_if<HatchBrush>(&brush)) pattern = hatch_pattern(cr, *h);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

void set_pen(cairo_t* cr, const Pen& pen) {
  set_colour(cr, pen.colour);
  // The width is in user units and is scaled by the transform in force when the stroke is made.
  cairo_set_line_width(cr, pen.width);
  switch (pen.cap) {
    case LineCap::Flat: cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT); break;
    case LineCap::Round: cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND); break;
    case LineCap::Square: cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE); break;
  }
  switch (pen.join) {
    case LineJoin::Miter: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
    case LineJoin::Round: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
    case LineJoin::Bevel: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
  }
}

// Operands a to d are the left, top, width and height of the ellipse's box, e is the start angle
// and f the sweep, both in degrees. A box without area adds nothing.
void emit_arc(cairo_t* cr, const Path::Op& op, bool has_point) {
  const double w = op.c;
  const double h = op.d;
  if (w <= 0 || h <= 0) return;
  const double cx = op.a + w / 2;
  const double cy = op.b + h / 2;
  const double start = rad(op.e);
  const double end = rad(op.e + op.f);
  // Without an open figure, cairo would otherwise draw a line from the point left by the previous
  // figure to the start of the arc.
  if (!has_point) cairo_new_sub_path(cr);
  // A unit circle is stretched to the box. The transform is restored before any stroke, so the
  // ellipse is stretched but the pen is not.
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, w / 2, h / 2);
  // The sweep's sign picks the direction. For a start of 0 and a sweep of -90, cairo_arc would
  // raise the end to 270 and draw the other three quarters.
  if (op.f >= 0) {
    cairo_arc(cr, 0, 0, 1, start, end);
  } else {
    cairo_arc_negative(cr, 0, 0, 1, start, end);
  }
  cairo_restore(cr);
}

void emit_path(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  // Tracks whether a figure is in progress. After a Close, cairo's current point is the start of
  // the closed figure, so a following Line must begin a new one instead of joining on to it.
  bool open = false;
  for (const auto& op : path.ops()) {
    switch (op.kind) {
      case Path::Op::Move:
        cairo_move_to(cr, op.a, op.b);
        open = true;
        break;
      case Path::Op::Line:
        if (open) {
          cairo_line_to(cr, op.a, op.b);
        } else {
          cairo_move_to(cr, op.a, op.b);
          open = true;
        }
        break;
      case Path::Op::Arc:
        emit_arc(cr, op, open);
        open = true;
        break;
      case Path::Op::Close:
        cairo_close_path(cr);
        open = false;
        break;
    }
  }
}

// Families this machine has, read once from the font map.
const std::set<std::string>& installed_families() {
  static std::set<std::string> families;
  static std::once_flag once;
  // Threads that arrive during the first call wait until the set is filled; after that it is only
  // read.
  std::call_once(once, [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoFontFamily** list = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &list, &count);
    for (int i = 0; i < count; ++i) families.insert(pango_font_family_get_name(list[i]));
    // Only the array belongs to the caller; the families in it belong to the font map.
    g_free(list);
  });
  return families;
}

struct FaceChoice {
  std::string family;
  PangoWeight weight;
};

// Weight words at the end of a family name ("Arial Black", "Segoe UI
// Semibold") are a weight of the base family.
FaceChoice choose_face(std::string_view family, bool bold) {
  std::string base(family);
  PangoWeight weight = bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL;
  const std::pair<std::string_view, PangoWeight> suffixes[] = {
      {" Black", PANGO_WEIGHT_HEAVY}, {" Semibold", PANGO_WEIGHT_SEMIBOLD}, {" Light", PANGO_WEIGHT_LIGHT}};
  for (const auto& [suffix, w] : suffixes) {
    // The strict size test keeps a name that is nothing but a suffix from becoming empty.
    if (base.size() > suffix.size() && base.ends_with(suffix)) {
      // An installed family with the full name is used as it stands, without taking the weight
      // from its suffix.
      if (installed_families().count(base)) break;
      base.resize(base.size() - suffix.size());
      // Explicit bold wins over the suffix: "Segoe UI Semibold" becomes "Segoe UI" at semibold
      // weight, or at bold weight when bold is set.
      if (!bold) weight = w;
      break;
    }
  }
  return {ResolveFontFamily(base), weight};
}

// The caller frees the description.
PangoFontDescription* font_description(const Font& font) {
  const FaceChoice face = choose_face(font.family, font.bold);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, face.family.c_str());
  pango_font_description_set_weight(desc, face.weight);
  // An absolute size is in drawing units, not points, so the screen's dots per inch do not affect
  // it. Sizes below 1 are raised to 1.
  pango_font_description_set_absolute_size(desc, std::max(1.0f, font.size) * PANGO_SCALE);
  return desc;
}

// Layout metrics must not follow the pixel grid of the current scale, or
// text would measure differently at every window size.
PangoLayout* make_layout(cairo_t* cr, std::string_view text, const Font& font) {
  // The caller releases the layout with g_object_unref.
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoContext* context = pango_layout_get_context(layout);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // The layout must be told that its context changed, or it could go on using results computed
  // with the old options.
  pango_layout_context_changed(layout);
  PangoFontDescription* desc = font_description(font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  // The byte length is passed because a string_view need not end in a zero byte.
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  return layout;
}

// Uses the logical extents, which include line height and spacing, rather than the inked area, so
// the height does not depend on which letters occur.
SizeF layout_size(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return {static_cast<float>(logical.width) / PANGO_SCALE, static_cast<float>(logical.height) / PANGO_SCALE};
}

// Byte offsets where each UTF-8 character starts, plus the end.
std::vector<size_t> char_starts(std::string_view text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. For an "a" followed by a
  // two-byte letter the result is 0, 1, 3: one entry more than there are characters, so character
  // i spans starts[i] to starts[i + 1].
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

}  // namespace

// ---- Image ----

Image::Image(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  // On failure cairo returns an error surface, not null. It is turned into null so that the
  // accessors can test one pointer.
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
}

Image::~Image() {
  if (surface_) cairo_surface_destroy(surface_);
}

// The source is left without a surface, so its destructor releases nothing.
Image::Image(Image&& other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), width_(other.width_), height_(other.height_) {}

Image& Image::operator=(Image&& other) noexcept {
  // On self-assignment the surface would be destroyed before it was taken over.
  if (this != &other) {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = std::exchange(other.surface_, nullptr);
    width_ = other.width_;
    height_ = other.height_;
  }
  return *this;
}

int Image::stride() const { return surface_ ? cairo_image_surface_get_stride(surface_) : 0; }

// Flushes first so that pending drawing has reached memory. The surface owns the memory returned;
// null means there is no surface.
const uint8_t* Image::data() const {
  if (!surface_) return nullptr;
  cairo_surface_flush(surface_);
  return cairo_image_surface_get_data(surface_);
}

// Returns the pixel with straight alpha, the form that brushes take, and 0 outside the image.
uint32_t Image::Pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint32_t p = *reinterpret_cast<const uint32_t*>(data() + y * stride() + x * 4);
  const uint32_t a = p >> 24;
  // Nothing can be recovered from a fully transparent pixel, and the division below needs a
  // nonzero alpha.
  if (a == 0) return 0;
  // Reverses the premultiplication with rounding: a stored 64 at alpha 128 gives (16320 + 64) /
  // 128 = 128. The cap keeps a channel from spilling into its neighbour.
  auto ch = [&](int shift) { return std::min<uint32_t>(255, (((p >> shift) & 0xFF) * 255 + a / 2) / a); };
  return (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

bool Image::WritePng(const std::string& path) const {
  return surface_ && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// A file that cannot be read yields a default-constructed image.
Image Image::ReadPng(const std::string& path) {
  Image image;
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    // An error surface must be destroyed like any other.
    cairo_surface_destroy(png);
    return image;
  }
  // Keep one pixel format whatever the file held.
  image = Image(cairo_image_surface_get_width(png), cairo_image_surface_get_height(png));
  if (image.surface_) {
    cairo_t* cr = cairo_create(image.surface_);
    // SOURCE copies the pixels with their alpha instead of blending them over the new image.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  cairo_surface_destroy(png);
  return image;
}

// ---- Path ----

void Path::MoveTo(float x, float y) { ops_.push_back({Op::Move, x, y, 0, 0, 0, 0}); }
void Path::LineTo(float x, float y) { ops_.push_back({Op::Line, x, y, 0, 0, 0, 0}); }

// Starts a new figure and leaves it open; an empty list adds nothing.
void Path::AddLines(const std::vector<PointF>& points) {
  for (size_t i = 0; i < points.size(); ++i) {
    if (i == 0) {
      MoveTo(points[i].x, points[i].y);
    } else {
      LineTo(points[i].x, points[i].y);
    }
  }
}

void Path::AddArc(RectF bounds, float start, float sweep) {
  ops_.push_back({Op::Arc, bounds.x, bounds.y, bounds.w, bounds.h, start, sweep});
}

void Path::AddRect(RectF r) {
  MoveTo(r.x, r.y);
  LineTo(r.x + r.w, r.y);
  LineTo(r.x + r.w, r.y + r.h);
  LineTo(r.x, r.y + r.h);
  // Closing gives the last corner a proper join instead of two line caps.
  Close();
}

void Path::AddEllipse(RectF bounds) {
  AddArc(bounds, 0, 360);
  Close();
}

void Path::AddRoundedRect(RectF r, float radius) {
  // The diameter is at least 1, since arcs with an empty box are dropped when the path is replayed
  // and a radius of 0 would lose the corners.
  const float d = std::max(2 * radius, 1.0f);
  // The straight sides come from cairo, which joins each arc to the current point. A 100 by 40
  // rectangle at the origin with radius 5 has arc boxes 10 wide at (0, 0), (90, 0), (90, 30) and
  // (0, 30).
  AddArc({r.x, r.y, d, d}, 180, 90);
  AddArc({r.x + r.w - d, r.y, d, d}, 270, 90);
  AddArc({r.x + r.w - d, r.y + r.h - d, d, d}, 0, 90);
  AddArc({r.x, r.y + r.h - d, d, d}, 90, 90);
  Close();
}

void Path::Close() { ops_.push_back({Op::Close, 0, 0, 0, 0, 0, 0}); }

// ---- fonts ----

std::string ResolveFontFamily(std::string_view family) {
  // The Liberation faces have the same character widths as the fonts they replace, so line breaks
  // and measured sizes carry over.
  static const std::pair<std::string_view, std::string_view> kMetricFaces[] = {
      {"Courier New", "Liberation Mono"},
      {"Arial", "Liberation Sans"},
      {"Helvetica", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
  };
  const auto& installed = installed_families();
  // The lookup is exact, including case.
  if (installed.count(std::string(family))) return std::string(family);
  for (const auto& [name, face] : kMetricFaces) {
    if (family == name && installed.count(std::string(face))) return std::string(face);
  }
  return "sans-serif";
}

// ---- Painter ----

Painter::Painter(Image& image) {
  // The cairo context holds its own reference to the surface and starts with one unit per pixel.
  cr_ = cairo_create(image.surface());
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

Painter::~Painter() {
  // Completes pending drawing, so that the image's memory is current once the painter is gone.
  cairo_surface_flush(cairo_get_target(cr_));
  cairo_destroy(cr_);
}

void Painter::Save() { cairo_save(cr_); }
void Painter::Restore() { cairo_restore(cr_); }
// Transforms accumulate, and the latest applies to coordinates first: after Scale(2, 2),
// Translate(10, 0) moves drawing by 20 pixels.
void Painter::Scale(float sx, float sy) { cairo_scale(cr_, sx, sy); }
void Painter::Translate(float dx, float dy) { cairo_translate(cr_, dx, dy); }
void Painter::Rotate(float degrees) { cairo_rotate(cr_, rad(degrees)); }
void Painter::ResetTransform() { cairo_identity_matrix(cr_); }

void Painter::Clear(uint32_t colour) {
  cairo_save(cr_);
  // SOURCE replaces pixels instead of blending, so a transparent colour really erases. The restore
  // brings the previous operator back.
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  set_colour(cr_, colour);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void Painter::FillRect(RectF rect, const Brush& brush) {
  Path path;
  path.AddRect(rect);
  FillPath(path, brush);
}

void Painter::FillPath(const Path& path, const Brush& brush) {
  emit_path(cr_, path);
  // The brush is set right before the fill because a hatch depends on the current transform.
  // Filling also clears cairo's path.
  set_brush(cr_, brush);
  cairo_fill(cr_);
}

void Painter::StrokePath(const Path& path, const Pen& pen) {
  emit_path(cr_, path);
  set_pen(cr_, pen);
  cairo_stroke(cr_);
}

void Painter::DrawLine(PointF from, PointF to, const Pen& pen) {
  Path path;
  path.MoveTo(from.x, from.y);
  path.LineTo(to.x, to.y);
  StrokePath(path, pen);
}

// The stroke is centred on the edge: a pen of width 2 reaches one unit outside the rectangle.
void Painter::DrawRect(RectF rect, const Pen& pen) {
  Path path;
  path.AddRect(rect);
  StrokePath(path, pen);
}

void Painter::DrawEllipse(RectF bounds, const Pen& pen) {
  Path path;
  path.AddEllipse(bounds);
  StrokePath(path, pen);
}

SizeF Painter::MeasureText(std::string_view text, const Font& font) {
  PangoLayout* layout = make_layout(cr_, text, font);
  const SizeF size = layout_size(layout);
  g_object_unref(layout);
  return size;
}

// Keeps the last element of the path whole and gives up characters before it;
// when even the last element does not fit, the middle of the whole text goes.
std::string Painter::ShortenPath(std::string_view text, const Font& font, float width) {
  if (MeasureText(text, font).w <= width) return std::string(text);
  // Both slash kinds count as separators. The tail kept below includes the separator itself.
  const size_t sep = text.find_last_of("/\\");
  const std::vector<size_t> starts = char_starts(text);
  auto fits = [&](const std::string& s) { return MeasureText(s, font).w <= width; };
  if (sep != std::string_view::npos && sep > 0) {
    const std::string tail(text.substr(sep));
    // Longest prefix (in characters) that still fits before the ellipsis.
    size_t lo = 0;
    // Becomes the number of whole characters before the last separator, the longest prefix worth
    // trying.
    size_t hi = 0;
    while (hi + 1 < starts.size() && starts[hi + 1] <= sep) ++hi;
    if (fits(std::string(kEllipsis) + tail)) {
      // Binary search for the longest fitting prefix; the empty prefix has just been shown to fit.
      // Rounding mid up matters: with lo = 3 and hi = 4 it tries 4, where rounding down would try
      // 3 forever. A result looks like "/home/pl…/game.iso".
      while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(std::string(text.substr(0, starts[mid])) + std::string(kEllipsis) + tail)) {
          lo = mid;
        } else {
          hi = mid - 1;
        }
      }
      return std::string(text.substr(0, starts[lo])) + std::string(kEllipsis) + tail;
    }
  }
  // Drop characters from the middle outwards.
  const size_t n = starts.size() - 1;
  // Removes one more character per round and gives the front the odd one: with n = 10 and drop =
  // 3, 4 stay in front and 3 at the back. If nothing fits, the bare ellipsis is returned without a
  // width check.
  for (size_t drop = 1; drop < n; ++drop) {
    const size_t keep_front = (n - drop + 1) / 2;
    const size_t keep_back = n - drop - keep_front;
    std::string s = std::string(text.substr(0, starts[keep_front])) + std::string(kEllipsis) +
                    std::string(text.substr(starts[n - keep_back]));
    if (fits(s)) return s;
  }
  return std::string(kEllipsis);
}

// Returns the number of lines laid out, or 0 for empty text; for wrapped and clipped text it
// counts only lines that start above the box's bottom edge.
int Painter::DrawText(std::string_view text, const Font& font, uint32_t colour, RectF rect,
                      const TextFormat& format) {
  if (text.empty()) return 0;
  std::string shown(text);
  // Pango gets the already shortened string, since its own ellipsizing knows nothing of path
  // separators.
  if (!format.wrap && format.trim == Trim::PathEllipsis) shown = ShortenPath(text, font, rect.w);
  PangoLayout* layout = make_layout(cr_, shown, font);
  if (format.wrap) {
    pango_layout_set_width(layout, static_cast<int>(std::max(rect.w, 1.0f) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  } else if (format.trim == Trim::EndEllipsis) {
    pango_layout_set_width(layout, static_cast<int>(std::max(rect.w, 1.0f) * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }
  const SizeF size = layout_size(layout);
  // Pango aligns lines within the layout width; a single-line layout without
  // width is placed by its measured size.
  if (format.wrap || format.trim == Trim::EndEllipsis) {
    pango_layout_set_alignment(layout, format.horizontal == Align::Centre ? PANGO_ALIGN_CENTER
                                       : format.horizontal == Align::Far  ? PANGO_ALIGN_RIGHT
                                                                          : PANGO_ALIGN_LEFT);
  }
  float x = rect.x;
  if (!(format.wrap || format.trim == Trim::EndEllipsis)) {
    // Text 120 wide in a box of 200 starts 40 in. Text wider than the box gives a negative offset
    // and sticks out equally on both sides.
    if (format.horizontal == Align::Centre) x = rect.x + (rect.w - size.w) / 2;
    if (format.horizontal == Align::Far) x = rect.x + rect.w - size.w;
  }
  float y = rect.y;
  // Uses the height of all lines, including those that clipping will hide.
  if (format.vertical == Align::Centre) y = rect.y + (rect.h - size.h) / 2;
  if (format.vertical == Align::Far) y = rect.y + rect.h - size.h;

  int lines = pango_layout_get_line_count(layout);
  // Limits the clip to this call.
  cairo_save(cr_);
  if (format.clip) {
    cairo_rectangle(cr_, rect.x, rect.y, rect.w, rect.h);
    cairo_clip(cr_);
  }
  if (format.wrap && format.clip) {
    // Count only the lines that show inside the box.
    int shown_lines = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
      PangoRectangle line;
      pango_layout_iter_get_line_extents(iter, nullptr, &line);
      // A partly visible line counts. In a box 40 high with top-aligned lines of 15, the tops at
      // 0, 15 and 30 count and the one at 45 does not, which gives 3.
      if (y + static_cast<float>(line.y) / PANGO_SCALE < rect.y + rect.h) ++shown_lines;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    lines = shown_lines;
  }
  set_colour(cr_, colour);
  // Pango places the layout's top left corner at the current point, not the baseline.
  cairo_move_to(cr_, x, y);
  pango_cairo_show_layout(cr_, layout);
  cairo_restore(cr_);
  g_object_unref(layout);
  return lines;
}

// Draws without trimming, wrapping at a width or clipping; the origin is the top left corner of
// the text.
void Painter::DrawTextAt(std::string_view text, const Font& font, uint32_t colour, PointF origin) {
  if (text.empty()) return;
  PangoLayout* layout = make_layout(cr_, text, font);
  set_colour(cr_, colour);
  cairo_move_to(cr_, origin.x, origin.y);
  pango_cairo_show_layout(cr_, layout);
  g_object_unref(layout);
}

}  // namespace tb::launcher::ui
