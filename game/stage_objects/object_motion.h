#pragma once
// Image constants and shared words of the moves of objects in motion: flight,
// ground slides, settling, drops and the segment tests they run.
#include "stage_objects/stage_objects.h"
#include "world_geometry/room_data.h"
#include "world_geometry/world_geometry.h"

namespace tb {

inline constexpr uint32_t kSegmentHitModel = 0x82F330DC;
inline constexpr uint32_t kSegmentHitNode = 0x82F34350;
inline constexpr uint32_t kSegmentObjectMatrices = 0x82F343A0;     // 33 matrices
inline constexpr uint32_t kSegmentCharacterMatrices = 0x82F34BE0;  // 33 matrices

inline constexpr uint32_t kSlideFraction = 0x82003890;
inline constexpr uint32_t kFlightRoomsText = 0x82004514;  // debug text of an overlong room walk

inline constexpr uint32_t kTurnRateA = 0x82004540;

inline constexpr uint32_t kDropSpeed2 = 0x82003750;
inline constexpr uint32_t kDropUp2 = 0x82004560;
inline constexpr uint32_t kDropSpeed3 = 0x82004554;
inline constexpr uint32_t kDropSpinWidth = 0x8200455C;
inline constexpr uint32_t kDropSpinWidth4 = 0x82004550;
inline constexpr uint32_t kDropSpinOffset4 = 0x8200454C;


inline constexpr uint32_t kSquaredViewLimit = 0x820045C0;
inline constexpr uint32_t kDrawPassRoomSize = 156;

inline constexpr uint32_t kModel98Offset = 0x8242608C;
inline constexpr uint32_t kExcludeOneNode = 0x825C0F80;
inline constexpr uint32_t kExcludeFourNodes = 0x825C0F64;

inline constexpr uint32_t kFlightRoomCapacity = 20;
inline constexpr uint32_t kFlightRoomExtra = 100;
inline constexpr uint32_t kMotionKindMask = 31;
inline constexpr uint32_t kMotionKindMaskMode3 = 29;
inline constexpr uint32_t kObjectInFlightState = 0x80;

namespace motion_detail {

// The collision line test with its kind mask.
inline uint32_t LineTest(PPCContext& ctx, uint8_t* base, uint32_t word, float sx, float sz, float ex, float ez, float hi,
                   float lo, uint32_t mask = kMotionKindMask) {
  return slots::CollisionLineTest.Call(ctx, base, word, sx, sz, ex, ez, hi, lo, ImageFloat(base, kConstA80),
                                       ImageFloat(base, kConstAD8), mask);
}

inline int32_t PlaceTest(PPCContext& ctx, uint8_t* base, uint32_t word, float x, float z, float radius, float hi,
                   float lo, uint32_t mask = kMotionKindMask) {
  return static_cast<int32_t>(slots::CollisionDiscTest.Call(ctx, base, word, x, z, radius, hi, lo, mask));
}

}  // namespace motion_detail

}  // namespace tb
