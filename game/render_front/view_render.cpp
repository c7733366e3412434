// The screen matrices of the current viewport (pixel space narrowed or
// widened to the display aspect, and the unit square) and the projection of
// a point to the viewport's pixels.
#include <cmath>

#include "tb_pch/math_types.h"
#include "core_matrix4/matrix4.h"
#include "core_vector/vector.h"
#include "core_view/view.h"
#include "core_view/upper_calls.h"
#include "render_immediate/front_immediate.h"
#include "render_front/render_front.h"
#include "image_constants.h"

namespace {

using namespace tb;
using namespace tb::front;

// Builds the orthographic matrices for flat drawing from the current viewport, and carries single
// points through two matrices to pixels. ApplyViewRender stores a pixel matrix, a unit-square
// matrix and a text matrix in shared guest memory, so it has to run again after the viewport
// changes for them to match. ProjectPointToScreen reads the viewport extent itself and uses none
// of the stored matrices. The viewport getters return integers, which int_result converts as
// signed values.
template <typename Signature>
float int_result(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Signature>& slot) {
  return static_cast<float>(static_cast<int32_t>(slot.Call(ctx, base)));
}

void orthographic(PPCContext& ctx, uint8_t* base, uint32_t out, float top, float bottom,
                  float left, float right, float near, float far) {
  slots::Matrix4Orthographic.Call(ctx, base, out, top, bottom, left, right, near, far);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ApplyViewRender) {
  const float half = ImageFloat(base, kImageHalf);
  const float two = ImageFloat(base, kImageTwo);
  const float h = int_result(ctx, base, slots::ViewportHeight);
  // The width that matches the viewport height at the display aspect: a factor of 4/3 and a height
  // of 720 give 960.
  const float aspect_width = ViewCallsUp().display_aspect_factor.Call(ctx, base) * h;
  float w = int_result(ctx, base, slots::ViewportWidth);
  // Half the spare width on each side: 1280 against 960 gives 160. It goes negative when the
  // viewport is narrower than the aspect width, which moves the edges outward.
  const float margin = half * (w - aspect_width);
  const float px = int_result(ctx, base, slots::ViewportExtentWidth);
  w = int_result(ctx, base, slots::ViewportWidth);
  // Scales viewport units to the extent in pixels: an extent of 640 for a width of 1280 gives 0.5.
  const float sx = px / w;
  const float py = int_result(ctx, base, slots::ViewportExtentHeight);
  const float inset = LoadF32(base, kScreenTopInset);
  const float bottom_offset = -std::fmaf(inset, two, -py);
  float ox = int_result(ctx, base, slots::ViewportOriginX);
  // Continuing the example with origin 0, right is (160 + 960) * 0.5 = 560 and left is 160 * 0.5 =
  // 80.
  const float right = std::fmaf(margin + aspect_width, sx, ox);
  ox = int_result(ctx, base, slots::ViewportOriginX);
  const float left = std::fmaf(sx, margin, ox);
  float oy = int_result(ctx, base, slots::ViewportOriginY);
  const float bottom = oy + bottom_offset;
  oy = int_result(ctx, base, slots::ViewportOriginY);
  const float top = inset + oy;

  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  const float near = ImageFloat(base, kImageMinusOne);
  GuestFrame frame(ctx, 64);
  const uint32_t pixels = frame.locals();
  orthographic(ctx, base, pixels, top, bottom, left, right, near, one);
  slots::Matrix4Copy.Call(ctx, base, pixels, kScreenPixelMatrix);
  // Drawing that follows without a preset gets 20-byte vertices.
  SetStride(ctx, base, 20);
  // Top and left are 0, bottom and right 1, so (0, 0) is the upper left corner and y grows
  // downward.
  orthographic(ctx, base, kScreenUnitMatrix, zero, one, zero, one, near, one);
  // Text starts out with the same matrix as pixel drawing. The copy is read from the frame, which
  // must still be open here.
  slots::StoreTextMatrix.Call(ctx, base, pixels);
}

TB_GUEST_SIGNED_FUNCTION(GetScreenUnitMatrix) { return kScreenUnitMatrix; }

TB_GUEST_SIGNED_FUNCTION(ProjectPointToScreen, uint32_t a, uint32_t b, uint32_t point, uint32_t out) {
  GuestFrame frame(ctx, 64 + 16 + 64);
  // The frame holds the combined matrix at +0, the vector at +64 and the viewport matrix at +80.
  const uint32_t combined = frame.locals(), v = combined + 64, viewport = v + 16;
  const float zero = ImageFloat(base, kConstA80), half = ImageFloat(base, kImageHalf);
  const float one = ImageFloat(base, kConstAD8);
  // A then B for a row vector.
  slots::Matrix4MultiplySimd.Call(ctx, base, b, a, combined);
  auto& vec = View<Vec4>(base, v);
  // Moves x, y and z as raw words, so their bits reach the vector unchanged; w is set apart to
  // make it a point.
  for (unsigned i = 0; i < 3; ++i) Store32(base, v + 4 * i, Load32(base, point + 4 * i));
  vec.w = one;
  slots::Matrix4TransformVec4.Call(ctx, base, combined, v, v);
  // Saved now because the divide below overwrites the vector. The caller gets this depth as the
  // return value, while out receives the divided z.
  const float clip_z = vec.z;
  // No test of w: a point on the eye plane gives infinities or NaNs.
  slots::Vec4Scale.Call(ctx, base, v, v, one / vec.w);
  const float wp = int_result(ctx, base, slots::ViewportExtentWidth);
  const float hp = int_result(ctx, base, slots::ViewportExtentHeight);
  auto& screen = View<Matrix4x4>(base, viewport);
  // Frame memory is not cleared, and only six of the sixteen entries are set below.
  for (unsigned i = 0; i < 16; ++i) StoreF32(base, viewport + 4 * i, zero);
  // Together with m[3][0] this maps x from -1..1 to 0..width: for 1280, -1 gives 0, 0 gives 640
  // and 1 gives 1280. The viewport origin is not added, so results are relative to its corner.
  screen.m[0][0] = half * wp;
  screen.m[1][1] = ImageFloat(base, kConst19B8) * hp;
  screen.m[2][2] = one;
  screen.m[3][0] = half * wp;
  screen.m[3][1] = half * hp;
  screen.m[3][3] = one;
  slots::Matrix4TransformVec4.Call(ctx, base, viewport, v, v);
  for (unsigned i = 0; i < 3; ++i) Store32(base, out + 4 * i, Load32(base, v + 4 * i));
  return clip_z;
}
