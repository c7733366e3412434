// The portal debug view: each portal polygon drawn as translucent
// triangles, once on each side of its plane at its margin.
#include <cmath>

#include "core_matrix4/matrix4.h"
#include "core_view/view.h"
#include "game_resource_startup/resource_startup.h"
#include "render_front/render_front.h"
#include "world_geometry/draw_list_program.h"
#include "world_geometry/portal_debug.h"
#include "world_geometry/world_geometry.h"

using namespace tb;

namespace {

// The portal polygon is split into triangles that share its first vertex and drawn twice, shifted
// along the plane's normal by plus and minus the portal's margin. Vertices are made relative to
// the player record's camera position and scaled by a stage factor, which the matrix scale then
// divides out again. Each triangle is a complete batch with its own matrix and draw states, so
// nothing is carried from one to the next but the frame's buffers.
constexpr uint32_t kPlayerCamera = 184;  // three floats of the player record
constexpr uint8_t kColourMask = 0xCF, kAlpha = 0x40;
constexpr uint32_t kVertexBytes = 28;

}  // namespace

TB_GUEST_SIGNED_FUNCTION(DrawPortalDebug, uint32_t portal, uint32_t colour) {
  slots::PortalMargin.Call(ctx, base, portal);
  const float margin = static_cast<float>(ctx.f1.f64);
  // The mask drops two bits from the first and third colour bytes, so 0xFF becomes 0xCF. The
  // second colour byte is fixed at 0 and the last at 0x40, whatever the caller passes there.
  const uint8_t rgba[4] = {static_cast<uint8_t>((colour >> 24) & kColourMask), 0,
                           static_cast<uint8_t>((colour >> 8) & kColourMask), kAlpha};
  // The room is split by hand: 32 bytes for the plane, 64 for the matrix and 84 for three
  // vertices.
  GuestFrame frame(ctx, 32 + 64 + 3 * kVertexBytes);
  const uint32_t plane = frame.locals(), matrix = plane + 32, corners = matrix + 64;
  const uint32_t player = Load32(base, kCurrentPlayerWord);
  for (const float m : {margin, -margin}) {
    slots::GetPortalPlane.Call(ctx, base, portal, plane);
    float offset[3];
    for (uint32_t k = 0; k < 3; ++k) offset[k] = LoadF32(base, plane + 4 * k) * m;
    const uint32_t polygon = Portal(base, portal).polygon;
    // Five vertices give the triangles 0 1 2, 0 2 3 and 0 3 4; fewer than three give none.
    for (int32_t i = 1; i < PolygonCount(base, polygon) - 1; ++i) {
      const int32_t corner[3] = {0, i, i + 1};
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t at = corners + kVertexBytes * c;
        const uint32_t v = polygon + kPortalVertices + 12 * static_cast<uint32_t>(corner[c]);
        for (uint32_t k = 0; k < 3; ++k) {
          const float p = LoadF32(base, v + 4 * k) + offset[k];
          // The polygon's coordinates are scaled to the camera's units before the camera position
          // is taken off.
          const float rel = std::fma(p, LoadF32(base, kStageInverseScale), -LoadF32(base, player + kPlayerCamera + 4 * k));
          StoreF32(base, at + 4 * k, rel * LoadF32(base, kCurrentStageFloat12));
        }
        auto& vertex = View<DebugVertex>(base, at);
        vertex.word12[0] = 0;
        vertex.uv[0] = ImageFloat(base, kConstA80);
        vertex.uv[1] = ImageFloat(base, kConstA80);
        // The colour fills the last four bytes of the 28-byte vertex, written byte by byte in the
        // order of the array.
        for (uint32_t k = 0; k < 4; ++k) Store8(base, at + 24 + k, rgba[k]);
      }
      const uint32_t source = slots::CurrentPlayerWord4476.Call(ctx, base);
      // The matrix is copied since the scaling below writes in place and must not change the
      // player's own.
      for (uint32_t k = 0; k < 16; ++k) Store32(base, matrix + 4 * k, Load32(base, source + 4 * k));
      // Dividing by the factor already multiplied into the vertices cancels it, so it must be the
      // same word in both places.
      const float s = static_cast<float>(LoadF64(base, kConstAA8) / LoadF32(base, kCurrentStageFloat12));
      slots::Matrix4PostScale.Call(ctx, base, matrix, matrix, s, s, s);
      const uint32_t word = slots::CurrentPlayerWord4496.Call(ctx, base);
      slots::ApplyFlatDrawStates.Call(ctx, base, matrix, word, 0u);
      slots::ImmediateBatchBeginTriangles.Call(ctx, base, 1u);
      for (uint32_t c = 0; c < 3; ++c) slots::ImmediateBatchVertex.Call(ctx, base, corners + kVertexBytes * c);
      slots::ImmediateBatchFinish.Call(ctx, base);
      TB_CALL(SharedEmptyRoutine);
    }
  }
}
