#pragma once
// The profile settings a slot reads from the user's system profile, and the
// test that the profile can still be written.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kProfileSettingIds = 0x8201B010;  // eight ids in the image
inline constexpr uint32_t kProfileSettingCount = 8;
inline constexpr uint32_t kProfileResultSize = 0x83088388;
inline constexpr uint32_t kProfileWriteTestId = 0x63E83FFF;
inline constexpr uint32_t kProfileRecordSize = 40;
inline constexpr uint32_t kProfileBlockBytes = 1000;
// Slot offsets of the profile steps.
inline constexpr uint32_t kSlotProfileSize = 4;
inline constexpr uint32_t kSlotProfileCopies = 8;
inline constexpr uint32_t kSlotProfileBlock = 648;
inline constexpr uint32_t kSlotProfileCompletion = 1372;
inline constexpr uint32_t kSlotWriteTestRecord = 1400;

}  // namespace tb

// (slot) -> 1 when the read started.
TB_DECLARE_GUEST_SIGNED(StartReadProfileSettings, 0x82184AD8, uint32_t(uint32_t))
// (slot) -> -1 running, 1 values copied, 0 failed.
TB_DECLARE_GUEST_SIGNED(FinishReadProfileSettings, 0x821845B0, int32_t(uint32_t))
// (slot, index 0..7) -> the setting's value (integers and byte blocks).
TB_DECLARE_GUEST(ProfileSettingValue, 0x82183930)
// (slot) -> 1 when the write test started.
TB_DECLARE_GUEST_SIGNED(StartProfileWriteTest, 0x82184470, uint32_t(uint32_t))
// (slot) -> -1 running, 1 written, 0 failed.
TB_DECLARE_GUEST_SIGNED(PollProfileWriteTest, 0x82184538, int32_t(uint32_t))
