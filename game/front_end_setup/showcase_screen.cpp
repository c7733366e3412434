// The character showcase, screen 25: one character of the sequence in a
// random pose under an orbiting camera, faded in and out over 180 ticks, with
// up to three lines naming it.
#include "tb_pch/points.h"
#include <cmath>

#include "character_models/animated_model.h"
#include "player_control/menu_text_draws.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "front_end_setup/later_screens.h"
#include "front_end_setup/screen_controls.h"
#include "front_end_setup/menu_calls.h"
#include "front_end_setup/screen_hooks.h"
#include "game_pools/pools.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "game_state.h"
#include "player_control/player_control.h"
#include "characters/ai_routine_calls.h"
#include "characters/character_bodies.h"
#include "characters/character_drawing.h"
#include "render_text/text_bank.h"

using namespace tb;
using namespace tb::menu;

namespace {

// An entry of the showcase pose list (a negative animation ends it).
struct ShowcasePose {
  be<int32_t> animation;  // index into the AI animation table
  be<float> start_frame;  // +4
  be<float> speed;        // +8
  be<uint32_t> item;      // +12 handed to the item hook
};
// The entry routine steps through the list in strides of 16 bytes, so this layout must not change.
static_assert(offsetof(ShowcasePose, item) == 12 && sizeof(ShowcasePose) == 16);

// A head of this value in a sequence row asks for a random head; any other negative head means
// none is drawn separately.
constexpr int32_t kRandomHead = -97;
constexpr uint32_t kShowcaseMusic = 2;
// Ticks below 30 fade in, ticks 30 to 150 are fully visible, and later ones fade out.
constexpr int32_t kFadeIn = 30, kHoldEnd = 150;
constexpr int32_t kLineY[3] = {108, 152, 174};
constexpr int32_t kTextCentre = 315;

// The low bit comes from the first draw and the upper 31 bits from the second: draws 5 and 3 give
// 2 * 3 + 1 = 7. Each call spends two draws, so adding, dropping or reordering calls changes every
// later random choice.
uint32_t random_int(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = slots::RandomInt.Call(ctx, base);
  const uint32_t b = slots::RandomInt.Call(ctx, base);
  return 2 * (b & 0x7FFFFFFF) + (a & 1);
}
// Spends two draws like random_int, but takes its bit from the second.
uint32_t random_bit(PPCContext& ctx, uint8_t* base) {
  slots::RandomInt.Call(ctx, base);
  return slots::RandomInt.Call(ctx, base) & 1;
}
float fraction(PPCContext& ctx, uint8_t* base) {
  return static_cast<float>(static_cast<float>(random_int(ctx, base)) * ImageFloat(base, kConst36CC));
}
float k(const uint8_t* base, uint32_t address) { return ImageFloat(base, address); }

Point3 scaled(Point3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }

// The damped follow of both camera points: seeded on the first frame, then
// stepped once per tick of the frame.
Point3 follow(const uint8_t* base, uint32_t velocity, Point3 d, bool first) {
  // The stored velocity is ignored on the first frame, so nothing left by the previous showcase
  // leaks in.
  Point3 v = first ? scaled(d, k(base, kTemplate264)) : LoadPoint3(base, velocity);
  const float damping = k(base, kConst37C8);
  // The step is applied tick by tick, so a long frame gets as many damping steps as several short
  // ones. With a damping of 0.5 and d of 1, a velocity of 0 becomes 1, 1.5 and 1.75 over three
  // ticks; a frame of zero ticks leaves it unchanged.
  for (int32_t i = 0; i < LoadS32(base, kFrameStep); ++i)
    v = {v.x * damping + d.x, v.y * damping + d.y, v.z * damping + d.z};
  return v;
}

// The graphics mode byte selects which of two words in the model data is used: offset 40 for mode
// 0, offset 32 otherwise.
uint32_t technique_set(const uint8_t* base, uint32_t data) {
  return Load32(base, data + (Load8(base, kGraphicsMode) == 0 ? 40 : 32));
}

// ModelNodeState returns an address; this reads the word stored there, which callers test against
// 0.
uint32_t node_state(PPCContext& ctx, uint8_t* base, uint32_t model, uint32_t node) {
  return Load32(base, slots::ModelNodeState.Call(ctx, base, model, node));
}

// Allocates 64 bytes per part from the current pool and points the request at them before the
// matrices are updated. Every call takes a new block, so the two poses of one frame do not share
// matrices.
void pose(PPCContext& ctx, uint8_t* base, uint32_t request, uint32_t matrix, uint32_t model, uint32_t parts) {
  auto& draw = View<ModelDrawContext>(base, request);
  draw.part_matrices = slots::CurrentPoolAlloc.Call(ctx, base, parts * 64);
  draw.base_matrix = matrix;
  slots::AnimUpdateMatrices.Call(ctx, base, request, model);
}

// Poses the model twice per frame. The first pose, under an identity matrix, supplies the root
// position that the camera follows; the second, under the finished view matrix, is the one drawn.
// The arguments ex, ez and lx, lz are the horizontal offsets of the eye and the looked-at point
// from the followed target.
void draw_model(PPCContext& ctx, uint8_t* base, uint32_t m, float ex, float ez, float lx, float lz) {
  const uint32_t data = View<AnimatedModel>(base, m).header;
  const uint32_t parts = View<ModelHeader>(base, data).part_matrix_count;
  slots::AnimAdvance.Call(ctx, base, m, static_cast<int32_t>(Load32(base, kFrameStep)), 1u);
  slots::SetModelDisplayFlag.Call(ctx, base);
  slots::SetModelOverlayAlpha.Call(ctx, base, 0u);
  slots::ModelUpdateRootNode.Call(ctx, base, m);

  // One stack block holds the 48-byte request, two 64-byte matrices and two 16-byte points, in
  // that order; the offsets below must match these sizes.
  GuestFrame frame(ctx, 48 + 64 + 64 + 16 + 16);
  const uint32_t request = frame.locals(), identity = request + 48, view = identity + 64;
  const uint32_t root_at = view + 64, delta_at = root_at + 16;
  for (uint32_t i = 0; i < 48; i += 4) Store32(base, request + i, 0);
  View<ModelDrawContext>(base, request).word4 = 1;
  View<ModelDrawContext>(base, request).flags = 3;
  slots::MatrixIdentity.Call(ctx, base, identity);
  pose(ctx, base, request, identity, m, parts);

  slots::ModelGetRootPosition.Call(ctx, base, m, root_at);
  const Point3 root = LoadPoint3(base, root_at);
  const bool first = Load32(base, kShowFirstFrame) != 0;
  Point3 t = LoadPoint3(base, kShowTarget);
  // On the first frame the target takes the root's height, so the vertical gap is 0 and the camera
  // does not climb from the origin. Its x and z start from the zeros the entry routine stored.
  const float ty = first ? root.y : t.y;
  const float step = LoadF32(base, kFrameStepFloat);
  // Turns the gap into a per-tick amount: 6 units over a step of 2 gives 3. The step must not be
  // 0.
  const float q = 1.0f / step;
  const Point3 d{(root.x - t.x) * q, (root.y - ty) * q, (root.z - t.z) * q};
  const Point3 v1 = follow(base, kShowTargetVelocity, d, first);
  // The unscaled velocity is what the next frame resumes from; the smoothed one is stored
  // separately and moves the target.
  StorePoint3(base, kShowTargetVelocity, v1);
  const Point3 w1 = scaled(v1, k(base, kSmoothScale));
  StorePoint3(base, kShowTargetStep, w1);
  t = {t.x + w1.x * step, ty + w1.y * step, t.z + w1.z * step};
  StorePoint3(base, kShowTarget, t);

  StorePoint3(base, delta_at, d);
  // The point is transformed in place, so delta_at is read again below; subtracting the target
  // then leaves an offset from it.
  slots::MatrixTransformPoint.Call(ctx, base, View<AnimatedModel>(base, m).part_matrices.get(), delta_at);
  const Point3 qv = LoadPoint3(base, delta_at);
  const Point3 e{qv.x - t.x, qv.y - t.y, qv.z - t.z};
  const Point3 v2 = follow(base, kShowLookVelocity, e, first);
  // Cleared only when a model is drawn, after which both follow calls resume from their stored
  // velocities.
  if (first) Store32(base, kShowFirstFrame, 0);
  StorePoint3(base, kShowLookVelocity, v2);
  const Point3 s = scaled(v2, k(base, kSmoothScale));
  StorePoint3(base, kShowLookOffset, s);

  const float c = LoadF32(base, kShowC);
  // Three triples: the eye, the point looked at and the up direction (0, 1, 0). Both points are
  // built on the smoothed target, the second also carrying the look offset s.
  const double look[9] = {t.x + ex, (t.y + c) + k(base, kConst61DC), t.z + ez,
                          (t.x + s.x) + lx, (t.y + s.y) - k(base, kConstB88), (t.z + s.z) + lz,
                          0.0, 1.0, 0.0};
  // The nine values travel in floating-point registers 1 to 9, set by hand because the call below
  // lists only the integer argument.
  for (unsigned i = 0; i < 9; ++i) ctx.fpr(1 + i).f64 = static_cast<float>(look[i]);
  CallGuest(ctx, base, slots::MatrixLookAt, {view});
  pose(ctx, base, request, view, m, parts);

  const uint32_t set = technique_set(base, data);
  slots::SelectShaderTechnique.Call(ctx, base, set, kTechniqueNameA, uint8_t{0});
  slots::SelectShaderTechnique.Call(ctx, base, set, kTechniqueNameB, uint8_t{0});
  slots::DrawModel.Call(ctx, base, m, 0u, 255u, 1u, 0u, 0u, 0u);

  // A negative head leaves just the draw above. Otherwise the same model is drawn again with the
  // head model's technique set, provided that model and its set are both non-zero.
  const int32_t head = LoadS32(base, kShowcaseHead);
  if (head >= 0) {
    const uint32_t head_model = slots::BodyModelOf.Call(ctx, base, static_cast<int32_t>(head));
    const uint32_t set2 = head_model != 0 ? technique_set(base, head_model) : 0;
    if (set2 != 0) {
      slots::SetModelDrawParameter.Call(ctx, base, set2);
      slots::ModelRefreshSelectors.Call(ctx, base, m);
      // The fifth word of the table at data + 8 names a node, and 0 means there is none. The list
      // found through that node's state drives two switches: its second word sets switch A and its
      // first sets switch B, each on when the node it names has a non-zero state.
      const uint32_t n4 = Load32(base, Load32(base, data + 8) + 16);
      const uint32_t r = n4 != 0 ? node_state(ctx, base, m, n4) : 0;
      if (r != 0) {
        const uint32_t list = Load32(base, r + 8);
        const uint32_t l1 = Load32(base, list + 4), l0 = Load32(base, list);
        if (l1 != 0)
          slots::SelectShaderTechnique.Call(ctx, base, set2, kTechniqueSwitchA,
                                            static_cast<uint8_t>(node_state(ctx, base, m, l1) != 0 ? 1u : 0u));
        if (l0 != 0)
          slots::SelectShaderTechnique.Call(ctx, base, set2, kTechniqueSwitchB,
                                            static_cast<uint8_t>(node_state(ctx, base, m, l0) != 0 ? 1u : 0u));
      }
      slots::DrawModel.Call(ctx, base, m, 0u, 255u, 1u, 0u, 0u, 8u);
    }
  }
  slots::SetModelDisplayFlag.Call(ctx, base);
}

}  // namespace

// An empty pose list starts no pose: the model stands in its bind pose.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen25Enter) {
  // Chooses pose, body and head, builds the model, then draws the random start and end values of
  // the camera path. Draw later moves between those ends, so everything it reads is stored here
  // first.
  GuestFrame frame(ctx, 16);
  const uint32_t origin = frame.locals();
  StorePoint3(base, origin, {0.0f, 0.0f, 0.0f});
  const uint32_t mirror = random_bit(ctx, base);
  const int32_t step = LoadS32(base, kShowcaseStep);
  // The music starts on step 0 alone, so later characters of the sequence do not restart it.
  if (Load32(base, kShowcaseFromStage) != 0 && step == 0) {
    Store32(base, kMusicSlotWords, 0);
    slots::PlayMusicCue.Call(ctx, base, 0u, static_cast<int32_t>(kShowcaseMusic));
  }
  slots::SetModelDrawFlag.Call(ctx, base, 1u);
  uint32_t poses = 0;
  while (LoadS32(base, kShowcasePoseList + 16 * poses) >= 0) ++poses;
  Store32(base, kShowcasePoseCount, poses);
  uint32_t entry = 0;
  // The remainder below needs a non-zero count. An entry address of 0 stands for no pose and is
  // tested before each later use.
  if (poses != 0) {
    const uint32_t chosen = random_int(ctx, base) % poses;
    Store32(base, kShowcasePose, chosen);
    entry = kShowcasePoseList + 16 * chosen;
  }

  // Rows are 20 bytes: the body at 0, the head at 4, and from 8 the three 16-bit text ids that
  // Draw shows.
  const uint32_t row = kShowcaseSequence + 20 * static_cast<uint32_t>(step);
  int32_t body = LoadS32(base, row);
  if (entry != 0) {
    // The hook is given the address of a stack copy, so the pose list itself keeps its item.
    GuestFrame item(ctx, 16);
    Store32(base, item.locals(), View<ShowcasePose>(base, entry).item);
    CallGuest(ctx, base, slots::Screen25ItemOffHook, {item.locals()});
  }
  int32_t head = LoadS32(base, row + 4);
  // Body 22 has five equally treated outcomes: remainder 0 keeps the row's own body and head, 1 to
  // 3 give bodies 23 to 25 with head 75, and 4 gives body 5 with head 78.
  if (body == 22) {
    switch (random_int(ctx, base) % 5) {
      case 1: body = 23, head = 75; break;
      case 2: body = 24, head = 75; break;
      case 3: body = 25, head = 75; break;
      case 4: body = 5, head = 78; break;
      default: break;
    }
  } else if (body == 16) {
    if (random_bit(ctx, base) != 0) body = 79;
  } else if (body == 9) {
    if (random_bit(ctx, base) != 0) body = 8;
  }
  // Resolved after the body swaps, so the random head is picked for the body actually shown.
  if (head == kRandomHead) head = static_cast<int32_t>(static_cast<uint32_t>(slots::RandomHeadForBody.Call(ctx, base,
                                                                                                           static_cast<int32_t>(body))));
  // draw_model reads this word to choose the technique set of its second draw.
  Store32(base, kShowcaseHead, static_cast<uint32_t>(head));

  const uint32_t bw = Load32(base, kBodyModelTable + 36 * static_cast<uint32_t>(body));
  slots::EnsureBodyModelLoaded.Call(ctx, base, static_cast<int32_t>(body), kConst3680);
  uint32_t hw = 0;
  if (head >= 0) {
    hw = Load32(base, kBodyModelTable + 36 * static_cast<uint32_t>(head));
    slots::EnsureBodyModelLoaded.Call(ctx, base, static_cast<int32_t>(head), kConst3BD0);
  }
  const uint32_t m = slots::CreateCharacterModelPlain.Call(ctx, base, static_cast<int32_t>(body),
                                                           static_cast<int32_t>(head), bw, hw, 0u);
  // Stored even when it is 0; Draw and Leave both test for that.
  Store32(base, kShowcaseModel, m);
  Store32(base, kShowcaseItemModel, 0);
  if (m != 0) {
    const float scale = k(base, kConst368C);
    slots::StoreFloatAt20.Call(ctx, base, m, scale);
    slots::AnimSetRootScale.Call(ctx, base, m, scale);
    slots::ModelSetRootPosition.Call(ctx, base, m, origin);
    slots::ModelSetRootAngle.Call(ctx, base, m, k(base, kConstA80));
    slots::AnimRampTimeRate.Call(ctx, base, m, k(base, kImageHalf), k(base, kConstA80));
    if (entry != 0) {
      const uint32_t animation = Load32(base, kAiAnimationTable + 4 * uint32_t(View<ShowcasePose>(base, entry).animation));
      slots::AnimStart.Call(ctx, base, m, animation, mirror,
                            static_cast<float>(View<ShowcasePose>(base, entry).start_frame), static_cast<float>(View<ShowcasePose>(base, entry).speed), k(base, kConstA80));
    }
  }
  // Draw takes both the fade and the camera position from this counter, so each showcase must
  // begin at 0.
  Store32(base, kScreenTicks, 0);

  const float half = k(base, kImageHalf);
  // The camera values are drawn in the order B0, B1, A0, A1, C0, C1; keep them as separate
  // statements so the random sequence stays the same.
  const float b0 = fraction(ctx, base) * k(base, kStickScaleSecond) + k(base, kConst3D74);
  const float b1 = fraction(ctx, base) * k(base, kStickScaleSecond) + k(base, kConst3D74);
  // Subtracting the half lets the angle start on either side of 0: with a half of 0.5, a fraction
  // of 0.25 gives -0.25 of kFullTurnRadians.
  const float a0 = k(base, kFullTurnRadians) * (fraction(ctx, base) - half);
  const float a1 = k(base, kConst61D8) * (fraction(ctx, base) - half);
  const float c0 = fraction(ctx, base) * k(base, kConstB7C) - k(base, kConstB80);
  StoreF32(base, kShowB0, b0);
  StoreF32(base, kShowB1, b1);
  StoreF32(base, kShowA0, a0);
  StoreF32(base, kShowA1, a1);
  StoreF32(base, kShowC0, c0);
  // Makes the first drawn frame seed both follow velocities instead of reading old ones.
  Store32(base, kShowFirstFrame, 1);
  StoreF32(base, kShowB, b0);
  StoreF32(base, kShowA, a0);
  StoreF32(base, kShowC, c0);
  StorePoint3(base, kShowTarget, {0.0f, 0.0f, 0.0f});
  StoreF32(base, kShowC1, fraction(ctx, base) * k(base, kConstB7C) - k(base, kConstB80));
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen25Leave) {
  // The two words keep their values here; the next entry overwrites both.
  for (uint32_t word : {kShowcaseModel, kShowcaseItemModel})
    if (const uint32_t m = Load32(base, word); m != 0) slots::ModelRecordClearHeader.Call(ctx, base, m);
}

// A showcase without a model (none was made) draws its texts only.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen25Draw) {
  const int32_t t = LoadS32(base, kScreenTicks);
  if (t > static_cast<int32_t>(kShowcaseTicks)) return;
  const float slope = k(base, kConst61E0);
  float fade = 1.0f;
  // The last tick is forced to 0 and later ones return above. If the slope is 1/30, ticks 15 and
  // 165 of 180 both give 0.5, so the ramps meet the full level at ticks 30 and 150.
  if (t == static_cast<int32_t>(kShowcaseTicks)) fade = 0.0f;
  else if (t < kFadeIn) fade = slope * static_cast<float>(t);
  else if (t > kHoldEnd) fade = slope * static_cast<float>(static_cast<int32_t>(kShowcaseTicks) - t);

  const float s = static_cast<float>(t) * k(base, kConst61E4);
  // Straight-line blend of a start and an end word: s of 0 gives the start, s of 1 the end.
  auto lerp = [&](uint32_t from, uint32_t to) {
    const float a = LoadF32(base, from), b = LoadF32(base, to);
    return a + (b - a) * s;
  };
  float angle = lerp(kShowA0, kShowA1);
  StoreF32(base, kShowA, angle);
  const float dist = lerp(kShowB0, kShowB1);
  StoreF32(base, kShowB, dist);
  StoreF32(base, kShowC, lerp(kShowC0, kShowC1));
  // Brings a negative angle up by one turn. The result is not fed back, since each frame blends
  // again from A0 and A1.
  if (angle < 0.0f) {
    angle = angle + k(base, kFullTurnRadians);
    StoreF32(base, kShowA, angle);
  }
  const float ca = static_cast<float>(std::cos(static_cast<double>(angle)));
  const float sa = static_cast<float>(std::sin(static_cast<double>(angle)));
  const float k325c = k(base, kConst325C);
  // The eye lies dist along (sin, cos) plus k325c times dist along the perpendicular (cos, -sin).
  // At angle 0 with dist 10 and k325c 0.2, that is ex 2, ez 10 and lx 2, lz 0, so the looked-at
  // point shares the sideways shift and the model sits off centre.
  const float ex = dist * (ca * k325c + sa);
  const float ez = ca * dist - k325c * (sa * dist);
  const float lx = k325c * (ca * dist);
  const float lz = k(base, kForwardFast) * (sa * dist);

  if (const uint32_t m = Load32(base, kShowcaseModel); m != 0) draw_model(ctx, base, m, ex, ez, lx, lz);

  const uint32_t row = kShowcaseSequence + 20 * Load32(base, kShowcaseStep);
  const uint32_t alpha = static_cast<uint32_t>(Truncate(fade * k(base, kConst19C4)));
  // Alpha is the low byte, so the white text fades while its colour bits stay fixed.
  const uint32_t colour = 0xFFFFFF00u | alpha;
  for (uint32_t line = 0; line < 3; ++line) {
    // The first line is left out when the showcase was started from a stage; the other two are
    // still drawn at their own heights.
    if (line == 0 && Load32(base, kShowcaseFromStage) != 0) continue;
    const uint32_t text = slots::TextById.Call(ctx, base, Load16(base, row + 8 + 2 * line));
    const auto [h, w] = Measure(ctx, base, text, Load32(base, kFontA), Load32(base, kStyleA), k(base, kImageMinusOne));
    // Centres the text on 315: a width of 101 gives x 265, and the bar's right edge is 316 + 101 -
    // 50 = 367, one past the text's end.
    const int32_t x = kTextCentre - w / 2, y = kLineY[line];
    // Drawn before the text so that the letters lie on top of the bar.
    slots::DrawSelectionBar.Call(ctx, base, static_cast<int32_t>(x), static_cast<int32_t>(y),
                                 static_cast<int32_t>(kTextCentre + 1 + w - w / 2), static_cast<int32_t>(y + 1 + h), 0u);
    TextBlock(ctx, base, x, y, text, Load32(base, kFontA), Load32(base, kStyleA), colour,
              static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportWidth)),
              static_cast<uint32_t>(ViewportHalfWord(ctx, base, slots::ViewportHeight)));
  }
}
