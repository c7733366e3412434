/*
 * Links a character, its position record and its model in guest memory, and replaces the two
 * collision calls with doubles that keep the state consistent. A test queues LineAnswer values in
 * answers_ before the call and reads the arguments from lines_ afterwards; once the queue is
 * empty, each line counts as clear. Switching collision on or off is both logged and applied to
 * the character's flags, so Collidable shows the state left at the end and collidable_log_ the
 * order of the switches.
 */
#pragma once
// A stage with one character standing on a position record, and recording
// doubles of the collision queries: each line test answers from a script and
// leaves a chosen triangle in its word.
#include <deque>
#include <string>
#include <vector>

#include "characters/character_creation.h"
#include "characters/characters.h"
#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"

namespace tb::test {

// The eight floats from sx to f4 are filled through a pointer to sx, so they must stay adjacent
// and in the order of f1 to f8.
struct LineCall {
  uint32_t word_in;
  float sx, sz, ex, ez, low, high, f3, f4;
  uint32_t mask;
};

struct LineAnswer {
  uint32_t clear;
  uint32_t end_triangle;
};

class CharacterBench : public GuestBench {
 protected:
  static constexpr uint32_t kChr = 0x30000000;
  static constexpr uint32_t kPos = 0x30001000;
  static constexpr uint32_t kModel = 0x30002000;
  static constexpr uint32_t kTriangle = 0x30003000;
  static constexpr uint32_t kPoint = 0x30004000;
  static constexpr uint32_t kDir = 0x30004010;
  static constexpr uint32_t kOut = 0x30004020;
  static constexpr uint32_t kOut2 = 0x30004030;

  void SetUp() override {
    GuestBench::SetUp();
    WriteF32(kConstB84, 1.5f);
    WriteF32(kCharNearWidthFactor, 0.5f);
    WriteF32(kCharFarWidthFactor, 2.0f);
    WriteU32(kChr + 24, kPos);
    WriteU32(kChr + 28, kModel);
    WriteF32(kChr + 36, 1.0f);   // radius
    WriteF32(kChr + 40, 4.0f);   // height reference
    WriteU8(kPos, 3);
    // The record points back to the character standing on it, the counterpart of the link at kChr
    // + 24.
    WriteU32(kPos + 8, kChr);
    SetPosition(10, 2, 20);
    WriteU32(kPos + 24, kTriangle);
    collidable_ = &Double(slots::CharacterSetCollidable, [this](PPCContext& c, uint8_t* b) {
      collidable_log_.push_back(c.r4.u32);
      const uint16_t flags = Load16(b, c.r3.u32 + 18);
      Store16(b, c.r3.u32 + 18, c.r4.u32 == 0 ? flags | kCharNotCollidable : flags & ~kCharNotCollidable);
    });
    Double(slots::CollisionLineTest, [this](PPCContext& c, uint8_t* b) {
      // The word is read before the answer overwrites it, so word_in keeps the triangle the caller
      // started from.
      LineCall call{Load32(b, c.r3.u32)};
      float* f = &call.sx;
      for (unsigned i = 0; i < 8; ++i) f[i] = static_cast<float>(c.fpr(1 + i).f64);
      call.mask = StackArgument(b, c, 10);
      lines_.push_back(call);
      // The size is taken after the push, so the first unscripted answer is kTriangle + 0x100 and
      // differs from the starting triangle.
      LineAnswer a{1, kTriangle + 0x100 * static_cast<uint32_t>(lines_.size())};
      if (!answers_.empty()) {
        a = answers_.front();
        answers_.pop_front();
      }
      Store32(b, c.r3.u32, a.end_triangle);
      c.r3.u64 = a.clear;
    });
  }

  void SetPosition(float x, float y, float z) {
    WriteF32(kPos + 12, x);
    WriteF32(kPos + 16, y);
    WriteF32(kPos + 20, z);
  }
  void WriteVec(uint32_t a, float x, float y, float z) {
    WriteF32(a, x);
    WriteF32(a + 4, y);
    WriteF32(a + 8, z);
  }
  std::vector<float> ReadVec(uint32_t a) const { return {ReadF32(a), ReadF32(a + 4), ReadF32(a + 8)}; }
  bool Collidable() const { return (ReadU16(kChr + 18) & kCharNotCollidable) == 0; }

  CallRecorder* collidable_ = nullptr;
  std::vector<uint32_t> collidable_log_;
  std::vector<LineCall> lines_;
  std::deque<LineAnswer> answers_;
};

}  // namespace tb::test
