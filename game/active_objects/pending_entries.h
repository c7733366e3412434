#pragma once
// The pool of short-lived sprites that shots, hits and events leave at a
// point, with the words the set-up screens and the player's view read beside
// it; the routines built in pending_entries.cpp, declared beside their bodies.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

namespace tb {

inline constexpr uint32_t kSpriteWordA = 0x83063788;
inline constexpr uint32_t kSpriteWordB = 0x83063790;
inline constexpr uint32_t kSpriteRecordWord = 0x8306377C;

// The pending entries: 20 records of 44 bytes.
inline constexpr uint32_t kPendingEntries = 0x830637A0;
inline constexpr uint32_t kPendingEntrySize = 44;
inline constexpr uint32_t kPendingEntryCount = 20;
inline constexpr uint32_t kPendingColours = 0x82DEDD70;  // 4 bytes per kind

struct PendingEntry {
  be<int32_t> age;           // +0 ticks; not drawn while negative
  be<int16_t> lifetime;      // +4 ticks, 0 = free
  be<int16_t> value;         // +6 the registering caller's value (the room index)
  be<float> size;            // +8
  be<uint32_t> frames;       // +12 texture record / frame table
  be<float> position[3];     // +16
  be<float> velocity[2];     // +28 (the size factors of the quad)
  be<float> speed;           // +36 (the radius of the visibility test)
  uint8_t colour[4];         // +40
};
static_assert(sizeof(PendingEntry) == kPendingEntrySize && offsetof(PendingEntry, colour) == 40);

}  // namespace tb

// Pending entries (the timed sprites).
// (entry, point, kind, -, value, f1 speed scale).
TB_DECLARE_GUEST(InitPendingEntry, 0x8213D778)
TB_DECLARE_GUEST_SIGNED(ClearPendingEntries, 0x8213DFA0, void())  // also known as TimedSpriteTableClear
// (): one game step of ageing; the second entry runs into it.
TB_DECLARE_GUEST_SIGNED(TimedSpriteTick, 0x8213DA00, void())  // also known as AgePendingEntries
TB_DECLARE_GUEST_SIGNED(TimedSpriteTickEntry, 0x8213DFD0, void())
// (entry, pass value): one live entry as a quad facing the viewer.
TB_DECLARE_GUEST(TimedSpriteDraw, 0x8213DA58)  // also known as DrawPendingEntry

// (pass value): every entry drawn.
TB_DECLARE_GUEST_SIGNED(DrawPendingEntries, 0x8213DFD8, void(uint32_t))  // also known as ScenePassMenuOverlay

TB_DECLARE_GUEST_SIGNED(ReadWord3788, 0x8213D710, uint32_t())

// () -> the selector of the set-up entries that apply to the game being set up.
TB_DECLARE_GUEST_SIGNED(TimedSpriteWordPick, 0x8213D740, uint32_t())  // also known as GetActiveSetupValue

TB_DECLARE_GUEST_SIGNED(FrontEndScreen12Update, 0x8213D730, uint32_t())
