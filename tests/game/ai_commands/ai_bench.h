#pragma once
// A stage for AI list tests: a slot array with a few characters, built-in
// and stage list tables, objects of the two list-running kinds, the current
// player with a body, and the image constants the commands scale by. Lists
// are written with the assembler and entered by id.
#include <vector>

#include "ai_commands/ai_commands.h"
#include "ai_commands/run_ai_commands.h"
#include "characters/characters.h"
#include "characters/character_creation.h"
#include "players/player_record.h"
#include "support/ai_list_assembler.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "image_constants.h"

namespace tb::test {

class AiBench : public GuestBench {
 protected:
  static constexpr uint32_t kSlots = 0x32000000;
  static constexpr uint32_t kSlotCount = 4;
  static constexpr uint32_t kStageTable = 0x32010000;
  static constexpr uint32_t kListArea = 0x32100000;  // lists 0x10000 apart
  static constexpr uint32_t kObject = 0x32200000;
  static constexpr uint32_t kPlayer = 0x32300000;
  static constexpr uint32_t kBody = 0x32310000;
  static constexpr uint32_t kModel = 0x32320000;
  static constexpr uint32_t kRunnerArea = 0x32400000;

  // Runs one command on slot 0's list ahead of a counter step: true when the
  // command jumped to label 9 (counter B ends at 2) instead of going on (1).
  bool Jumps(uint8_t byte, std::initializer_list<AiOperand> operands) {
    AiList l;
    l.Cmd(byte, operands).Cmd(0x86, {B(1)}).Yield().Label(9).Cmd(0x86, {B(2)}).Yield().End();
    Give(0, l);
    Run();
    return Chr().counter_b == 2;
  }
  void RunList(const AiList& l) {
    Give(0, l);
    Run();
  }

  void SetUp() override {
    GuestBench::SetUp();
    ForgetAiBudgetReports();
    WriteU32(kChrSlotsWord, kSlots);
    WriteU32(kChrSlotCountWord, kSlotCount);
    WriteU32(kStageAiListsWord, kStageTable);
    WriteF32(kConst19B0, 0.5f);
    WriteF32(kConst4180, 0.25f);
    WriteF32(kConst4184, 2.0f);
    WriteF32(kConst4188, 0.125f);
    WriteF32(kObjectAnimSpeed, 1.5f);
    PlayerRecordBuilder(base(), kPlayer).Slot(0).Current().Body(kBody);
    Double(slots::CharacterSlotCount, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, kChrSlotCountWord); });
    for (uint32_t i = 0; i < kSlotCount; ++i) PlaceCharacter(i, static_cast<int16_t>(i + 1));
  }

  uint32_t Slot(uint32_t i) const { return kSlots + kCharacterRecordSize * i; }
  CharacterRecord& Chr(uint32_t i = 0) { return View<CharacterRecord>(base(), Slot(i)); }

  // An in-use slot with an id, standing (action 1), no list.
  void PlaceCharacter(uint32_t i, int16_t id) {
    rex::FillBytes(base(), Slot(i), 0, kCharacterRecordSize);
    CharacterRecord& c = Chr(i);
    c.id = id;
    c.model = kModel + i;
    c.action = 1;
    c.own_pad = -1;
    c.target_id = -1;
    c.noticed[0] = -1;
    c.noticed[1] = -1;
    c.return_list = 0xFFFF;
  }

  // Writes a list into the list area and enters it in its table: ids up to
  // 1024 the built-in table, others the stage table. Returns its address.
  uint32_t AddList(int32_t id, const AiList& list) {
    const uint32_t address = kListArea + 0x10000 * lists_;
    ++lists_;
    rex::WriteBytes(base(), address, list.bytes().data(), list.bytes().size());
    const uint32_t table = id <= kLastBuiltinListId ? kBuiltinAiLists : kStageTable;
    uint32_t& entries = id <= kLastBuiltinListId ? builtin_entries_ : stage_entries_;
    WriteU32(table + 8 * entries, address);
    WriteU32(table + 8 * entries + 4, static_cast<uint32_t>(id));
    ++entries;
    return address;
  }

  // Gives character i the list and runs it once.
  uint32_t Give(uint32_t i, const AiList& list, int32_t id = 2000) {
    const uint32_t address = AddList(id, list);
    Chr(i).ai_list = address;
    Chr(i).ai_offset = 0;
    return address;
  }
  CallResult Run(uint32_t i = 0) { return Call(slots::RunAiCommands, {Slot(i), kAiOwnerCharacter}); }

  // An object of kind 39 or 40 running the list.
  uint32_t GiveObject(uint8_t kind, const AiList& list, int32_t id = 3000) {
    const uint32_t address = AddList(id, list);
    WriteU8(kObject + kObjectKind, kind);
    WriteU32(kObject + kObjectAiList, address);
    WriteU16(kObject + kObjectAiOffset, 0);
    return address;
  }
  CallResult RunObject() { return Call(slots::RunAiCommands, {kObject, kAiOwnerObject}); }

  // Stage-script runners already made.
  void SetRunners(std::initializer_list<int16_t> ids) {
    uint32_t n = 0;
    for (int16_t id : ids) {
      const uint32_t r = kRunnerArea + kCharacterRecordSize * n++;
      rex::FillBytes(base(), r, 0, kCharacterRecordSize);
      View<CharacterRecord>(base(), r).id = id;
      View<CharacterRecord>(base(), r).action = kActionScriptRunner;
    }
    WriteU32(kScriptRunners, kRunnerArea);
    WriteU32(kScriptRunnerCount, n);
  }
  uint32_t Runner(uint32_t i) const { return kRunnerArea + kCharacterRecordSize * i; }

  // The body of the current player, owned by character i (or by nobody).
  void BodyOwnedBy(uint32_t owner) { WriteU32(kBody + 8, owner); }

 private:
  uint32_t lists_ = 0;
  uint32_t builtin_entries_ = 0;
  uint32_t stage_entries_ = 0;
};

}  // namespace tb::test
