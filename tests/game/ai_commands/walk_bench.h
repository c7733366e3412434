#pragma once
// A walking character on the route stage: its record, position record and
// model, the stage's geometry doubles, and doubles of the routines the
// walking actions call that other areas build (steering, the straight-approach
// start, the room test); route stepping and the route points are the real ones.
#include <vector>

#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "support/guest_bench.h"
#include "support/route_stage.h"
#include "game_state.h"
#include "image_constants.h"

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
    WriteU32(kGameTime, kNow);
    WriteU32(kFrameStep, 2);
    WriteF32(kFrameStepFloat, 2.0f);
    WriteF32(kArrivalRadius, 1.0f);
    WriteF32(kConst3C6C, 3.0f);
    for (uint32_t i = 0; i < kWalkCycleCount; ++i) WriteF32(kWalkCycleTravel + 4 * i, 0.5f + 0.25f * i);
    Double(slots::AnimSpeedMagnitude, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.5; });
    Double(slots::CharacterSetCollidable);
    move_ = &Double(slots::CharacterMoveStep, [](PPCContext& c, uint8_t* b) {
      Store32(b, c.r3.u32 + 204, Load32(b, kGameTime));  // the steering refreshes the stamp
    });
    adjust_ = &Double(slots::CharacterAdjustRoot, [](PPCContext& c, uint8_t* b) { Store8(b, c.r4.u32, 6); });
    open_ = &Double(slots::CharacterRoomsOnLineOpen, [this](PPCContext& c, uint8_t*) { c.r3.u64 = rooms_open_; });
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

  RouteStage stage_{8, 4, 10.0f};
  uint32_t rooms_open_ = 0;
  CallRecorder* move_ = nullptr;
  CallRecorder* adjust_ = nullptr;
  CallRecorder* open_ = nullptr;
};

}  // namespace tb::test
