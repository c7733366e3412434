// A model node of kind 24: a quad whose texture window, colour and image a
// small per-instance script drives; one script run, one ramp step and at most
// one draw per call.
#include <cmath>
#include <cstring>

#include "console_d3d/console_d3d.h"
#include "consolelib/crt.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "game_audio/game_audio.h"
#include "render_device/render_device.h"
#include "render_draw/front_end_entries.h"
#include "render_front/render_front.h"
#include "render_models/render_models.h"
#include "tb_pch/guest_calls.h"
#include "game_state.h"
#include "image_constants.h"

namespace {

using namespace tb;

// Plays a small word-coded script that animates the texture window, colour and image of one quad,
// then draws that quad. A call runs the script from its saved index until a wait, an end or the
// step cap, then moves the four ramps and the colour fade by one frame step, and only then builds
// vertices from the results. Commands mostly just arm a ramp or fade in the per-instance state;
// the step routines do the moving. Because the state lives in guest memory between calls, each
// call resumes where the last one stopped.
struct QuadRamp {
  be<float> value, progress, rate, start, target;
};
// The records are laid over guest memory by View, so their sizes and field order are fixed by the
// data and must not change.
static_assert(sizeof(QuadRamp) == 20);

struct AnimatedQuadState {
  // Guest address of the script's first command; the jump commands replace it.
  be<uint32_t> script;
  // Position in the script counted in 32-bit words, not bytes or commands.
  be<uint16_t> index;
  // Negative means no wait is armed, which is how command 8 tells its first visit from later ones.
  be<int16_t> wait;
  // Either a small image number or the guest address of an image entry; the draw tells them apart
  // by size.
  be<uint32_t> image;
  be<float> angle;
  // The two extents are full sizes, halved when the corners are built; the other two place the
  // window's middle.
  QuadRamp u_extent, v_extent, u_centre, v_position;
  uint8_t colour[4][3];  // current, start, target per channel
  be<float> colour_progress;
  be<float> colour_rate;
};
// The 16 leading bytes and two 20-byte ramps put u_centre at 56, two more ramps put colour at 96,
// and 12 colour bytes and the progress word put colour_rate at 112.
static_assert(sizeof(AnimatedQuadState) == kAnimatedQuadStateSize &&
              offsetof(AnimatedQuadState, u_centre) == 56 && offsetof(AnimatedQuadState, colour) == 96 &&
              offsetof(AnimatedQuadState, colour_rate) == 112);

// Image constants.
constexpr uint32_t kMaxAnisotropy = 0x82426060;
constexpr uint32_t kDepthBias = 0x8242605C;
constexpr uint32_t kSlopeScaleDepthBias = 0x82426058;

constexpr uint32_t kBatchVertexSize = 28;
constexpr uint32_t kDepthBiasedPass = 8;

float rest(const uint8_t* b) { return ImageFloat(b, kConstA80); }
float full(const uint8_t* b) { return ImageFloat(b, kConstAD8); }

// Starts from the present value, so a ramp armed in the middle of another goes on without a jump.
// The rate is full divided by ticks: 20 ticks give a twentieth of full for each unit of frame
// step. Zero ticks give an infinite rate, which step_ramp finishes at once.
void start_ramp(const uint8_t* b, QuadRamp& r, float target, uint32_t ticks) {
  r.start = static_cast<float>(r.value);
  r.progress = rest(b);
  r.rate = full(b) / static_cast<float>(ticks);
  r.target = target;
}

void step_ramp(const uint8_t* b, QuadRamp& r, float step) {
  // A rate at rest marks an idle ramp, and the negated test also turns away a rate that is not a
  // number.
  if (!(r.rate > rest(b))) return;
  const float p = std::fma(static_cast<float>(r.rate), step, static_cast<float>(r.progress));
  r.progress = p;
  // A progress that is not a number (an infinite rate times a zero step)
  // counts as complete.
  if (p < full(b)) {
    const float d = static_cast<float>(r.target) - static_cast<float>(r.start);
    r.value = std::fma(d, p, static_cast<float>(r.start));
  } else {
    // Store the exact target rather than an interpolated value, and put the rate to rest so later
    // calls skip this ramp.
    r.value = static_cast<float>(r.target);
    r.progress = full(b);
    r.rate = rest(b);
  }
}

// Runs the script until a command stops it. A command code the interpreter
// does not know, or a loop without a wait, would never stop: both end this
// call's run where they are.
void run_script(PPCContext& ctx, uint8_t* base, AnimatedQuadState& st) {
  const float unit = ImageFloat(base, kConst4544);
  // When the cap is reached the index is already stored, so the next call carries on from the
  // following command.
  for (unsigned steps = 0; steps < kAnimatedQuadStepCap; ++steps) {
    const uint32_t s = st.script;
    const uint32_t i = st.index;
    const uint32_t at = s + 4 * i;
    const uint32_t code = Load32(base, at);
    // Both operand words are read before the code is known; commands with fewer operands ignore
    // the extra ones.
    const uint32_t op1 = Load32(base, at + 4);
    const uint32_t op2 = Load32(base, at + 8);
    const float signed1 = static_cast<float>(static_cast<int32_t>(op1));
    uint32_t next = i;
    switch (code) {
      // Freezes the window's middle where it is: only the rates are cleared, so the values stay
      // and the extents keep moving.
      case 0:
        st.u_centre.rate = rest(base);
        st.v_position.rate = rest(base);
        next = i + 1;
        break;
      case 1:
      case 2: {
        // Relative move: the target is the present value plus the signed operand in units, over
        // op2 ticks.
        QuadRamp& r = code == 1 ? st.u_centre : st.v_position;
        const float v = r.value;
        start_ramp(base, r, std::fma(signed1, unit, v), op2);
        next = i + 3;
        break;
      }
      case 3:
      case 4:
      case 5:
      case 6: {
        // Absolute targets. The array order is the command order, so code 5 picks u_extent.
        QuadRamp* ramps[] = {&st.u_centre, &st.v_position, &st.u_extent, &st.v_extent};
        start_ramp(base, *ramps[code - 3], signed1 * unit, op2);
        next = i + 3;
        break;
      }
      case 7:
        st.image = op1;
        next = i + 2;
        break;
      case 8: {
        // The first visit only arms the count. With operand 2 and a frame step of 1, the calls
        // leave 2, 1, 0 and then -1, and the fourth goes on. The returns skip the index update, so
        // the next call reads this same command; the negative rest value leaves the field ready
        // for the next wait.
        if (st.wait < 0) {
          st.wait = static_cast<int16_t>(op1 & 0xFFFF);
          return;
        }
        const int16_t left =
            static_cast<int16_t>(static_cast<uint32_t>(static_cast<int16_t>(st.wait)) -
                                 Load32(base, kFrameStep));
        st.wait = left;
        if (left >= 0) return;
        next = i + 2;
        break;
      }
      case 9:
        st.script = op1;
        next = 0;
        break;
      case 10: {
        const uint32_t a = slots::RandomInt.Call(ctx, base);
        const uint32_t b = slots::RandomInt.Call(ctx, base);
        // The low bit taken from the first draw is shifted out, so r is bits 15 to 30 of the
        // second, 0 to 65535. An op2 of 0x8000 jumps for the lower half of that range, and 0 never
        // jumps.
        const uint32_t r = ((b << 1) + (a & 1)) >> 16;
        if (r < op2) {
          st.script = op1;
          next = 0;
        } else {
          next = i + 3;
        }
        break;
      }
      case 11:
        next = 0;
        break;
      case 13:
        for (unsigned k = 0; k < 4; ++k) {
          // Fade from the colour now shown, so a new fade can interrupt an old one. Operand
          // 0x11223344 gives channel 0 the target 0x11 and channel 3 the target 0x44.
          st.colour[k][1] = st.colour[k][0];
          st.colour[k][2] = static_cast<uint8_t>(op1 >> (24 - 8 * k));
        }
        st.colour_progress = rest(base);
        st.colour_rate = full(base) / static_cast<float>(op2);
        next = i + 3;
        break;
      case 14:
        st.angle = signed1 * ImageFloat(base, kConst414C);
        next = i + 2;
        break;
      case 15: {
        const float wrap = ImageFloat(base, kFullTurnRadians);
        const float turn = LoadF32(base, kFrameStepFactor) * signed1;
        float a = std::fma(turn, ImageFloat(base, kConst414C), static_cast<float>(st.angle));
        // One correction each way keeps the angle within a turn, provided a single step is shorter
        // than a full turn.
        if (!(a < wrap)) a -= wrap;
        st.angle = a;
        if (a < rest(base)) a += wrap;
        st.angle = a;
        next = i + 2;
        break;
      }
      default:  // 12 ends the script; unknown codes end it too
        return;
    }
    st.index = static_cast<uint16_t>(next);
  }
}

void step_colour(const uint8_t* base, AnimatedQuadState& st, float step) {
  if (!(st.colour_rate > rest(base))) return;
  const float p = std::fma(static_cast<float>(st.colour_rate), step, static_cast<float>(st.colour_progress));
  st.colour_progress = p;
  if (p < full(base)) {
    for (auto& c : st.colour) {
      // Interpolates from the saved start, not the last result, so rounding does not build up. The
      // signed difference lets channels fall, and the cast cuts toward zero: from 200 to 100 at p
      // = 0.255 gives -25 and a value of 175.
      const float t = static_cast<float>(static_cast<int32_t>(c[2]) - static_cast<int32_t>(c[1])) * p;
      c[0] = static_cast<uint8_t>(c[1] + static_cast<int32_t>(t));
    }
  } else {
    st.colour_progress = full(base);
    st.colour_rate = rest(base);
    for (auto& c : st.colour) c[0] = c[2];
  }
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(RunAnimatedQuadNode, uint32_t model, uint32_t node, uint32_t state, uint32_t pass) {
  if (node == 0 || Load8(base, node + 1) != kAnimatedQuadNodeKind) return;
  AnimatedQuadState& st = View<AnimatedQuadState>(base, state);

  run_script(ctx, base, st);
  const float step = LoadF32(base, kFrameStepFactor);
  // The ramps step after the script, so a ramp armed in this call already moves in it.
  for (QuadRamp* r : {&st.u_extent, &st.v_extent, &st.u_centre, &st.v_position}) step_ramp(base, *r, step);
  step_colour(base, st, step);

  // Room for four 28-byte vertices, and stack arguments up to position 19, the highest one set
  // below.
  GuestFrame frame(ctx, 4 * kBatchVertexSize, 19);
  const uint32_t v = frame.locals();
  const uint32_t tmpl = Load32(base, Load32(base, node + 4) + 8);
  // Work on a copy so the node's template stays unchanged; the first 16 bytes of each vertex are
  // used as they come.
  std::memmove(base + v, base + tmpl, 4 * kBatchVertexSize);

  const uint32_t n = st.image;
  // Numbers up to the limit index a table of 16-byte entries, so 3 means the table's start plus
  // 48; anything larger is taken as the entry's address.
  const uint32_t entry = n <= kQuadImageNumbers ? kQuadImageEntries + 16 * n : n;
  const float half = ImageFloat(base, kImageHalf);
  const float a = half * static_cast<float>(st.u_extent.value);
  const float b = half * static_cast<float>(st.v_extent.value);
  const float u = st.u_centre.value, w = st.v_position.value;
  const float angle = st.angle;
  // Without rotation the half extents give a plain rectangle: u = 0.5 and a = 0.25 put the corners
  // at 0.75, 0.25, 0.25 and 0.75. With rotation the corners lie a quarter turn apart on an ellipse
  // with those half extents times scale.
  float p = a, q = b, r = b, t = a;
  if (angle != rest(base)) {
    const float scale = ImageFloat(base, kConst36F4);
    const float s = scale * static_cast<float>(crt::Sin(angle));
    const float c = scale * static_cast<float>(crt::Cos(angle));
    p = a * s, q = b * c, r = b * s, t = a * c;
  }
  const float f = full(base);
  const float us[4] = {u + t, u - p, u - t, u + p};
  // The v axis is flipped by subtracting from full.
  const float vs[4] = {f - (w + r), f - (w + q), f - (w - r), f - (w - q)};
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t vk = v + kBatchVertexSize * k;
    StoreF32(base, vk + 16, us[k]);
    StoreF32(base, vk + 20, vs[k]);
    for (unsigned c = 0; c < 4; ++c) Store8(base, vk + 24 + c, st.colour[c][0]);
  }
  // A zero fourth channel skips the draw only after the script and ramps have moved, so a hidden
  // quad keeps its timing. No device state has been touched yet, so there is nothing to undo.
  if (st.colour[3][0] == 0) return;

  auto device = [&] { return Load32(base, kRenderDeviceWord); };
  CallGuest(ctx, base, slots::D3DDevice_SetSamplerState_MaxAnisotropy,
            {device(), 0, Load32(base, kMaxAnisotropy)});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_CullMode, {device(), 2});
  if (pass == kDepthBiasedPass) {
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_DepthBias, {device(), Load32(base, kDepthBias)});
    CallGuest(ctx, base, slots::D3DDevice_SetRenderState_SlopeScaleDepthBias,
              {device(), Load32(base, kSlopeScaleDepthBias)});
  }
  slots::ApplyModelRenderStatesA.Call(ctx, base);
  const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, entry);
  // Triangles (0 1 2) and (0 2 3); the two empty triples draw nothing.
  SetStackArgument(base, ctx, 9, 2);
  SetStackArgument(base, ctx, 10, 3);
  for (unsigned pos = 11; pos <= 16; ++pos) SetStackArgument(base, ctx, pos, 0);
  SetStackArgument(base, ctx, 17, 4);
  SetStackArgument(base, ctx, 18, 0);
  SetStackArgument(base, ctx, 19, 1);
  // The last four register arguments, 0 1 2 0, join positions 9 and 10 to form the two triangles,
  // so the stack arguments must be set before this call.
  CallGuest(ctx, base, slots::DrawIndexedTriangles,
            {texture, Load32(base, model + 12), camera, v, 0, 1, 2, 0});
  slots::ApplyModelRenderStatesB.Call(ctx, base);
  // Cleared in every pass, not only the biased one, so that no bias reaches later draws.
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_DepthBias, {device(), 0});
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_SlopeScaleDepthBias, {device(), 0});
}
