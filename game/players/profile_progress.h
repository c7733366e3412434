#pragma once
// Each profile's progress block inside its player slot (stage times at three
// difficulties, the Q88 flag, the modifier unlock mask) and the profile slot
// routines of the menus (menu slot, control layout, apply, save), with the
// words that open the stages without times.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

// ProgressBlock fields, as offsets in the PlayerSlot.
inline constexpr uint32_t kSlotQ88Flag = 792;        // bit 0
inline constexpr uint32_t kSlotControlLayout = 796;  // bits 0..2 of the byte
inline constexpr uint32_t kSlotModifierMask = 798;   // three bytes, modifier n = bit n & 7 of +798 + n / 8
inline constexpr uint32_t kSlotStageTimes = 802;     // 60 entries of 10 bits, a big-endian bit stream
inline constexpr uint32_t kProgressStages = 20;

// The bytes of the progress block that the slot routines read one by one.
struct ProgressBytes {
  uint8_t q88_flag;        // bit 0
  uint8_t unused1[3];
  uint8_t control_layout;  // +4 bits 0..2
};
static_assert(offsetof(ProgressBytes, control_layout) == kSlotControlLayout - kSlotQ88Flag);
inline ProgressBytes& SlotProgress(uint8_t* base, uint32_t slot) { return View<ProgressBytes>(base, slot + kSlotQ88Flag); }
inline constexpr uint32_t kProgressDifficulties = 3;  // difficulty 3 keeps no times
inline constexpr uint32_t kUnlockableModifiers = 20;
inline constexpr uint32_t kAllModifiersOpen = 80;     // a modifier that opens every other one
inline constexpr uint32_t kMenuPadWord = 0x82F61070;
inline constexpr uint32_t kScoreFactorA = 0x82005FF4;
// Words that open the stages without a profile's times.
inline constexpr uint32_t kStagesOpenAtDifficulty0 = 0x830633B4;
inline constexpr uint32_t kStagesOpenAtAllDifficulties = 0x830633B8;

// The ten bits of entry i of a stage-time table that starts at `table`.
inline uint32_t ReadStageTimeEntry(const uint8_t* base, uint32_t table, uint32_t i) {
  const uint32_t p = 10 * i, k = p >> 3, s = p & 7;
  const uint32_t pair = (static_cast<uint32_t>(Load8(base, table + k)) << 8) | Load8(base, table + k + 1);
  return (pair >> (6 - s)) & 1023;
}
inline void WriteStageTimeEntry(uint8_t* base, uint32_t table, uint32_t i, uint32_t value) {
  const uint32_t p = 10 * i, k = p >> 3, s = p & 7;
  uint32_t pair = (static_cast<uint32_t>(Load8(base, table + k)) << 8) | Load8(base, table + k + 1);
  const uint32_t mask = 1023u << (6 - s);
  pair = (pair & ~mask) | ((value & 1023u) << (6 - s));
  Store8(base, table + k, static_cast<uint8_t>(pair >> 8));
  Store8(base, table + k + 1, static_cast<uint8_t>(pair));
}

}  // namespace tb

// (slot, stage, difficulty) -> the stored time 0..1023 (1023 at difficulty 3
// once Q88 mode is open).
TB_DECLARE_GUEST_SIGNED(StageRecordFor, 0x820E92C0, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(IsQ88ModeUnlocked, 0x820E9220, uint32_t(uint32_t))
// (slot, stage, difficulty, time): 0 stored as 79, 1024 and more as 1023.
TB_DECLARE_GUEST_SIGNED(StoreStageTime, 0x820E9428, void(uint32_t, uint32_t, uint32_t, int32_t))
TB_DECLARE_GUEST_SIGNED(HasStageTime, 0x820E9580, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StoreStageTimeIfBetter, 0x820E95D0, void(uint32_t, uint32_t, uint32_t, int32_t))
// (slot, stage, difficulty, time): the time there, every lower difficulty
// completed, and the profile saved.
TB_DECLARE_GUEST_SIGNED(RecordStageCompletion, 0x820E9910, void(uint32_t, uint32_t, uint32_t, uint32_t))
// () -> the word that opens every stage at difficulty 0; at every difficulty.
TB_DECLARE_GUEST_SIGNED(ReadStagesOpenAtDifficulty0, 0x82139380, uint32_t())
TB_DECLARE_GUEST_SIGNED(ReadStagesOpenAtAllDifficulties, 0x82139390, uint32_t())
// (slot, stage, difficulty) -> 0 locked, 1 open, 3 completed.
TB_DECLARE_GUEST_SIGNED(StageCompletionState, 0x820E96C8, uint32_t(uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(StageCompletionAnyPlayer, 0x820E98B8, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(FinishedStage17, 0x820E9A28, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(FinishedStage18, 0x820E9DE0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(FinishedStage19, 0x820EA048, uint32_t(uint32_t))
// () -> 1 when some user 0..3 has a slot that finished the stage. Also known
// as AnyLocalUserPassesCompletionTest (17: the menu model's cast pick), and
// AnyLocalUserProgressTestA / B (18 / 19: the presentation's special characters).
TB_DECLARE_GUEST_SIGNED(AnyUserFinishedStage17, 0x820EA1B8, uint32_t())
TB_DECLARE_GUEST_SIGNED(AnyUserFinishedStage18, 0x820EA218, uint32_t())
TB_DECLARE_GUEST_SIGNED(AnyUserFinishedStage19, 0x820EA278, uint32_t())
TB_DECLARE_GUEST_SIGNED(ProfileCompletionScore, 0x820EA300, int32_t(uint32_t))  // also known as SinglePlayerResultValue
// (slot, modifier) -> 1 when unlocked; (slot, modifier): unlocked and saved.
TB_DECLARE_GUEST_SIGNED(IsModifierAvailable, 0x820E9630, uint32_t(uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(UnlockModifier, 0x820E9990, void(uint32_t, uint32_t))

// () -> the primary profile's slot; the slot the menus work on.
TB_DECLARE_GUEST_SIGNED(ActiveProfileSlot, 0x820E9130, uint32_t())
TB_DECLARE_GUEST_SIGNED(MenuPlayerSlot, 0x820EA630, uint32_t())
// (slot) -> its control layout; (slot, layout).
TB_DECLARE_GUEST_SIGNED(SlotControlLayout, 0x820E9148, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(SetSlotControlLayout, 0x820EA2D8, void(uint32_t, int32_t))
// (player index, layout).
TB_DECLARE_GUEST_SIGNED(SetPlayerControlLayout, 0x820EB840, void(uint32_t, uint32_t))
// (slot): the primary profile's volumes and, alone, its control layout.
TB_DECLARE_GUEST_SIGNED(ApplyProfileSettings, 0x820E9158, void())
// (slot) -> 1 when a write was started; (): every changed profile saved.
TB_DECLARE_GUEST_SIGNED(StoreProfileSlot, 0x820E91A0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(SaveAllPlayerProfiles, 0x820E91A8, void())

// (): each player's option bits 4 and 6 into its statistics record, unless
// the set-up flags turn them off.
TB_DECLARE_GUEST_SIGNED(ApplyPlayerOptionsAtStageStart, 0x820EB8C0, void())

// (player index) -> the control layout chosen for that player's slot.
TB_DECLARE_GUEST_SIGNED(GetPlayerControlLayout, 0x820EB880, uint32_t(uint32_t))
