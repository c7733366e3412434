#pragma once
// The current view: the current player's view block and its derived scales,
// the current viewport record with the device viewport and projection it
// turns into, and the view frustum and screen mapping built on both.
//
// Integer and address arguments in r3.. by their position in the guest call
// (a float argument takes a position too), floats in f1..; results in r3 or
// f1.
#include <cmath>
#include <cstdint>

#include "image_constants.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// --- the current player's view block ---

// The word holding the address of the player record whose view is being
// set up or drawn. The accessors read it on every call and never test it.
inline constexpr uint32_t kCurrentPlayerWord = 0x82F1FAAC;
// Where a player record keeps its view block.
inline constexpr uint32_t kPlayerViewBlockOffset = 4424;

// Screen units: the full screen is 320 x 240, y downwards. View space looks
// along its negative z axis with y up.
struct PlayerViewBlock {
  be<float> extent_width;             // +4424
  be<float> extent_height;            // +4428
  be<float> origin_x;                 // +4432
  be<float> origin_y;                 // +4436
  be<float> range_first;              // +4440, copied from the viewport
  be<float> field_of_view;            // +4444
  be<float> aspect_ratio;             // +4448
  be<float> half_width;               // +4452
  be<float> half_height;              // +4456
  be<float> scale_x;                  // +4460, view-plane units per screen unit
  be<float> scale_y;                  // +4464
  be<float> inverse_scale_x;          // +4468
  be<float> inverse_scale_y;          // +4472
  be<uint32_t> word4476;              // +4476, matrix of the flat-colour drawing
  be<uint32_t> word4480;              // +4480
  be<uint32_t> word4484;              // +4484
  be<uint32_t> unused4488;            // +4488
  guest_ptr<Matrix4x4> camera;        // +4492, rows 0..2 the axes, row 3 the position
  guest_ptr<Matrix4x4> projection;    // +4496
  guest_ptr<Matrix4x4> projection_copy;  // +4500
  be<uint32_t> word4504;              // +4504
  be<uint32_t> previous_word4484;     // +4508
  be<uint32_t> previous_camera;       // +4512
  be<float> reference_scale;          // +4516
  be<float> scale_y_copy;             // +4520
  be<float> zoom_ratio;               // +4524
  be<int32_t> zoom_level;             // +4528, -1 below the threshold
  Vec3 top_normal;                    // +4532, view space
  Vec3 left_normal;                   // +4544, view space
};
static_assert(offsetof(PlayerViewBlock, word4476) == 4476 - 4424);
static_assert(offsetof(PlayerViewBlock, camera) == 4492 - 4424);
static_assert(offsetof(PlayerViewBlock, zoom_level) == 4528 - 4424);
static_assert(sizeof(PlayerViewBlock) == 4556 - 4424);

inline PlayerViewBlock& CurrentPlayerView(uint8_t* base) {
  return View<PlayerViewBlock>(base, Load32(base, kCurrentPlayerWord) + kPlayerViewBlockOffset);
}

// Image constants of the view scales.
inline constexpr uint32_t kImageViewAngleFactor = 0x820064A8;      // f32: field of view -> angle
inline constexpr uint32_t kImageReferenceAngle = 0x820064A0;       // f64
inline constexpr uint32_t kImageZoomLevelThreshold = kConst3F14;   // f32
inline constexpr uint32_t kImageViewLevelBound = 0x820064C0;       // f32

// The pair SetClampedViewLevel writes.
inline constexpr uint32_t kViewLevel = 0x82F644B8;       // s32
inline constexpr uint32_t kViewLevelSecond = 0x82F644BC;  // s32

// --- the current viewport ---

// The word holding the address of the current viewport record.
inline constexpr uint32_t kCurrentViewportWord = 0x8272D54C;

struct ViewportRecord {
  be<uint32_t> unused0;
  be<int16_t> layout_width;   // +4, 320 for the full screen
  be<int16_t> layout_height;  // +6
  be<float> field_of_view;    // +8
  be<float> aspect_ratio;     // +12
  be<float> range[2];         // +16
  be<int16_t> pair24[2];      // +24
  be<int16_t> extent_width;   // +28, screen units
  be<int16_t> extent_height;  // +30
  be<int16_t> origin_x;       // +32
  be<int16_t> origin_y;       // +34
  be<uint32_t> word36;        // +36, set by the front end
};
static_assert(offsetof(ViewportRecord, range) == 16 && offsetof(ViewportRecord, extent_width) == 28);
static_assert(sizeof(ViewportRecord) == 40);

inline ViewportRecord& CurrentViewport(uint8_t* base) {
  return View<ViewportRecord>(base, Load32(base, kCurrentViewportWord));
}

// A viewport getter's answer (below) as the signed half-word in its low bits.
template <typename Signature>
int32_t ViewportHalfWord(rex::PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Signature>& slot) {
  return static_cast<int16_t>(static_cast<uint32_t>(slot.Call(ctx, base)) & 0xFFFF);
}

// The projection of the current view.
inline constexpr uint32_t kProjectionMatrixWord = 0x82F64410;  // address of the current one
inline constexpr uint32_t kProjectionMatrix = 0x82F64430;
inline constexpr uint32_t kProjectionMatrixCopy = 0x82F64470;
// The stage's depth range.
inline constexpr uint32_t kStageFarDistance = 0x82858800;   // s32
inline constexpr uint32_t kStageNearDistance = 0x82858804;  // f32

// Image constants of the viewport.
inline constexpr uint32_t kImagePixelsPerUnitX = 0x82002EEC;  // times the screen width

// --- the view frustum ---

// World-space side planes of the current view: a point Q lies outside a
// plane when N . Q > distance. The order is the game's.
struct ViewFrustum {
  Vec3 bottom_normal;         // 0x82F643C4
  be<float> top_distance;     // 0x82F643D0
  be<float> camera_depth;     // 0x82F643D4, camera z axis . camera position
  Vec3 right_normal;          // 0x82F643D8
  Vec3 top_normal;            // 0x82F643E4
  be<float> left_distance;    // 0x82F643F0
  be<float> right_distance;   // 0x82F643F4
  Vec3 left_normal;           // 0x82F643F8
  be<float> bottom_distance;  // 0x82F64404
};
static_assert(sizeof(ViewFrustum) == 68 && offsetof(ViewFrustum, left_normal) == 0x34);

inline constexpr uint32_t kViewFrustum = 0x82F643C4;
// The factor that stands in for 1/z at z = 0 in the safe screen mapping.
inline constexpr uint32_t kImageZeroDepthFactor = 0x820064AC;

namespace view_detail {

inline float FloatArg(PPCContext& ctx, unsigned n) { return static_cast<float>(ctx.fpr(n).f64); }
inline void SetFloatArg(PPCContext& ctx, unsigned n, float v) { ctx.fpr(n).f64 = v; }

// Truncation toward zero as the guest's conversion does it: out-of-range
// values saturate and NaN gives the most negative word.
inline int32_t TruncateToS32(double v) {
  if (std::isnan(v)) return INT32_MIN;
  if (v >= 2147483648.0) return INT32_MAX;
  if (v <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace view_detail

}  // namespace tb

// --- the current player's view block ---
// (f1 width, f2 height): extent and half extent.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerSetViewExtent, 0x8210D3B8, void(float, float))
// (f1 x, f2 y): origin; the scales do not depend on it.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerSetViewOrigin, 0x8210D3F0, void(float, float))
// (f1 range value, f2 field of view, f3 aspect ratio).
TB_DECLARE_GUEST(CurrentPlayerSetViewLens, 0x8210D408)
// (): scales, zoom and view-space side planes from the lens and half extent.
TB_DECLARE_GUEST_SIGNED(RecalcPlayerViewScales, 0x8210D428, void())

// Word accessors: (word) stores, () -> r3 the word.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerSetWord4476, 0x8210D780, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CurrentPlayerWord4476, 0x8210D790, uint32_t())
TB_DECLARE_GUEST_SIGNED(CurrentPlayerSetWord4480, 0x8210D7A0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CurrentPlayerWord4480, 0x8210D7B0, uint32_t())  // also known as CurrentPlayerViewMatrix
TB_DECLARE_GUEST_SIGNED(CurrentPlayerSetWord4496, 0x8210D7C0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CurrentPlayerWord4496, 0x8210D7D0, uint32_t())  // also known as CurrentPlayerCameraMatrix
TB_DECLARE_GUEST_SIGNED(CurrentPlayerSetWord4504, 0x8210D7E0, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CurrentPlayerWord4504, 0x8210D7F0, uint32_t())
// Keeps the old +4484 in +4508.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerSetWord4484, 0x8210D800, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CurrentPlayerWord4484, 0x8210D820, uint32_t())  // also known as CurrentPlayerSecondMatrix
TB_DECLARE_GUEST_SIGNED(CurrentPlayerSetWord4500, 0x8210D830, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CurrentPlayerWord4500, 0x8210D840, uint32_t())
// The camera matrix word; keeps the old one in +4512.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerSetWord4492, 0x8210D850, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(CurrentPlayerWord4492, 0x8210D870, uint32_t())
TB_DECLARE_GUEST_SIGNED(CurrentPlayerWord4512, 0x8210D880, uint32_t())

// Float getters: () -> f1.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerFloat4524, 0x8210D890, double())  // zoom ratio
TB_DECLARE_GUEST_SIGNED(CurrentPlayerFloat4424, 0x8210D8A0, double())  // extent width
TB_DECLARE_GUEST_SIGNED(CurrentPlayerFloat4428, 0x8210D8B0, double())  // extent height
TB_DECLARE_GUEST_SIGNED(CurrentPlayerFloat4432, 0x8210D8C0, double())  // origin x; also known as CurrentPlayerViewLeft
TB_DECLARE_GUEST_SIGNED(CurrentPlayerFloat4436, 0x8210D8D0, double())  // origin y
TB_DECLARE_GUEST_SIGNED(CurrentPlayerFloat4448, 0x8210D8E0, double())  // aspect ratio

// (f1 level): clamped to [0, bound], truncated, stored with a second word 10.
TB_DECLARE_GUEST_SIGNED(SetClampedViewLevel, 0x8210DF50, void(float))

// --- the current viewport ---
// Getters: () -> r3 the 16-bit field, zero-extended.
TB_DECLARE_GUEST_SIGNED(ViewportWidth, 0x8210E188, uint32_t())         // +4
TB_DECLARE_GUEST_SIGNED(ViewportHeight, 0x8210E198, uint32_t())        // +6
TB_DECLARE_GUEST_SIGNED(ViewportExtentWidth, 0x8210E208, uint32_t())   // +28; also known as ViewportAreaWidth, ViewportWidthPixels, ViewportX
TB_DECLARE_GUEST_SIGNED(ViewportExtentHeight, 0x8210E218, uint32_t())  // +30; also known as ViewportAreaHeight, ViewportHeightPixels, ViewportY
TB_DECLARE_GUEST_SIGNED(ViewportOriginX, 0x8210E280, uint32_t())       // +32; also known as ViewportLeft, ViewportLeftPixels, ViewportPixelWidth
TB_DECLARE_GUEST_SIGNED(ViewportOriginY, 0x8210E2F0, uint32_t())       // +34; also known as ViewportPixelHeight, ViewportTop, ViewportTopPixels
// (a, b): low 16 bits of each.
TB_DECLARE_GUEST_SIGNED(ViewportSetPair24, 0x8210E158, void(int16_t, int16_t))
TB_DECLARE_GUEST_SIGNED(ViewportSetSizePair, 0x8210E170, void(int16_t, int16_t))
// (word).
TB_DECLARE_GUEST_SIGNED(ViewportSetWord36, 0x8210E300, void(uint32_t))
// () -> f1 the field of view.
TB_DECLARE_GUEST_SIGNED(ViewportFloat8, 0x8210E390, double())
// (address of two words): the range, bit for bit.
TB_DECLARE_GUEST_SIGNED(ViewportGetRange, 0x8210E3E0, void(uint32_t))
// (width, height): extent; the player's extent and scales follow.
TB_DECLARE_GUEST_SIGNED(ViewportSetExtent, 0x8210E1A8, void(uint16_t, uint16_t))  // also known as ViewportSetAreaSize
// (x, y): origin; the player's origin follows, the scales stay.
TB_DECLARE_GUEST_SIGNED(ViewportSetOrigin, 0x8210E228, void(uint16_t, uint16_t))  // also known as ViewportSetAreaOrigin
// (f1 field of view), (f1 aspect ratio), (f1 first, f2 second): the lens;
// the player's lens and scales follow.
TB_DECLARE_GUEST_SIGNED(ViewportSetFloat8, 0x8210E310, void(float))
TB_DECLARE_GUEST_SIGNED(ViewportSetFloat12, 0x8210E350, void(float))
TB_DECLARE_GUEST_SIGNED(ViewportSetRange, 0x8210E3A0, void(float, float))
// () -> r3 the extent width scaled for the display aspect, zero-extended.
TB_DECLARE_GUEST_SIGNED(ViewportAspectWidth, 0x8210E290, uint32_t())  // also known as ViewportApplyA, ViewportScaledWidth
// () -> r3 the left edge that centres the scaled width, sign-extended.
TB_DECLARE_GUEST_SIGNED(ViewportAspectLeft, 0x8210E400, int32_t())  // also known as ViewportApplyB, ViewportScaledLeft
// (): device viewport in pixels and the view's projection matrices.
TB_DECLARE_GUEST_SIGNED(ApplyViewportAndProjection, 0x8210DF98, void())  // also known as ApplyViewportProjection, SetScissorFromViewport

// --- the view frustum and screen mapping ---
// (): world-space side planes from the view block and the camera matrix.
TB_DECLARE_GUEST_SIGNED(ComputePlayerViewData, 0x8210D8F0, void())
// (centre, f1 radius) -> r3 1 when the sphere may be visible, else 0.
TB_DECLARE_GUEST_SIGNED(PlaneSideTest, 0x8210DB48, uint32_t(uint32_t, float))  // also known as SphereInViewFrustum
// (r3 centre, f1 radius, r5 rectangle x0 y0 x1 y1 in screen units) -> r3 as
// above, inside the rectangle.
TB_DECLARE_GUEST_SIGNED(ClosestPointsBetweenSegments, 0x8210DC70, uint32_t(uint32_t, float, uint32_t))  // also known as SphereInScreenRect
// (screen point, out Vec3, f1 length): the view-space vector through it.
TB_DECLARE_GUEST_SIGNED(ScreenPointToViewVector, 0x8210D5E0, void(uint32_t, uint32_t, float))  // also known as ScreenPointToViewDirection
// (view-space point, out two floats): its screen position.
TB_DECLARE_GUEST_SIGNED(ViewPointToScreen, 0x8210D660, void(uint32_t, uint32_t))  // also known as MatrixRoutineD660
// As ViewPointToScreen, with a fixed factor in place of 1/z at z = 0.
TB_DECLARE_GUEST_SIGNED(ViewPointToScreenSafe, 0x8210D6C0, void(uint32_t, uint32_t))  // also known as ProjectViewPointToScreen
// (r3 size w h, f1 depth, r5 out two floats): the size on the screen.
TB_DECLARE_GUEST_SIGNED(ViewSizeToScreen, 0x8210D738, void(uint32_t, float, uint32_t))  // also known as ProjectSizeAtDepth
