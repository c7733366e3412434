// Shot tracers: the streak of a fired shot, advanced every game step until
// its head reaches the distance where the shot ended, and drawn as a band
// that faces the viewer.
#include <array>
#include <cmath>
#include <limits>

#include "console_d3d/console_d3d.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "effects/effect_things.h"
#include "effects/effects.h"
#include "effects/tracers.h"
#include "game_audio/game_audio.h"
#include "game_state.h"
#include "image_constants.h"
#include "players/record_accessors.h"
#include "render_device/render_device.h"
#include "render_front/render_front.h"
#include "core_vector/vector_parts.h"
#include "active_objects/upper_calls.h"
#include "stage_objects/upper_calls.h"

namespace {

using namespace tb;

// Host-side copy for arithmetic; load_v3 and store_v3 move it from and to guest memory.
struct V3 {
  float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// The order of operands sets the sign: x cross y gives z, and swapping them flips the result.
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 load_v3(const uint8_t* base, uint32_t at) {
  const auto& v = View<Vec3>(base, at);
  return {v.x, v.y, v.z};
}
void store_v3(uint8_t* base, uint32_t at, V3 v) {
  auto& at_v = View<Vec3>(base, at);
  at_v.x = v.x;
  at_v.y = v.y;
  at_v.z = v.z;
}


// Vertex coordinates are kept to what a 16-bit integer holds, wrapping as
// the game's conversion does.
float to_short(float v) {
  int32_t i;
  // Converting a NaN or an out-of-range float to an integer is undefined in C++, so those cases
  // are settled before the cast. NaN ends as 0 after the cut to 16 bits, and too large a value as
  // -1.
  if (std::isnan(v)) i = std::numeric_limits<int32_t>::min();
  else if (v >= 2147483648.0f) i = std::numeric_limits<int32_t>::max();
  else if (v <= -2147483648.0f) i = std::numeric_limits<int32_t>::min();
  else i = static_cast<int32_t>(v);
  // Keeps the low 16 bits as a signed number: 40000 becomes 40000 - 65536 = -25536.
  return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(i)));
}

// Scales a vector to length w through the game's normaliser, which works on
// three separate floats.
V3 normalised(PPCContext& ctx, uint8_t* base, uint32_t scratch, V3 v, float w) {
  // The scratch area must have room for three floats and is overwritten. The result is returned by
  // value, so the same scratch can serve the next call.
  store_v3(base, scratch, v);
  slots::NormalizeVectorParts.Call(ctx, base, scratch, scratch + 4, scratch + 8);
  return load_v3(base, scratch) * w;
}

void write_vertex(uint8_t* base, uint32_t at, V3 p, float u, float v, const EffectVertex& colour) {
  // The template is copied whole first; done later, it would wipe the position and texture
  // coordinates.
  auto& out = View<EffectVertex>(base, at);
  out = colour;
  out.x = to_short(p.x);
  out.y = to_short(p.y);
  out.z = to_short(p.z);
  out.u = u;
  out.v = v;
}

// Frame of DrawTracer: eight vertices, the local matrix and scratch vectors.
constexpr uint32_t kFrameVertices = 0;
// Each offset builds on the one before, so a new block must be inserted into the chain and
// kFrameBytes must still cover the last one.
constexpr uint32_t kFrameMatrix = 8 * uint32_t{sizeof(EffectVertex)};
constexpr uint32_t kFrameScratch = kFrameMatrix + 64;
constexpr uint32_t kFramePoint = kFrameScratch + 16;
constexpr uint32_t kFrameSize = kFramePoint + 16;  // a size pair and its screen size
constexpr uint32_t kFrameBytes = kFrameSize + 16;

// Two triangles of the vertex array; the two further triples stay empty.
void draw_quad(PPCContext& ctx, uint8_t* base, uint32_t frame, uint32_t texture, uint32_t camera,
               std::array<uint32_t, 6> corners) {
  // The first eight arguments travel in the call below, so the last two corners and the rest go on
  // the stack as arguments 9 to 19.
  const uint32_t stack[11] = {corners[4], corners[5], 0, 0, 0, 0, 0, 0, 1, 2, 0};
  for (unsigned p = 0; p < 11; ++p) SetStackArgument(base, ctx, 9 + p, stack[p]);
  CallGuest(ctx, base, slots::DrawIndexedTriangles,
            {texture, frame + kFrameMatrix, camera, frame + kFrameVertices, corners[0], corners[1], corners[2],
             corners[3]});
}

}  // namespace

// Moves the head of a live tracer and counts its state up by one. The tracer ends when the head
// reaches the end distance, or when the count itself reaches kTracerFirstIdle.
TB_GUEST_FUNCTION(TracerStep) {
  auto& t = View<TracerRecord>(base, ctx.r3.u32);
  if (t.state >= kTracerFirstIdle) return;
  float factor;
  // Frames of fewer than three steps use the frame's own factor; from three on, the random one
  // applies.
  if (static_cast<int32_t>(Load32(base, kFrameStep)) < 3) {
    factor = LoadF32(base, kFrameStepFactor);
  } else {
    // Long frames jump the head by a random amount so streaks do not line up.
    const uint32_t r = RandomWord32(ctx, base);
    factor = static_cast<float>(r) * ImageFloat(base, kConst36CC) * ImageFloat(base, kImageHalf) +
             ImageFloat(base, kImageTwo);
  }
  const float head = t.head + t.speed * factor;
  t.head = head;
  // Reaching the distance exactly also ends the tracer. With end 500, head 480 and a move of 30,
  // the head becomes 510 and the state idle.
  t.state = t.end_distance > head ? static_cast<uint8_t>(t.state + 1) : kTracerIdle;
}

// Works out the visible part of the streak, builds its vertices relative to the start point, and
// lets the local matrix carry them into view. Idle tracers return before any render state is
// touched.
TB_GUEST_FUNCTION(DrawTracer) {
  const uint32_t record = ctx.r3.u32, mode = ctx.r4.u32;
  const auto& t = View<TracerRecord>(base, record);
  if (t.state >= kTracerFirstIdle) return;
  // The 19 matches the highest stack argument that draw_quad writes, 9 + 10; more arguments there
  // need a larger number here.
  GuestFrame frame(ctx, kFrameBytes, 19);
  const uint32_t f = frame.locals();

  EffectVertex colour{};
  colour.red = colour.green = colour.blue = colour.alpha = 255;
  const V3 viewer = load_v3(base, slots::PlayerViewPosition.Call(ctx, base));
  const uint32_t view = slots::CurrentPlayerWord4484.Call(ctx, base);

  float w;
  uint32_t pair;
  // The kind picks the width and the texture pair; a kind that is neither capped nor beam is drawn
  // as plain.
  if (t.kind == kTracerCapped) {
    w = ImageFloat(base, kConstB90);
    pair = kTracerPairCapped;
  } else if (t.kind == kTracerBeam) {
    w = ImageFloat(base, kConstB88);
    pair = kTracerPairBeam;
    // The beam flickers: alpha falls in 150 to 199, and about one draw in five lowers red and
    // green together to 156 to 255 while blue stays full.
    colour.alpha = static_cast<uint8_t>(150 + RandomWord32(ctx, base) % 50);
    if (RandomWord32(ctx, base) % 5 == 0) colour.red = colour.green = static_cast<uint8_t>(255 - RandomWord32(ctx, base) % 100);
  } else {
    w = ImageFloat(base, kConstC28);
    pair = kTracerPairPlain;
  }

  const V3 origin{t.origin[0], t.origin[1], t.origin[2]};
  const V3 dir{t.direction[0], t.direction[1], t.direction[2]};
  const float head = t.head;
  // A negative head means that the streak has not fully left the origin, so the distance covered
  // counts from 0.
  const float near = head > 0.0f ? head : 0.0f;
  V3 start = origin;
  // With head -30 and length 100, the streak starts at the origin and spans 70. With head 40 it
  // starts 40 along the ray and spans 100.
  float span = head + t.length;
  if (head > 0.0f) {
    start = origin + dir * head;
    span = t.length;
  }
  // Cuts the streak at the shot's end: near 40 plus span 100 passes an end at 120, so the span
  // becomes 80.
  if (near + span > t.end_distance) span = t.end_distance - near;
  const V3 end = start + dir * span;

  // Perpendicular to both the shot and the line to the viewer, which turns the flat of the band to
  // the eye.
  V3 side = cross(dir, viewer - end);
  // Looking straight along the ray leaves no side to normalise.
  if (side.x == 0.0f && side.y == 0.0f && side.z == 0.0f)
    side = {0.0f, w, 0.0f};
  else
    side = normalised(ctx, base, f + kFrameScratch, side, w);
  // At right angles to the shot and to the side vector, so the two together span the cap's plane
  // across the shot.
  const V3 cap = normalised(ctx, base, f + kFrameScratch, cross(dir, side), w);

  const float local_scale = ImageFloat(base, kConst368C);
  // The start point goes into the matrix and not into the vertices, which keeps their coordinates
  // small enough for the 16-bit range of to_short.
  store_v3(base, f + kFramePoint, start);
  slots::MatrixTranslation.Call(ctx, base, f + kFramePoint, f + kFrameMatrix);
  slots::MatrixScale3x3.Call(ctx, base, local_scale, f + kFrameMatrix);
  slots::MatrixMultiplyInPlace.Call(ctx, base, view, f + kFrameMatrix);

  V3 streak;
  if (t.kind == kTracerBeam) {
    // The far end keeps a least size on screen: pulled towards the eye.
    store_v3(base, f + kFramePoint, end);
    slots::MatrixTransformPoint.Call(ctx, base, view, f + kFramePoint);
    const V3 in_view = load_v3(base, f + kFramePoint);
    // The matrix scales vertices by local_scale, so the width is multiplied by it to get the size
    // seen in view space.
    StoreF32(base, f + kFrameSize, w * local_scale);
    StoreF32(base, f + kFrameSize + 4, w * local_scale);
    // Depth is passed as minus z, since points ahead of the viewer have a negative z in view
    // space.
    slots::ViewSizeToScreen.Call(ctx, base, f + kFrameSize, -in_view.z, f + kFrameSize + 8);
    const float projected = LoadF32(base, f + kFrameSize + 8);
    if (projected < ImageFloat(base, kImageTwo))
      store_v3(base, f + kFramePoint, in_view * (projected * ImageFloat(base, kImageHalf)));
    // The point, pulled in or not, is still in view space and must go back to world space before
    // the start is subtracted.
    slots::MatrixTransformPoint.Call(ctx, base, slots::CurrentPlayerWord4492.Call(ctx, base), f + kFramePoint);
    streak = (load_v3(base, f + kFramePoint) - start) * ImageFloat(base, kConstB88);
  } else {
    streak = dir * (span * ImageFloat(base, kConstB88));
  }

  const float one = ImageFloat(base, kConstAD8), widen = ImageFloat(base, kConst36F0);
  const uint32_t v = f + kFrameVertices;
  constexpr uint32_t kV = uint32_t{sizeof(EffectVertex)};
  // Vertices 0 and 1 are the near edge and 2 and 3 the far edge, widened by its own factor. The
  // even ones lie on the plus side, and the second texture coordinate runs from near to far.
  write_vertex(base, v + 0 * kV, side, one, 0.0f, colour);
  write_vertex(base, v + 1 * kV, side * -1.0f, 0.0f, 0.0f, colour);
  write_vertex(base, v + 2 * kV, streak + side * widen, one, one, colour);
  write_vertex(base, v + 3 * kV, streak - side * widen, 0.0f, one, colour);
  if (t.kind == kTracerCapped) {
    const V3 to_end = viewer - end, to_start = viewer - start;
    // The cap goes to the end nearer the viewer. Squared distances are enough to compare, and a
    // tie picks the start, which is the zero vector in these coordinates.
    const bool far_nearer = dot(to_end, to_end) < dot(to_start, to_start);
    const V3 at = far_nearer ? streak : V3{0.0f, 0.0f, 0.0f};
    const float c = ImageFloat(base, far_nearer ? kTracerCapFar : kConst36F4);
    write_vertex(base, v + 4 * kV, at + cap * c, one, one, colour);
    write_vertex(base, v + 5 * kV, at - cap * c, 0.0f, 0.0f, colour);
    write_vertex(base, v + 6 * kV, at + side * c, 0.0f, one, colour);
    write_vertex(base, v + 7 * kV, at - side * c, one, 0.0f, colour);
  }

  const uint32_t device = Load32(base, kRenderDeviceWord);
  if (mode == 0) CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {device, 0});
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, pair);
  const uint32_t camera = slots::CurrentPlayerWord4496.Call(ctx, base);
  // Vertices 4 to 7 are written only for the capped kind, so this test must match the one above.
  // Both triangles share the edge 4-5, the cap's diagonal.
  if (t.kind == kTracerCapped) draw_quad(ctx, base, f, texture, camera, {4, 5, 6, 4, 5, 7});
  draw_quad(ctx, base, f, texture, camera, {0, 2, 3, 0, 3, 1});
  // Depth testing is switched on again whatever the mode, so later drawing does not inherit the
  // setting of mode 0.
  CallGuest(ctx, base, slots::D3DDevice_SetRenderState_ZEnable, {device, 1});
}

namespace {
// The places of the lower folders that call these routines.
const tb::UpperRoutineFill fill_draw_tracer{tb::StageObjectsCallsUp().draw_tracer, tb::slots::DrawTracer};
// Hands the routine to the lower folder through its call table, so that folder need not include
// this one.
const tb::UpperRoutineFill fill_tracer_step{tb::ActiveObjectsCallsUp().tracer_step, tb::slots::TracerStep};
}  // namespace
