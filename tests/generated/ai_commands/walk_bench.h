#pragma once
// A walking character on the route stage: its record, position record and
// model, the stage's geometry doubles, and doubles of the routines the
// walking actions call that other areas build (route stepping, the route
// pad and go-to point, steering, the straight-approach start).
#include <vector>

#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "support/guest_bench.h"
#include "support/route_stage.h"

namespace tb::test {

class WalkBench : public GuestBench {
 protected:
  static constexpr uint32_t kChr = 0x3B000000;
  static constexpr uint32_t kPos = 0x3B001000;
  static constexpr uint32_t kModel = 0x3B002000;
  static constexpr uint32_t kAnim = 0x3B003000;  // the animation the model plays
  static constexpr uint32_t kStageAt = 0x3B100000;
  static constexpr int32_t kNow = 5000;

  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(kChr + 24, kPos);
    WriteU32(kChr + 28, kModel);
    WriteF32(kChr + 36, 1.0f);
    WriteU8(kPos, 3);
    WriteU32(kPos + 8, kChr);
    WriteU32(kModel + 32, kAnim);
    WriteU16(kAnim + 4, 20);  // frames
    WriteU32(kGameTicks, kNow);
    WriteU32(kFrameStepTicks, 2);
    WriteF32(kFrameStepMove, 2.0f);
    WriteF32(kArrivalRadius, 1.0f);
    WriteF32(kShortCutWidthFactor, 3.0f);
    for (uint32_t i = 0; i < kWalkCycleCount; ++i) WriteF32(kWalkCycleTravel + 4 * i, 0.5f + 0.25f * i);
    Double(slots::AnimSpeedMagnitude, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
    Double(slots::CharacterSetCollidable);
    move_ = &Double(slots::CharacterMoveStep, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32 + 204, Load32(b, kGameTicks));  // the steering refreshes the stamp
    });
    adjust_ = &Double(slots::CharacterAdjustRoot, [](PPCContext& c, uint8_t* b) { Store8(b, c.r4.u32, 6); });
    open_ = &Double(slots::CharacterRoomsOnLineOpen, [this](PPCContext& c, uint8_t*) { c.r3.u64 = rooms_open_; });
    Double(slots::RouteStepIndex, route_step_index);
    Double(slots::CharacterRoutePad, [](PPCContext& c, uint8_t* b) {
      c.r3.u64 = route_pad(b, Load32(b, c.r3.u32 + 44), static_cast<int32_t>(Load32(b, c.r3.u32 + 48)));
    });
    Double(slots::CharacterWaypointTarget, [](PPCContext& c, uint8_t* b) {
      const uint32_t chr = c.r3.u32, node = Load32(b, chr + 64 + 4 * Load8(b, chr + 88));
      const uint32_t from = node != 0 ? pad_of_waypoint(b, node) : chr + 44;
      for (uint32_t k = 0; k < 12; k += 4) Store32(b, c.r4.u32 + k, Load32(b, from + k));
      Store32(b, c.r5.u32, Load32(b, node != 0 ? from + 40 : chr + 56));
    });
  }

  // Lays the stage out and answers the collision queries from it.
  void Build() {
    stage_.Write(base(), kStageAt);
    for (auto& [slot, body] : RouteStageDoubles(stage_)) Double(*slot, body);
  }
  void Place(float x, float z) {
    WriteF32(kPos + 12, x);
    WriteF32(kPos + 16, 0.0f);
    WriteF32(kPos + 20, z);
    WriteU32(kPos + 24, stage_.TriangleAt(x, z));
  }
  // The character has just walked from its previous position onto the point.
  void ArriveAt(uint32_t point) {
    for (uint32_t k = 0; k < 12; k += 4) WriteU32(kChr + 188 + k, ReadU32(point + k));
    Place(ReadF32(point), ReadF32(point + 8));
  }
  CharacterRecord& Chr() { return View<CharacterRecord>(base(), kChr); }
  std::vector<float> ReadVec(uint32_t a) const { return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8)}; }

  static uint32_t pad_of_waypoint(const uint8_t* b, uint32_t waypoint) {
    return Load32(b, kSetupSections + 24) + kPadRecordSize * Load32(b, waypoint);
  }
  static uint32_t route_pad(const uint8_t* b, uint32_t route, int32_t index) {
    const uint32_t number = Load32(b, Load32(b, route) + 4 * static_cast<uint32_t>(index));
    return pad_of_waypoint(b, Load32(b, kSetupSections) + kWaypointRecordSize * number);
  }
  // The route index many steps on, turning or wrapping at the ends.
  static void route_step_index(PPCContext& c, uint8_t* b) {
    const uint32_t chr = c.r3.u32, route = Load32(b, chr + 44), list = Load32(b, route);
    int32_t idx = static_cast<int32_t>(Load32(b, chr + 48)), n = c.r5.s32;
    uint32_t dir = Load32(b, c.r4.u32);
    const bool circular = (Load8(b, route + 5) & 1) != 0;
    if (n < 0) n = -n, dir = dir == 0 ? 1 : 0;
    for (; n > 0; --n) {
      if (dir != 0) {
        ++idx;
        if (static_cast<int32_t>(Load32(b, list + 4 * static_cast<uint32_t>(idx))) < 0) {
          if (circular) idx = 0;
          else dir = 0, idx -= 2;
        }
      } else if (--idx < 0) {
        if (circular) idx = Load16(b, route + 6) - 1;
        else dir = 1, idx = 1;
      }
    }
    Store32(b, c.r4.u32, dir);
    c.r3.s64 = idx;
  }

  RouteStage stage_{8, 4, 10.0f};
  uint32_t rooms_open_ = 0;
  CallRecorder* move_ = nullptr;
  CallRecorder* adjust_ = nullptr;
  CallRecorder* open_ = nullptr;
};

}  // namespace tb::test
