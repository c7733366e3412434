#pragma once
// The AI stage with what the commands of 0x0E..0x78 measure: the characters
// placed at positions with floor triangles, the player's body, pad tables
// and the room table; and a condition runner that tells whether a command
// jumped.
#include "ai_bench.h"
#include "players/record_accessors.h"
#include "stage_objects/setup_records.h"
#include "image_constants.h"

namespace tb::test {

class AiCommandBench : public AiBench {
 protected:
  static constexpr uint32_t kPositions = 0x32500000;  // 0x100 apart
  static constexpr uint32_t kTriangles = 0x32510000;  // 0x10 apart, room number at +3
  static constexpr uint32_t kPads = 0x32520000;
  static constexpr uint32_t kBoundPads = 0x32530000;
  static constexpr uint32_t kSetupHeader = 0x325F0000;
  // Every number below the bound pads' names a pad; 1024 bound pads.
  static constexpr uint32_t kPadCount = 10000, kBoundPadCount = 1024;
  static constexpr uint32_t kPlayerTriangle = kTriangles + 0x100;

  void SetUp() override {
    AiBench::SetUp();
    for (uint32_t i = 0; i < kSlotCount; ++i) {
      Chr(i).position = Position(i);
      WriteU8(Position(i), 3);
      WriteU32(Position(i) + 8, Slot(i));
      Place(i, 0, 0, 0, 1);
    }
    WriteU8(kBody, 3);
    PlaceBody(0, 0, 0, 1);
    body_ = &DoubleReturning(slots::GetPlayerBodyObject, kBody);
    WriteU32(kSetupSections + 24, kPads);
    WriteU32(kSetupSections + 28, kBoundPads);
    WriteU32(kSetupHeaderWord, kSetupHeader);
    WriteU32(kSetupHeader + kSetupSizesOffset + 4 * kSetupPadSection, kPadSize * kPadCount);
    WriteU32(kSetupHeader + kSetupSizesOffset + 4 * kSetupBoundPadSection, kBoundPadSize * kBoundPadCount);
    WriteF32(kConstB88, 2.0f);
    WriteF32(kConst4558, 0.5f);
    WriteF32(kFullTurnRadians, 360.0f);
    WriteF32(kAbsentDistance, 1.0e6f);
  }

  uint32_t Position(uint32_t i) const { return kPositions + 0x100 * i; }
  static uint32_t Triangle(uint8_t room) { return kTriangles + 0x10 * room; }

  // Character i at (x, y, z) standing in a room.
  void Place(uint32_t i, float x, float y, float z, uint8_t room) {
    WritePoint(Position(i) + 12, x, y, z);
    WriteU32(Position(i) + 24, Triangle(room));
    WriteU8(Triangle(room) + 3, room);
  }
  void PlaceBody(float x, float y, float z, uint8_t room) {
    WritePoint(kBody + 12, x, y, z);
    WriteU32(kBody + 24, kPlayerTriangle + room);
    WriteU8(kPlayerTriangle + room + 3, room);
  }
  // Pad n of the first table (or of the bound table from 10000) at a point in a room (0 none).
  uint32_t Pad(uint32_t n, float x, float y, float z, uint8_t room) {
    const uint32_t pad = n >= 10000 ? kBoundPads + 68 * (n - 10000) : kPads + 44 * n;
    WritePoint(pad, x, y, z);
    WriteU32(pad + 40, room != 0 ? Triangle(room) : 0);
    if (room != 0) WriteU8(Triangle(room) + 3, room);
    return pad;
  }
  void WritePoint(uint32_t at, float x, float y, float z) {
    WriteF32(at, x);
    WriteF32(at + 4, y);
    WriteF32(at + 8, z);
  }

  // Runs one command on character `owner` (or on the kind-40 object when
  // owner is -1): true when it jumped to label 9. The command after it marks
  // counter_b 1, the label 2.
  bool Jumps(uint8_t byte, std::initializer_list<AiOperand> operands, int owner = 0) {
    AiList l;
    l.Cmd(byte, operands).Cmd(0x86, {B(1)}).Yield().Label(9).Cmd(0x86, {B(2)}).Yield().End();
    if (owner < 0) {
      Write(l);
      WriteU8(kObject + kObjectKind, kAiObjectKindB);
      WriteU32(kObject + kObjectAiList, kCaseList);
      WriteU16(kObject + kObjectAiOffset, 0);
      RunObject();
      return false;
    }
    const auto i = static_cast<uint32_t>(owner);
    Chr(i).counter_b = 0;
    Steps(l, i);
    EXPECT_NE(Chr(i).counter_b, 0) << "command " << int(byte) << " did not come back to the list";
    return Chr(i).counter_b == 2;
  }
  // Runs a list of commands once on character `owner`.
  void Steps(const AiList& l, uint32_t owner = 0) {
    Write(l);
    Chr(owner).ai_list = kCaseList;
    Chr(owner).ai_offset = 0;
    Run(owner);
  }

 private:
  // One list area reused by every case; it is in no list table.
  static constexpr uint32_t kCaseList = 0x32600000;
  void Write(const AiList& l) {
    rex::FillBytes(base(), kCaseList, 0, 0x100);
    rex::WriteBytes(base(), kCaseList, l.bytes().data(), l.bytes().size());
  }

 protected:
  CallRecorder* body_ = nullptr;
};

// A double whose answer the case sets.
inline DoubleBody Answer(const uint64_t& r3) {
  return [&r3](PPCContext& c, uint8_t*) { c.r3.u64 = r3; };
}
inline DoubleBody AnswerFloat(const double& f1) {
  return [&f1](PPCContext& c, uint8_t*) { c.f1.f64 = f1; };
}

}  // namespace tb::test
