// The painter's drawing calls, checked by the pixels they leave.
#include "ui/painter.h"

#include <cairo/cairo.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tb::launcher::ui {
namespace {

int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Each colour channel within `tolerance`.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 3) {
  for (int shift : {24, 16, 8, 0}) {
    if (std::abs(channel(actual, shift) - channel(expected, shift)) > tolerance) {
      return ::testing::AssertionFailure() << std::hex << "pixel 0x" << actual << ", expected 0x" << expected;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PainterTest, AngledGradientPutsItsEndColoursOnTheCorners) {
  struct Case {
    float angle;
    int from_x, from_y, to_x, to_y;
  };
  // The first corner along the direction gets `from`, the last one `to`.
  const Case cases[] = {{0, 0, 50, 99, 50},  {90, 50, 0, 50, 99},  {180, 99, 50, 0, 50},
                        {45, 0, 0, 99, 99},  {225, 99, 99, 0, 0},  {315, 0, 99, 99, 0}};
  for (const Case& c : cases) {
    Image image(100, 100);
    Painter p(image);
    p.FillRect({0, 0, 100, 100}, GradientBrush{{0, 0, 100, 100}, 0xFFFF0000, 0xFF0000FF, c.angle, false});
    EXPECT_GT(channel(image.Pixel(c.from_x, c.from_y), 16), 240) << c.angle;
    EXPECT_GT(channel(image.Pixel(c.to_x, c.to_y), 0), 240) << c.angle;
    // The centre lies half way between the two corners.
    EXPECT_TRUE(Near(image.Pixel(50, 50), 0xFF800080, 8)) << c.angle;
  }

  // On a rectangle away from the origin and longer than it is tall, every
  // pixel takes the colour of its place between the first and last corners.
  // The small turns leave a second corner less than a pixel behind or ahead
  // of the first along the direction.
  const RectF rect{20, 30, 8, 10};
  for (float angle : {0.0f, 5.0f, 355.0f, 45.0f, 100.0f, 135.0f, 200.0f, 225.0f, 290.0f, 315.0f}) {
    Image image(50, 50);
    Painter p(image);
    p.FillRect({0, 0, 50, 50}, GradientBrush{rect, 0xFFFF0000, 0xFF0000FF, angle, false});
    const double turn = angle * 3.14159265358979323846 / 180;
    const double dx = std::cos(turn), dy = std::sin(turn);
    double lo = 1e300, hi = -1e300;
    for (double cx : {rect.x, rect.x + rect.w}) {
      for (double cy : {rect.y, rect.y + rect.h}) {
        lo = std::min(lo, cx * dx + cy * dy);
        hi = std::max(hi, cx * dx + cy * dy);
      }
    }
    int wrong = 0;
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 50; ++x) {
        const double t = std::clamp(((x + 0.5) * dx + (y + 0.5) * dy - lo) / (hi - lo), 0.0, 1.0);
        const uint32_t want = 0xFF000000u | uint32_t(std::lround(255 * (1 - t))) << 16 | uint32_t(std::lround(255 * t));
        const ::testing::AssertionResult near = Near(image.Pixel(x, y), want, 4);
        if (!near && wrong++ < 3) ADD_FAILURE() << angle << " at " << x << "," << y << ": " << near.message();
      }
    }
    EXPECT_EQ(wrong, 0) << angle;
  }
}

// Past its rectangle a tiled gradient starts again; an untiled one keeps its
// last colour.
TEST(PainterTest, TiledGradientsRepeatPastTheirRectangle) {
  for (bool tiled : {true, false}) {
    Image image(200, 10);
    Painter p(image);
    p.FillRect({0, 0, 200, 10}, GradientBrush{{0, 0, 100, 10}, 0xFFFF0000, 0xFF0000FF, 0, tiled});
    EXPECT_TRUE(Near(image.Pixel(100, 5), tiled ? 0xFFFF0000 : 0xFF0000FF, 8)) << tiled;
    EXPECT_TRUE(Near(image.Pixel(150, 5), tiled ? 0xFF800080 : 0xFF0000FF, 8)) << tiled;
    // The context holds the only hold on the brush's pattern.
    EXPECT_EQ(cairo_pattern_get_reference_count(cairo_get_source(p.context())), 1u) << tiled;
  }
}

TEST(PainterTest, HatchKeepsItsPixelPitchUnderScaling) {
  for (float scale : {1.0f, 2.0f, 1.18f}) {
    Image image(64, 64);
    Painter p(image);
    p.Scale(scale, scale);
    p.FillRect({0, 0, 64, 64}, HatchBrush{HatchStyle::DarkUpwardDiagonal, 0xFF2B2418, 0xFF3D3322});
    // Two-pixel lines rising to the right, four pixels apart, in device pixels.
    for (int y = 8; y < 16; ++y) {
      for (int x = 8; x < 16; ++x) {
        const uint32_t want = ((x + y) & 3) < 2 ? 0xFF2B2418 : 0xFF3D3322;
        EXPECT_EQ(image.Pixel(x, y), want) << x << "," << y << " scale " << scale;
      }
    }
  }
}

// Each hatch style's eight-pixel tile ('#' the foreground), laid twice across.
TEST(PainterTest, HatchStylesLayTheirLines) {
  const struct {
    HatchStyle style;
    const char* rows[8];
  } cases[] = {
      {HatchStyle::DarkUpwardDiagonal,
       {"##..##..", "#..##..#", "..##..##", ".##..##.", "##..##..", "#..##..#", "..##..##", ".##..##."}},
      {HatchStyle::DarkDownwardDiagonal,
       {"##..##..", ".##..##.", "..##..##", "#..##..#", "##..##..", ".##..##.", "..##..##", "#..##..#"}},
      {HatchStyle::Horizontal,
       {"########", "........", "........", "........", "........", "........", "........", "........"}},
      {HatchStyle::Cross,
       {"########", "#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "#......."}},
  };
  for (const auto& c : cases) {
    Image image(16, 16);
    Painter p(image);
    p.FillRect({0, 0, 16, 16}, HatchBrush{c.style, 0xFF102030, 0xFFF0E0D0});
    EXPECT_EQ(cairo_pattern_get_reference_count(cairo_get_source(p.context())), 1u) << int(c.style);
    for (int y = 0; y < 16; ++y) {
      std::string row;
      for (int x = 0; x < 16; ++x) {
        const uint32_t pixel = image.Pixel(x, y);
        row += pixel == 0xFF102030u ? '#' : pixel == 0xFFF0E0D0u ? '.' : '?';
      }
      EXPECT_EQ(row, std::string(c.rows[y % 8]) + c.rows[y % 8]) << "style " << int(c.style) << " row " << y;
    }
  }
}

TEST(PainterTest, RoundedRectCutsItsCornersAndPensHaveCaps) {
  Image image(100, 60);
  Painter p(image);
  Path rounded;
  rounded.AddRoundedRect({10, 10, 80, 40}, 10);
  p.FillPath(rounded, SolidBrush{0xFF00FF00});
  EXPECT_EQ(image.Pixel(11, 11), 0u) << "corner left empty";
  EXPECT_EQ(image.Pixel(50, 30), 0xFF00FF00u);
  EXPECT_EQ(image.Pixel(11, 30), 0xFF00FF00u) << "straight edge filled";
  // At radius 0 the corners are arcs one pixel across: the rectangle is whole
  // but for a sliver of each corner pixel.
  Image sharp(100, 60);
  Painter sp(sharp);
  Path square_cornered;
  square_cornered.AddRoundedRect({10, 10, 80, 40}, 0);
  sp.FillPath(square_cornered, SolidBrush{0xFF00FF00});
  EXPECT_GT(channel(sharp.Pixel(10, 10), 24), 230) << "corner pixel filled";
  EXPECT_EQ(sharp.Pixel(50, 10), 0xFF00FF00u) << "top edge filled";
  EXPECT_EQ(sharp.Pixel(50, 30), 0xFF00FF00u);

  // An outline is closed: the left edge, drawn last from the bottom back to the start, is there.
  for (bool round : {true, false}) {
    Image outline(100, 60);
    Painter o(outline);
    Path shape;
    if (round) shape.AddRoundedRect({10, 10, 80, 40}, 10);
    else shape.AddRect({10, 10, 80, 40});
    o.StrokePath(shape, Pen{0xFF000000, 2});
    EXPECT_EQ(outline.Pixel(10, 30), 0xFF000000u) << "round " << round;
    EXPECT_EQ(outline.Pixel(89, 30), 0xFF000000u) << "round " << round;
  }

  Image caps(100, 40);
  Painter q(caps);
  q.DrawLine({20, 10}, {80, 10}, Pen{0xFF000000, 8, LineCap::Flat});
  q.DrawLine({20, 30}, {80, 30}, Pen{0xFF000000, 8, LineCap::Round});
  EXPECT_EQ(caps.Pixel(17, 10), 0u) << "a flat cap ends at the point";
  EXPECT_EQ(channel(caps.Pixel(17, 30), 24), 255) << "a round cap reaches past it";
  // Half the width past the point, a square cap fills the corner a round one leaves.
  Image square(100, 40);
  Painter s(square);
  s.DrawLine({20, 30}, {80, 30}, Pen{0xFF000000, 8, LineCap::Square});
  EXPECT_EQ(channel(square.Pixel(16, 26), 24), 255);
  EXPECT_EQ(channel(caps.Pixel(16, 26), 24), 0);
  EXPECT_EQ(square.Pixel(15, 30), 0u);
}

// At the outer corner of a bend a mitre fills the square, a round join the
// quarter circle and a bevel only the triangle up to its cut.
TEST(PainterTest, PenJoinsShapeTheOuterCorner) {
  const struct {
    LineJoin join;
    bool far_corner, near_corner;
  } cases[] = {{LineJoin::Miter, true, true}, {LineJoin::Round, false, true}, {LineJoin::Bevel, false, false}};
  for (const auto& c : cases) {
    Image image(100, 100);
    Painter p(image);
    Path bend;
    bend.AddLines({{10, 50}, {50, 50}, {50, 90}});
    // Three points are a move and two lines, no more.
    ASSERT_EQ(bend.ops().size(), 3u);
    EXPECT_EQ(bend.ops()[0].kind, Path::Op::Move);
    EXPECT_EQ(bend.ops()[2].kind, Path::Op::Line);
    EXPECT_EQ(bend.ops()[2].b, 90);
    p.StrokePath(bend, Pen{0xFF000000, 10, LineCap::Flat, c.join});
    EXPECT_EQ(channel(image.Pixel(54, 46), 24) > 128, c.far_corner) << int(c.join);
    EXPECT_EQ(channel(image.Pixel(53, 47), 24) > 128, c.near_corner) << int(c.join);
    EXPECT_EQ(channel(image.Pixel(51, 49), 24), 255) << int(c.join);
  }
}

// A negative sweep turns the other way; an arc of no width or height adds
// nothing and spoils nothing drawn after it; a figure begun after a closed
// one is not joined to it.
TEST(PainterTest, ArcsSweepBothWaysAndFiguresStayApart) {
  // A sweep of less than a degree is a thin slice, not the long way round.
  const struct {
    float sweep;
    bool below, above;  // the slice holds (70, 70), (70, 30)
  } pies[] = {{90, true, false}, {-90, false, true}, {0.5f, false, false}, {-0.5f, false, false}};
  for (const auto& c : pies) {
    Image image(100, 100);
    Painter p(image);
    Path pie;
    pie.MoveTo(50, 50);
    pie.AddArc({10, 10, 80, 80}, 0, c.sweep);
    pie.Close();
    p.FillPath(pie, SolidBrush{0xFF0000FF});
    EXPECT_EQ(image.Pixel(70, 70), c.below ? 0xFF0000FFu : 0u) << c.sweep;
    EXPECT_EQ(image.Pixel(70, 30), c.above ? 0xFF0000FFu : 0u) << c.sweep;
    EXPECT_EQ(image.Pixel(30, 30), 0u) << c.sweep;
  }

  for (RectF flat : {RectF{5, 5, 0, 20}, RectF{5, 5, 20, 0}}) {
    Image image(100, 40);
    Painter p(image);
    Path path;
    path.AddArc(flat, 0, 360);
    path.AddRect({40, 10, 20, 20});
    p.FillPath(path, SolidBrush{0xFF00FF00});
    EXPECT_EQ(image.Pixel(50, 20), 0xFF00FF00u);
  }

  // A flat ellipse keeps its own width and height.
  Image flat(100, 40);
  Painter f(flat);
  Path wide;
  wide.AddEllipse({10, 10, 80, 20});
  f.FillPath(wide, SolidBrush{0xFF0000FF});
  EXPECT_EQ(flat.Pixel(85, 20), 0xFF0000FFu) << "near its right end";
  EXPECT_EQ(flat.Pixel(50, 12), 0xFF0000FFu) << "near its top";
  EXPECT_EQ(flat.Pixel(50, 34), 0u) << "below it";
  EXPECT_EQ(flat.Pixel(12, 12), 0u) << "its box's corner";

  Image apart(100, 40);
  Painter q(apart);
  Path figures;
  figures.AddRect({5, 5, 10, 10});
  figures.AddEllipse({70, 5, 20, 20});  // begins at its right, (90, 15), and closes itself
  figures.LineTo(60, 35);  // a new figure, not a line from where the ellipse closed
  figures.LineTo(90, 35);
  q.StrokePath(figures, Pen{0xFF000000, 2});
  EXPECT_EQ(apart.Pixel(50, 10), 0u) << "no line from the square to the ellipse";
  EXPECT_EQ(apart.Pixel(67, 30), 0u) << "no line from the ellipse to the last figure";
  EXPECT_EQ(apart.Pixel(75, 35), 0xFF000000u);
  EXPECT_EQ(apart.Pixel(50, 35), 0u) << "the last figure begins at its own first point";
}

TEST(PainterTest, TransformsMoveAndTurnTheDrawing) {
  Image image(100, 100);
  Painter p(image);
  p.Save();
  p.Translate(50, 50);
  p.Rotate(90);
  p.FillRect({0, -2, 40, 4}, SolidBrush{0xFFFF0000});  // along +x, turned to +y
  p.Restore();
  EXPECT_EQ(image.Pixel(50, 80), 0xFFFF0000u);
  EXPECT_EQ(image.Pixel(80, 50), 0u);
  // A scale stretches each axis by its own factor.
  Image wide(40, 40);
  Painter w(wide);
  w.Scale(2, 1);
  w.FillRect({0, 0, 10, 10}, SolidBrush{0xFFFF0000});
  EXPECT_EQ(wide.Pixel(15, 5), 0xFFFF0000u);
  EXPECT_EQ(wide.Pixel(5, 15), 0u);
}

TEST(PainterTest, MissingFamiliesFallBack) {
  EXPECT_EQ(ResolveFontFamily("Courier New"), "Liberation Mono");
  EXPECT_EQ(ResolveFontFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(ResolveFontFamily("Helvetica"), "Liberation Sans");
  EXPECT_EQ(ResolveFontFamily("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(ResolveFontFamily("Liberation Serif"), "Liberation Serif");
  EXPECT_EQ(ResolveFontFamily("No Such Family 123"), "sans-serif");
  // Every family the font map lists, the first and the last too, is its own.
  PangoFontFamily** list = nullptr;
  int count = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), &list, &count);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) {
    const std::string name = pango_font_family_get_name(list[i]);
    EXPECT_EQ(ResolveFontFamily(name), name);
  }
  g_free(list);
}

TEST(PainterTest, LongPathsAreShortenedInTheMiddle) {
  Image image(800, 100);
  Painter p(image);
  const Font font{"Segoe UI", 13, false};
  const std::string path =
      "/home/player/Downloads/some very long folder name/another long folder name/Game Package/54510088ABCDEF";
  const std::string shown = p.ShortenPath(path, font, 300);
  EXPECT_LE(p.MeasureText(shown, font).w, 300);
  EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos);
  EXPECT_TRUE(shown.starts_with("/home/")) << shown;
  EXPECT_TRUE(shown.ends_with("/54510088ABCDEF")) << shown;
  EXPECT_EQ(p.ShortenPath("short", font, 300), "short");
  // A name too long to keep whole loses its middle instead.
  const std::string name(80, 'x');
  const std::string cut = p.ShortenPath("/a/" + name + "END", font, 120);
  EXPECT_LE(p.MeasureText(cut, font).w, 120);
  EXPECT_TRUE(cut.ends_with("END")) << cut;

  // Drawn on one line, never wrapped.
  TextFormat format;
  format.trim = Trim::PathEllipsis;
  EXPECT_EQ(p.DrawText(path, font, 0xFF000000, {0, 0, 300, 60}, format), 1);
}

TEST(PainterTest, WrappedTextBreaksAtWordsWithinItsBox) {
  Image image(700, 100);
  Painter p(image);
  const Font font{"Segoe UI", 13, false};
  TextFormat wrap;
  wrap.wrap = true;
  wrap.trim = Trim::Word;
  const std::string text =
      "This package is for a different game (title ID 12345678). Tamberlyn Q88 is 54510088. Choose the "
      "Tamberlyn Q88 package file itself and drop it onto this window again.";
  EXPECT_EQ(p.DrawText(text, font, 0xFF000000, {0, 0, 610, 42}, wrap), 2);
  EXPECT_EQ(p.DrawText("one line", font, 0xFF000000, {0, 50, 610, 42}, wrap), 1);
  EXPECT_EQ(p.DrawText("", font, 0xFF000000, {0, 50, 610, 42}, wrap), 0);
  EXPECT_GT(p.MeasureText("wider text", font).w, p.MeasureText("text", font).w);

  // A wrapped line counts as drawn while its top lies inside the box; a line
  // that would start on the box's bottom edge shows nothing of itself.
  const float line = p.MeasureText("first", font).h;
  ASSERT_GT(line, 1.0f);
  struct Case {
    float height;
    int lines;
  } cases[] = {{line - 1, 1}, {line, 1}, {line + 0.5f, 2}, {2 * line, 2}, {2 * line + 0.5f, 3}, {10 * line, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(p.DrawText("first\nsecond\nthird", font, 0xFF000000, {0, 0, 610, c.height}, wrap), c.lines);
  }
}

// A text's measure does not follow the pixel grid of the window's scale.
// Text drawn at a point has the point as its top left: all its ink lies
// right of and below it.
TEST(PainterTest, TextAtAPointBeginsThere) {
  Image image(120, 60);
  Painter p(image);
  p.DrawTextAt("HW", Font{"Segoe UI", 13, false}, 0xFF000000, {60, 30});
  int inked = 0, stray = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      if (image.Pixel(x, y) == 0) continue;
      (x >= 59 && y >= 29 ? inked : stray) += 1;
    }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(stray, 0);
}

TEST(PainterTest, TextMeasuresAlikeAtEveryScale) {
  const Font font{"Segoe UI", 13, false};
  const std::string text = "Import the game package file";
  Image image(100, 100);
  SizeF at_one;
  {
    Painter p(image);
    at_one = p.MeasureText(text, font);
  }
  ASSERT_GT(at_one.w, 10.0f);
  for (float scale : {1.37f, 2.0f, 0.83f}) {
    Painter p(image);
    p.Scale(scale, scale);
    const SizeF size = p.MeasureText(text, font);
    EXPECT_NEAR(size.w, at_one.w, 0.01f) << scale;
    EXPECT_NEAR(size.h, at_one.h, 0.01f) << scale;
  }
}

TEST(PainterTest, ImagesRoundTripThroughPng) {
  Image image(20, 10);
  {
    Painter p(image);
    p.Clear(0xFF112233);
    p.FillRect({10, 0, 10, 10}, SolidBrush{0x80FF0000});
  }
  const std::string file = (std::filesystem::temp_directory_path() / "tb-painter-roundtrip.png").string();
  ASSERT_TRUE(image.WritePng(file));
  const Image back = Image::ReadPng(file);
  ASSERT_TRUE(back.valid());
  EXPECT_EQ(back.width(), 20);
  EXPECT_EQ(back.Pixel(2, 2), 0xFF112233u);
  EXPECT_TRUE(Near(back.Pixel(15, 5), image.Pixel(15, 5), 1));
  // The half-clear red is laid over the clear colour, not put in its place.
  EXPECT_EQ(channel(image.Pixel(15, 5), 24), 255);
  {
    // A clear replaces what was there, a see-through colour too.
    Image cleared(4, 4);
    Painter p(cleared);
    p.Clear(0xFFFFFFFF);
    p.Clear(0x00000000);
    EXPECT_EQ(cleared.Pixel(1, 1), 0u);
  }
  // Off either side of a row is nothing, not the next or the last row's end.
  EXPECT_NE(back.Pixel(19, 5), 0u);
  EXPECT_EQ(back.Pixel(20, 5), 0u);
  EXPECT_NE(back.Pixel(0, 5), 0u);
  EXPECT_EQ(back.Pixel(-1, 5), 0u);
  EXPECT_NE(back.Pixel(5, 9), 0u);
  EXPECT_EQ(back.Pixel(5, 10), 0u) << "below the last row";
  const Image missing = Image::ReadPng(file + ".missing");
  EXPECT_FALSE(missing.valid());
  EXPECT_EQ(missing.data(), nullptr);
  EXPECT_EQ(missing.stride(), 0);
  // The file's own surface is let go once its pixels are copied: reading
  // again and again takes no more memory.
  const auto taken = [] {
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  // The first reads fill the drawing library's pools of freed objects.
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(Image::ReadPng(file).valid());
  const size_t before = taken();
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(Image::ReadPng(file).valid());
  // Each read of the picture leaks over 1 KB when its surface is kept: 100
  // reads are far above this margin for the allocator's own slack.
  EXPECT_LT(taken(), before + 16384) << "memory left taken by each read";
  std::filesystem::remove(file);
}

// An image lets go of its pixels when it is replaced and when it ends, and
// one moved from has none left to let go of.
TEST(PainterTest, ImagesGiveUpTheirSurfaceWhenReplacedOrGone) {
  Image first(4, 4), second(3, 3);
  cairo_surface_t* const a = cairo_surface_reference(first.surface());
  cairo_surface_t* const b = cairo_surface_reference(second.surface());
  first = std::move(second);
  EXPECT_EQ(cairo_surface_get_reference_count(a), 1u);
  EXPECT_EQ(first.surface(), b);
  {
    Painter p(first);
  }
  EXPECT_EQ(cairo_surface_get_reference_count(b), 2u) << "a painter gone lets go of its image";
  EXPECT_EQ(first.width(), 3);
  EXPECT_FALSE(second.valid());
  {
    Image gone = std::move(first);
  }
  EXPECT_EQ(cairo_surface_get_reference_count(b), 1u);
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
}


// A see-through colour is kept premultiplied, each channel at its nearest
// step: 254 at alpha 128 is 127.498 (127), 1 is 0.502 (1).
TEST(PainterTest, SeeThroughHatchColoursArePremultipliedToTheNearestStep) {
  Image image(8, 8);
  {
    Painter p(image);
    p.FillRect({0, 0, 8, 8}, HatchBrush{HatchStyle::Horizontal, 0x80FE0001, 0x80FE0001});
  }
  const uint32_t stored = *reinterpret_cast<const uint32_t*>(image.data() + 3 * image.stride() + 3 * 4);
  EXPECT_EQ(stored, 0x807F0001u) << std::hex << stored;
}

// A weight word ending a family that is not installed is that weight of the
// base family: the text measures as the base family does at that weight, not
// as the fallback face.
TEST(PainterTest, AWeightWordAtTheEndOfAMissingFamilyWeighsTheBaseFamily) {
  Image image(10, 10);
  Painter p(image);
  const std::string text = "Import your package";
  EXPECT_FLOAT_EQ(p.MeasureText(text, {"Liberation Sans Black", 13, false}).w,
                  p.MeasureText(text, {"Liberation Sans", 13, true}).w);
  EXPECT_FLOAT_EQ(p.MeasureText(text, {"Liberation Sans Light", 13, false}).w,
                  p.MeasureText(text, {"Liberation Sans", 13, false}).w);
  // Asked for bold, the weight word gives way.
  EXPECT_FLOAT_EQ(p.MeasureText(text, {"Liberation Sans Light", 13, true}).w,
                  p.MeasureText(text, {"Liberation Sans", 13, true}).w);
  // A one-letter base family still has its weight word; a weight word alone
  // is no family with a weight, only a missing one.
  const float normal = p.MeasureText(text, {"No Such Family", 13, false}).w;
  const float heavy = p.MeasureText(text, {"No Such Family Black", 13, false}).w;
  ASSERT_GT(heavy, normal);
  EXPECT_FLOAT_EQ(p.MeasureText(text, {"Q Black", 13, false}).w, heavy);
  EXPECT_FLOAT_EQ(p.MeasureText(text, {" Black", 13, false}).w, normal);
  // Only the last weight word goes: the rest of the name is the family asked
  // for, here a missing one, at the last word's weight.
  EXPECT_FLOAT_EQ(p.MeasureText(text, {"Liberation Sans Light Black", 13, false}).w, heavy);
  // An installed family whose name ends in a weight word is that family.
  PangoFontFamily** list = nullptr;
  int count = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), &list, &count);
  int named = 0;
  for (int i = 0; i < count; ++i) {
    const std::string name = pango_font_family_get_name(list[i]);
    if (!name.ends_with(" Light") && !name.ends_with(" Black") && !name.ends_with(" Semibold")) continue;
    ++named;
    const std::string base = name.substr(0, name.rfind(' '));
    PangoLayout* layout = pango_cairo_create_layout(p.context());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout);
    PangoFontDescription* desc = pango_font_description_from_string("Sans");
    pango_font_description_set_family(desc, name.c_str());
    pango_font_description_set_weight(desc, PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(desc, 13 * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    EXPECT_FLOAT_EQ(p.MeasureText(text, {name, 13, false}).w, static_cast<float>(logical.width) / PANGO_SCALE) << name;
  }
  g_free(list);
  if (named == 0) GTEST_LOG_(INFO) << "no installed family ends in a weight word";
}

bool whole_characters(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// A shortened path is cut between characters, never inside one, and keeps
// as many as fit, in the folders before the name as in a name that loses its
// middle.
TEST(PainterTest, ShortenedPathsCutBetweenCharacters) {
  Image image(10, 10);
  Painter p(image);
  const Font font{"Segoe UI", 13, false};
  std::string folder;
  for (int i = 0; i < 40; ++i) folder += "\xE2\x82\xAC";  // three bytes each
  const std::string in_folders = "/" + folder + "/" + folder + "/end.bin";
  const std::string in_name = "/a/" + folder + folder + "END";
  for (float width : {90.0f, 130.0f, 170.0f, 210.0f}) {
    for (const std::string& path : {in_folders, in_name}) {
      const std::string shown = p.ShortenPath(path, font, width);
      EXPECT_TRUE(whole_characters(shown)) << width << ": " << shown;
      EXPECT_LE(p.MeasureText(shown, font).w, width);
      // One character more would not fit: none was given up that had room.
      EXPECT_GT(p.MeasureText(shown, font).w + p.MeasureText("\xE2\x82\xAC", font).w, width) << shown;
    }
  }
}

// Each text call gives its layout back, and the layout its hold on the
// shared font map.
TEST(PainterTest, TextCallsGiveTheirLayoutsBack) {
  Image image(80, 20);
  Painter p(image);
  const Font font{"Segoe UI", 13, false};
  const GObject* map = G_OBJECT(pango_cairo_font_map_get_default());
  p.DrawTextAt("warm", font, 0xFF000000, {0, 0});
  p.DrawText("warm", font, 0xFF000000, {0, 0, 80, 20}, {});
  const guint held = map->ref_count;
  for (int i = 0; i < 3; ++i) {
    p.DrawTextAt("text", font, 0xFF000000, {0, 0});
    p.DrawText("text", font, 0xFF000000, {0, 0, 80, 20}, {});
    p.MeasureText("text", font);
  }
  EXPECT_EQ(map->ref_count, held);
  // Nor does a text call keep the font options it made: many more calls take
  // no more memory once the font caches are warm.
  const auto taken = [] {
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  for (int i = 0; i < 100; ++i) p.MeasureText("text", font);
  const size_t before = taken();
  for (int i = 0; i < 2000; ++i) p.MeasureText("text", font);
  EXPECT_LT(taken(), before + 16384) << "memory left taken by each text call";
}

// A name with no folder loses its middle; the front keeps the odd character
// over, and at the narrowest only the first character is left.
TEST(PainterTest, ANameWithoutFoldersKeepsAsMuchOfItsFrontAsOfItsBack) {
  Image image(10, 10);
  Painter p(image);
  const Font font{"Segoe UI", 13, false};
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", ellipsis = "\xE2\x80\xA6";
  int odd = 0;
  for (float width = 40; width <= 160; width += 8) {
    const std::string shown = p.ShortenPath(name, font, width);
    const size_t cut = shown.find(ellipsis);
    ASSERT_NE(cut, std::string::npos) << width;
    const size_t back = shown.size() - cut - ellipsis.size();
    EXPECT_EQ(shown, name.substr(0, cut) + ellipsis + name.substr(name.size() - back));
    EXPECT_TRUE(cut == back || cut == back + 1) << shown;
    odd += int((cut + back) % 2);
  }
  EXPECT_GT(odd, 0) << "no width kept an odd count";
  EXPECT_EQ(p.ShortenPath(name, font, p.MeasureText("A" + ellipsis, font).w), "A" + ellipsis);
}

// The corners are arcs of the radius: a rounded square as wide as twice its
// radius is a circle, whose edge 87.5 pixels from its top lies
// 87.5^2 / (2 * 10000) = 0.38 pixels down, so that pixel is 62% covered.
TEST(PainterTest, RoundedCornersFollowTheirCircle) {
  constexpr float kRadius = 10000;
  Image image(200, 10);
  Painter p(image);
  Path circle;
  circle.AddRoundedRect({100 - kRadius, 5, 2 * kRadius, 2 * kRadius}, kRadius);
  p.FillPath(circle, SolidBrush{0xFFFFFFFFu});
  EXPECT_NEAR(channel(image.Pixel(187, 5), 24), 0.62 * 255, 20);  // right of the top
  EXPECT_NEAR(channel(image.Pixel(12, 5), 24), 0.62 * 255, 20);   // left of it
}

}  // namespace
}  // namespace tb::launcher::ui
