#pragma once
// The frame step of an active object and what its parts share: the step's
// locals, the behaviours of the kinds that have steps of their own, the
// motion of thrown and falling objects, and the game's constants and words
// they read.
#include <cstdint>

#include "world_records/world_records.h"
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// Image constants of the object update (placeholders until their addresses
// are known).
inline constexpr uint32_t kImageImpact = kUnplacedBase + 0xBC08;            // landing damage base, item 86 reaction
inline constexpr uint32_t kImageContact = kUnplacedBase + 0xBC0C;           // item 86 contact damage
inline constexpr uint32_t kImageLift = kUnplacedBase + 0xBC10;              // ground lift, landing damage spread
inline constexpr uint32_t kImageRandomScale = kUnplacedBase + 0xBC14;       // 32-bit random -> [0, 1)
inline constexpr uint32_t kImageBlendDecay = kUnplacedBase + 0xBC1C;
inline constexpr uint32_t kImageSlideDamping = kUnplacedBase + 0xBC20;
inline constexpr uint32_t kImageStopLow = kUnplacedBase + 0xBC24;           // slow sliding stops inside (low, high)
inline constexpr uint32_t kImageStopHigh = kUnplacedBase + 0xBC28;
inline constexpr uint32_t kImageGravity = kUnplacedBase + 0xBC2C;           // also the cap of the rise's extra lift
inline constexpr uint32_t kImageRiseGrowth = kUnplacedBase + 0xBC30;
inline constexpr uint32_t kImageRiseCatchUp = kUnplacedBase + 0xBC34;
inline constexpr uint32_t kImageAveraging = kUnplacedBase + 0xBC38;
inline constexpr uint32_t kImageMinBounce = 0x82004664;  // the lowest rebound speed
inline constexpr uint32_t kImageItem86SpeedLimit = kUnplacedBase + 0xBC40;  // squared speed
inline constexpr uint32_t kImagePuffOffset = kUnplacedBase + 0xBC44;
inline constexpr uint32_t kImagePuffDrop = kUnplacedBase + 0xBC48;
inline constexpr uint32_t kImageMountPartAngle = kUnplacedBase + 0xBC4C;
inline constexpr uint32_t kImageObjectSource = kUnplacedBase + 0xBC80;      // source-file text of the sound calls

// Game words of the object update (placeholders); the model and node that
// the last collision step touched are the segment tests' kSegmentHitModel
// and kSegmentHitNode.
inline constexpr uint32_t kThrownHitRecord = kUnplacedBase + 0xF3E740;  // hit record of thrown item 3, 64 bytes

// Object state word (+100) bits of the frame step.
inline constexpr uint32_t kObjectDeferred = 0x08;
inline constexpr uint32_t kObjectMayHurt = 0x20;
inline constexpr uint32_t kObjectLandingDamage = 0x100;
inline constexpr uint32_t kObjectNotDrawn = 0x800;
inline constexpr uint32_t kObjectNoLandingDamage = 0x10000;
// Set-up flag word (+12) bits.
inline constexpr uint32_t kObjectDrawnByPrePass = 0x04000000;
inline constexpr uint32_t kObjectNeverDrawn = 0x00080000;

// Release record flag word (+0) bits of the motion.
inline constexpr uint32_t kMoveFlight = 0x001;
inline constexpr uint32_t kMoveForcedBounce = 0x002;
inline constexpr uint32_t kMoveStepA = 0x004;
inline constexpr uint32_t kMoveFinish = 0x008;
inline constexpr uint32_t kMoveFreeVertical = 0x010;
inline constexpr uint32_t kMoveRise = 0x020;
inline constexpr uint32_t kMoveThrowCheck = 0x100;
inline constexpr uint32_t kMoveKeepSpin = 0x200;
inline constexpr uint32_t kMoveTrail = 0x400;
inline constexpr int32_t kMoveMaxAge = 2400;

// One call of the frame step.
struct ObjectFrame {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t thing, object, model;
  int32_t result = 0;
  bool owning = false;
  bool view_test = true;  // the drawing test's flag
};

// The behaviour of a kind with steps of its own in the frame step (doors,
// alarm cameras, automatic guns, vehicles, rotors). An empty entry does
// nothing.
struct ObjectKindSteps {
  void (*step)(ObjectFrame&) = nullptr;    // every pass
  void (*rooms)(ObjectFrame&) = nullptr;   // room hiding
  void (*parts)(ObjectFrame&) = nullptr;   // part matrices; matrix 0 is built first except for doors
  void (*owning)(ObjectFrame&) = nullptr;  // owning pass, after the landing damage
};
void SetObjectKindSteps(uint8_t kind, const ObjectKindSteps& steps);

// The motion of an object in motion (state 0x80), owning pass only; may set
// the frame's result to 5 when the object stuck to another thing.
void ObjectMotionStep(ObjectFrame& frame);

// A 32-bit random number from two draws: one bit of the first, then the
// second shifted up by one.
// (random: the signed random word's slot)
template <typename Sig>
uint32_t Random32(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Sig>& random) {
  const uint32_t a = random.Call(ctx, base) & 1u;
  const uint32_t b = random.Call(ctx, base);
  return a + 2u * b;
}

}  // namespace tb
