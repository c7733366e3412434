// 2D steps of the player's view frame over the scene: the two gauge strips,
// the aim vignette (a darkened border around an elliptical opening that fades
// in while the player aims) and the sprite at the on-screen aim point.
#include "consolelib/crt.h"
#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_view/view.h"
#include "tb_pch/slot_named.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/player_record.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "players/player_options.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "stage_words/stage_words.h"
#include "image_constants.h"
#include "player_control/view_overlays.h"

using namespace tb;
namespace tb {
namespace {

// Draws three 2D layers for the current player: two gauge strips, a dark border with an elliptical
// opening, and a sprite at the aim point. Each routine reads the player record, places its
// geometry from the view's rectangle or a fixed camera, and passes it to drawing routines through
// guest registers and guest stack memory. The border also keeps state, since each call that gets
// past the option test moves vignette_level one step. Float arguments and results of the raw guest
// calls travel in f1 upward, so they are set just before a call and read straight after it.
constexpr uint32_t kGaugeStripA = 5000;  // player record offsets, 46 menu vertices each
// Strip B starts 1288 bytes after strip A, which is 28 bytes for each of the 46 vertices. A larger
// vertex count would run strip A into strip B.
constexpr uint32_t kGaugeStripB = 6288;
constexpr uint32_t kGaugeVertices = 46;
constexpr uint32_t kGaugeProjection[6] = {0x82003B30, 0x82003B34, 0x82003B38, 0x82003B3C, 0x82003B40, 0x8200371C};
constexpr uint32_t kGaugeEyeHeight = 0x820036E4;

constexpr uint32_t kVignetteColour = 0x824243A8;  // DrawBox colour word; the level adds to it
constexpr uint32_t kVignetteMaximum = 0x824243AC;
constexpr uint32_t kVignetteStep = 0x824243B0;
constexpr uint32_t kOpeningA = 0x8242419C;
constexpr uint32_t kOpeningB = 0x824241A0;
constexpr uint32_t kOpeningScale = 0x82003B50;
constexpr uint32_t kFanColourScale = 0x82003B48;  // a double
constexpr uint32_t kFanTriangles = 80;
constexpr uint32_t kFanSteps = 20;


float f1_of(PPCContext& ctx, double float1) { return static_cast<float>(float1); }

// The angle goes in and the result comes back through f1, so whatever f1 held before is lost.
float crt_trig(PPCContext& ctx, uint8_t* base, const rex::GuestFunctionSlot& slot, float angle) {
  ctx.f1.f64 = angle;
  CallGuest(ctx, base, slot, {});
  return f1_of(ctx, ctx.f1.f64);
}

void draw_box(PPCContext& ctx, uint8_t* base, uint32_t colour, float x0, float y0, float x1, float y1) {
  slots::DrawBox.Call(ctx, base, colour, x0, y0, x1, y1, 0u, 0u);
}

void emit_triangle(PPCContext& ctx, uint8_t* base, const float (&p)[6]) {
  slots::EmitOverlayVertices.Call(ctx, base, p[0], p[1], p[2], p[3], p[4], p[5]);
}

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(DrawGaugeStrips) {
  const uint32_t player = CurrentPlayerAddress(base);
  // The mesh builder takes its value in f1, beside the integer arguments. The register is loaded
  // again for the second strip because a guest call may overwrite it.
  ctx.f1.f64 = View<PlayerRecord>(base, player).shown_armour.get();
  // The watch menu's drawing stands with the menus, above the player's support.
  static const rex::GuestFunctionSlot& bar_mesh = SlotNamed("BuildMenuBarMesh");
  CallGuest(ctx, base, bar_mesh, {player + kGaugeStripA, kGaugeVertices, 1});
  ctx.f1.f64 = View<PlayerRecord>(base, player).shown_health.get();
  CallGuest(ctx, base, bar_mesh, {player + kGaugeStripB, kGaugeVertices, 0xFFFFFFFFu});

  // The 128 bytes hold two 4x4 float matrices of 64 bytes each, the view first and the projection
  // after it. They last only as long as this frame object.
  GuestFrame frame(ctx, 128);
  const uint32_t view = frame.locals(), projection = view + 64;
  const auto g = [&](unsigned n) { return ImageFloat(base, kGaugeProjection[n]); };
  slots::Matrix4Orthographic.Call(ctx, base, projection, g(0), g(1), g(2), g(3), g(4), g(5));
  const float z = ImageFloat(base, kConstA80);
  // Three triples: the eye on the y axis, the target at the origin and the up vector along
  // negative z. Up cannot be the y axis here, because the camera looks along it.
  const float look[9] = {z, ImageFloat(base, kGaugeEyeHeight), z, z, z, z, z, z, ImageFloat(base, kImageMinusOne)};
  for (unsigned n = 0; n < 9; ++n) ctx.fpr(1 + n).f64 = look[n];
  CallGuest(ctx, base, slots::MatrixLookAt, {view});
  slots::DrawSegmentedStrip.Call(ctx, base, view, projection, player + kGaugeStripB,
                                 static_cast<int32_t>(kGaugeVertices));
  slots::DrawSegmentedStrip.Call(ctx, base, view, projection, player + kGaugeStripA,
                                 static_cast<int32_t>(kGaugeVertices));
}

TB_GUEST_FUNCTION(DrawAimVignette) {
  const uint32_t index = slots::GetCurrentPlayerIndex.Call(ctx, base);
  // With the option off the level is not stepped either, so it resumes from its old value when the
  // option returns.
  if (slots::GetPlayerOptionBit9.Call(ctx, base, index) == 0) return;
  const uint32_t player = CurrentPlayerAddress(base);
  auto p = [&]() -> PlayerRecord& { return View<PlayerRecord>(base, player); };

  const float half = ImageFloat(base, kImageHalf);
  const float hw = half * static_cast<float>(static_cast<int16_t>(p().view_width.get()));
  const float hh = half * static_cast<float>(static_cast<int16_t>(p().view_height.get()));
  const float cx = static_cast<float>(static_cast<int16_t>(p().view_left.get())) + hw;
  const float cy = static_cast<float>(static_cast<int16_t>(p().view_top.get())) + hh;
  const float a = ImageFloat(base, kOpeningA), b = ImageFloat(base, kOpeningB);
  // b cancels out apart from rounding, leaving rx = hw * a * scale and ry = hh * a * scale. The
  // opening therefore keeps the proportions of the view. b still has to be nonzero.
  const float ratio = a / b, scaled_b = ImageFloat(base, kOpeningScale) * b;
  const float rx = (hw * ratio) * scaled_b, ry = (hh * ratio) * scaled_b;
  slots::DisplayAspectFactor.Call(ctx, base);
  const float ex = (ImageFloat(base, kConst3258) * f1_of(ctx, ctx.f1.f64)) * hw;

  const int32_t step = static_cast<int32_t>(Load32(base, kVignetteStep));
  int32_t level = p().vignette_level;
  // Wrapping sums, as the console adds: the words come from guest memory.
  const uint32_t moved = p().aim_flag != 0 && p().flag_word_b == 0 ? static_cast<uint32_t>(level) + static_cast<uint32_t>(step)
                                                                  : static_cast<uint32_t>(level) - static_cast<uint32_t>(step);
  level = static_cast<int32_t>(moved);
  // The signed cast above makes a step below zero visible here: level 3 less step 5 wraps to
  // 0xFFFFFFFE, reads as -2 and becomes 0. The step is taken per call and is not scaled by frame
  // time.
  if (level < 0) level = 0;
  const int32_t maximum = static_cast<int32_t>(Load32(base, kVignetteMaximum));
  if (level > maximum) level = maximum;
  p().vignette_level = level;
  // The level lands in the lowest byte of the colour word. That byte plus the maximum has to stay
  // within 255, or the sum carries into the byte above.
  const uint32_t colour = Load32(base, kVignetteColour) + static_cast<uint32_t>(level);

  // The side boxes take the full height and the other two fill only the width between them, so the
  // four meet at edges without overlapping. An overlap would blend the colour twice.
  draw_box(ctx, base, colour, cx - ex, cy - hh, cx - rx, cy + hh);
  draw_box(ctx, base, colour, cx + rx, cy - hh, cx + ex, cy + hh);
  draw_box(ctx, base, colour, cx - rx, cy - hh, cx + rx, cy - ry);
  draw_box(ctx, base, colour, cx - rx, cy + ry, cx + rx, cy + hh);

  // The corners between the boxes and the ellipse: a fan of triangles from
  // each corner of the opening's box to its quarter of the ellipse.
  const double scale = ImageDouble(base, kFanColourScale);
  // Split from the highest byte down, so the fade level ends up in the fourth channel and the
  // corner fans match the boxes.
  const uint32_t bytes[4] = {colour >> 24, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF};
  float channel[4];
  for (unsigned n = 0; n < 4; ++n) channel[n] = static_cast<float>(static_cast<double>(bytes[n]) * scale);
  // The batch is opened for exactly what the loops emit: 2 * 2 corners of 20 triangles is 80.
  // Changing kFanSteps means changing kFanTriangles too.
  slots::ImmediateBatchBeginSolidColour.Call(ctx, base, kFanTriangles, channel[0], channel[1], channel[2], channel[3],
                                             0u, 0u);
  const float angle_step = ImageFloat(base, kConst3B44);
  const float one = ImageFloat(base, kConstAD8);
  for (float sy : {-one, one}) {
    for (float sx : {-one, one}) {
      const float sxr = sx * rx, syr = sy * ry;
      for (uint32_t k = 0; k < kFanSteps; ++k) {
        // The end angle of one step and the start angle of the next come from the same product, so
        // neighbouring triangles share exact points. Twenty steps close the quarter only if
        // angle_step is a fortieth of pi.
        const float a0 = static_cast<float>(k) * angle_step, a1 = static_cast<float>(k + 1) * angle_step;
        const float c0 = crt_trig(ctx, base, slots::CrtCos, a0), s0 = crt_trig(ctx, base, slots::CrtSin, a0);
        const float c1 = crt_trig(ctx, base, slots::CrtCos, a1), s1 = crt_trig(ctx, base, slots::CrtSin, a1);
        // The first point is the box corner and the other two lie on the ellipse. At k = 0 the
        // second point is (cx + sxr, cy), since the cosine is 1 and the sine 0.
        emit_triangle(ctx, base, {cx + sxr, cy + syr, cx + sxr * c0, cy + syr * s0, cx + sxr * c1, cy + syr * s1});
      }
    }
  }
  slots::SubmitOverlayBatch.Call(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(DrawAimPointSprite) {
  {
    const PlayerRecord& p = CurrentPlayerRecord(base);
    // The border darkens only while flag_word_b is zero, so this sprite and a growing border
    // exclude each other.
    if (p.flag_word_b == 0 || p.pause_word != 0) return;
  }
  if (static_cast<int32_t>(slots::GameWordE704.Call(ctx, base)) == game_main::kFrontEndStage) return;
  const int32_t left_edge = ViewportHalfWord(ctx, base, slots::ViewportAspectLeft);
  const int32_t view_left = ViewportHalfWord(ctx, base, slots::ViewportOriginX);
  slots::DisplayAspectFactor.Call(ctx, base);
  const float aspect = f1_of(ctx, ctx.f1.f64);
  const PlayerRecord& p = CurrentPlayerRecord(base);
  // Only x is rescaled, measured from the view's left. If the two factors multiplied to 0.75, an
  // aim x of 320 with view_left 0 and left_edge 80 would give 80 + 240 = 320.
  const float x = static_cast<float>(left_edge) +
                  ((p.aim_point[0] - static_cast<float>(view_left)) * ImageFloat(base, kConst3258)) * aspect;
  const float size = ImageFloat(base, kConst378C);

  GuestFrame frame(ctx, 16, 13);
  const uint32_t position = frame.locals(), extent = position + 8;
  auto& at = View<Vec2>(base, position);
  at.x = x;
  at.y = p.aim_point[1];
  auto& span = View<Vec2>(base, extent);
  span.x = size;
  span.y = size;
  const uint32_t tail[5] = {255, 255, 255, 110, 2};
  // The call has 13 arguments. The first eight go in registers, so these five fill stack places 9
  // to 13, which the frame above reserved.
  for (unsigned n = 0; n < 5; ++n) SetStackArgument(base, ctx, 9 + n, tail[n]);
  CallGuest(ctx, base, slots::DrawTextureRecordQuad, {kAimSprite, position, extent, 32, 32, 0, 0, 0});
}
