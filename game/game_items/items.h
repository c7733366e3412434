#pragma once
// Held items of the current player: the item table and its property records,
// the model slot of each hand, the hands' item and state words, and the
// poses and per-hand motion values of the held items.
#include "game_items/hand_block.h"
#include "game_items/hands.h"  // PlayerHandWord, HandStartAction
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"
#include "core_view/view.h"

namespace tb::items {


// --- the item table and the property records ---
inline constexpr uint32_t kItemTable = 0x82421968;
inline constexpr uint32_t kDefaultItemProperties = 0x824204D8;
inline constexpr uint32_t kItemScaleWord = 0x82420498;
// Name words handed to the model loader: item 84 has a name of its own.
inline constexpr int32_t kItemOwnCode = 1;  // stands for the player's own item
inline constexpr int32_t kItemWithOwnName = 84;
inline constexpr int32_t kItemFactorA = 17;
inline constexpr int32_t kItemFactorB = 40;

// --- poses and motion ---
inline constexpr uint32_t kImageRaiseCapShort = 0x82003694;  // items 23 and 30
inline constexpr uint32_t kImageRaiseUp = 0x820036A0;
inline constexpr uint32_t kImageCycleFall = 0x820036A4;
inline constexpr int32_t kItemShortRaiseA = 23;
inline constexpr int32_t kItemShortRaiseB = 30;
inline constexpr uint32_t kHandPathEnd = 1;  // flag bit of a path's last entry

struct ItemTableEntry {
  be<uint32_t> model;          // +0 model record
  be<uint32_t> model_file;     // +4 0: nothing to load
  be<uint32_t> uses_default;   // +8 non-zero: the default property record
  be<uint32_t> properties;     // +12 the item's own property record
  be<uint16_t> screen_text[2];  // +16 texts of the item screens
  be<float> screen_value20;    // +20 item screen statistics
  be<float> screen_value24;    // +24
  be<float> screen_value28;    // +28
  be<float> screen_value32;    // +32
  be<float> screen_value36;    // +36
  be<uint16_t> name_text;      // +40
  be<uint16_t> entry_text;     // +42 the inventory entry's text
  be<float> screen_value44;    // +44
  be<float> screen_value48;    // +48
  be<float> screen_value52;    // +52
};
static_assert(sizeof(ItemTableEntry) == 56);

struct ItemPropertyRecord {
  uint8_t unknown0[4];
  be<float> side_offset;  // +4
  uint8_t unknown8[4];
  be<float> state_float;  // +12, read by the held-item states
  uint8_t unknown16[12];
  be<int32_t> ammo_type;  // +28, 0..29; 0: no ammunition
  be<int16_t> magazine;   // +32, most rounds loaded in a hand
  int8_t scaled_byte;     // +34
  int8_t refire_delay;    // +35, negative: release the trigger between uses
  uint8_t flag_byte;           // +36
  uint8_t sound_byte;          // +37
  be<uint16_t> sound_number;   // +38
  uint8_t unknown40[4];
  be<float> property_float;    // +44
  uint8_t unknown48[4];
  be<float> hand_factor;       // +52
  uint8_t unknown56[4];
  be<float> aim_smoothing;     // +60 of the crosshair
  be<float> point_scale;       // +64 of the hand's random points
  int8_t recoil_ticks[4];      // +68
  be<float> recoil[2];         // +72
  be<float> cycle_cap;         // +80
  be<float> accumulator[5];    // +84 fire accumulator constants
  be<float> character_float;   // +104
  be<uint32_t> flags;          // +108, kItem... bits
};
static_assert(sizeof(ItemPropertyRecord) == 112);
static_assert(offsetof(ItemPropertyRecord, ammo_type) == 28 && offsetof(ItemPropertyRecord, magazine) == 32);
static_assert(offsetof(ItemPropertyRecord, point_scale) == 64 && offsetof(ItemPropertyRecord, accumulator) == 84);
static_assert(offsetof(ItemPropertyRecord, scaled_byte) == 34);
static_assert(offsetof(ItemPropertyRecord, sound_number) == 38);
static_assert(offsetof(ItemPropertyRecord, property_float) == 44);
static_assert(offsetof(ItemPropertyRecord, cycle_cap) == 80);
static_assert(offsetof(ItemPropertyRecord, flags) == 108);

using ItemInfo = ItemPropertyRecord;

// Bits of ItemInfo::flags.
inline constexpr uint32_t kItemBurst = 0x00000004;           // three-round burst
inline constexpr uint32_t kItemNoRoundsNeeded = 0x00000010;  // usable with nothing loaded
inline constexpr uint32_t kItemAlternateFire = 0x00000080;   // two hands take turns
inline constexpr uint32_t kItemCarryStyle0 = 0x00000100;     // with kItemCarryLow
inline constexpr uint32_t kItemCarryLow = 0x00000200;        // body carry style 0 or 1
inline constexpr uint32_t kItemRaiseAnimation = 0x00000800;
inline constexpr uint32_t kItemRaiseSuppressed = 0x00002000;
inline constexpr uint32_t kItemCounted = 0x00010000;         // uses counted in the statistics
inline constexpr uint32_t kItemCycled = 0x00040000;          // offered by the ammunition-tested cycling
inline constexpr uint32_t kItemNoHudGroup = 0x00080000;
inline constexpr uint32_t kItemPairable = 0x00100000;        // one code in both hands
inline constexpr uint32_t kItemHandHeldAmmo = 0x00200000;    // the hand holds the whole supply
inline constexpr uint32_t kItemAmmoAsTotal = 0x00400000;     // HUD shows one total

// The ammunition types: capacity and HUD icon of each.
inline constexpr uint32_t kAmmoTypeTable = 0x82423C88;
inline constexpr uint32_t kAmmoTypeCount = 30;
struct AmmoTypeEntry {
  be<int32_t> capacity;     // +0 most rounds the player's pool holds
  be<uint32_t> icon;        // +4 texture record, 0 = none
  be<float> icon_offset;    // +8 vertical offset of the icon
};
static_assert(sizeof(AmmoTypeEntry) == 12);
inline AmmoTypeEntry& AmmoType(uint8_t* base, int32_t type) {
  return View<AmmoTypeEntry>(base, kAmmoTypeTable + sizeof(AmmoTypeEntry) * uint32_t(type));
}

// The fields of a model record the item loader reads.
struct ItemModelRecord {
  be<uint32_t> word0;  // +0
  uint8_t unknown4[4];
  be<uint32_t> word8;  // +8
  uint8_t unknown12[28];
  be<uint32_t> files;  // +40 0: files not loaded yet
};
static_assert(offsetof(ItemModelRecord, files) == 40);

// One keyframe of a hand path (and of the pose table).
struct HandPathEntry {
  be<uint32_t> flags;
  Vec3 position;   // +4
  Vec3 angles;     // +16
  be<float> tension;   // +28 of the segment starting here
  be<float> duration;  // +32 of the segment starting here
};
static_assert(sizeof(HandPathEntry) == 36 && offsetof(HandPathEntry, angles) == 16);

// --- the player record ---
// The hands' words of the player record, as the hands name them (hand_block.h).
inline constexpr uint32_t kPlayerHandSlots = hands::kPlayerHandModelState;  // HandModelSlots
inline constexpr uint32_t kPlayerHandBlocks = hands::kHandBlocks;
using hands::kHandBlockSize;
inline constexpr uint32_t kPlayerHandFactorA = 4412;  // item 17
inline constexpr uint32_t kPlayerHandFactorB = 4416;  // item 40
using hands::kPlayerOwnItem;
inline constexpr uint32_t kPlayerHandRequests = hands::kPlayerHandRequest;  // HandModelRequests

// The model slot of each hand; model_record[] are also the first two words
// of hand 0's block.
struct HandModelSlots {
  be<int32_t> state[2];        // 0 idle, 1 ready, -1..-3 switching
  be<int32_t> loaded_item[2];  // 0: none
  be<uint32_t> slot_word[2];
  be<uint32_t> model_record[2];
};
static_assert(offsetof(HandModelSlots, model_record) == kPlayerHandBlocks - kPlayerHandSlots);
static_assert(offsetof(HandModelSlots, loaded_item) == hands::kPlayerHandLoadedItem - kPlayerHandSlots);

struct HandModelRequests {
  be<int32_t> requested_item[2];  // -1: none
  uint8_t unknown8[4];
  be<uint32_t> lock[2];  // non-zero: requests are ignored
};
static_assert(offsetof(HandModelRequests, lock) == 8400 - kPlayerHandRequests);

// A hand's block: one record, described with the hands (hand_block.h).
using hands::HandBlock;

inline uint32_t CurrentPlayer(const uint8_t* base) { return Load32(base, kCurrentPlayerWord); }

using hands::Hand;
using hands::HandBlockAddress;
inline HandModelSlots& ModelSlots(uint8_t* base, uint32_t player) {
  return View<HandModelSlots>(base, player + kPlayerHandSlots);
}
inline HandModelRequests& ModelRequests(uint8_t* base, uint32_t player) {
  return View<HandModelRequests>(base, player + kPlayerHandRequests);
}

// The pending item while a switch waits, else the current one.
using hands::LocalItem;

inline ItemTableEntry& ItemEntry(uint8_t* base, int32_t code) {
  return View<ItemTableEntry>(base, kItemTable + sizeof(ItemTableEntry) * uint32_t(code));
}
// The default record when the entry asks for it, else the entry's own.
inline uint32_t ItemInfoAddress(uint8_t* base, int32_t code) {
  const ItemTableEntry& entry = ItemEntry(base, code);
  return entry.uses_default ? kDefaultItemProperties : uint32_t(entry.properties);
}
inline const ItemPropertyRecord& ItemProperties(uint8_t* base, int32_t code) {
  return View<ItemPropertyRecord>(base, ItemInfoAddress(base, code));
}

}  // namespace tb::items

// --- hand model slots (hand 0 or 1 first) ---
// (hand) -> 1 when the slot's model is ready or the slot is empty with no
// request, else 0. Also known as HandIsReady.
TB_DECLARE_GUEST_SIGNED(HandModelReady, 0x820A09E0, uint32_t(uint32_t))  // also known as HandIsBusy
// (hand) -> the model record of the slot's loaded item.
TB_DECLARE_GUEST_SIGNED(HandModelRecord, 0x820A0A38, uint32_t(uint32_t))  // also known as PlayerWordArray2336
// (hand) -> the slot's per-stage word.
TB_DECLARE_GUEST_SIGNED(HandSlotWord, 0x820A0A50, uint32_t(uint32_t))
// (hand): idle, empty, no request, locked.
TB_DECLARE_GUEST_SIGNED(ResetHandModelSlot, 0x820A0A80, void(uint32_t))
// (hand, item): starts or redirects a switch of the slot's model.
TB_DECLARE_GUEST_SIGNED(RequestHandItemModel, 0x820A0AD8, void(uint32_t, uint32_t))  // also known as HandHoldsItem
// () -> the item code that code 1 stands for.
TB_DECLARE_GUEST_SIGNED(CurrentPlayerItemWord, 0x820A0B68, uint32_t())
// (item) -> the item's model record (0 for none), its files loaded.
TB_DECLARE_GUEST_SIGNED(LoadItemModel, 0x820A0B78, uint32_t(int32_t))
// (hand): one step of the slot's switch.
TB_DECLARE_GUEST_SIGNED(HandLoadItemModel, 0x820A0C30, void(uint32_t))

// --- hand state ---
// (hand, value): hand state 14 with the value as its argument.
TB_DECLARE_GUEST_SIGNED(HandSetState14, 0x820A0D48, void(uint32_t, uint32_t))
// (hand) -> the pending item when there is one, else the current one.
TB_DECLARE_GUEST_SIGNED(HandEffectiveItem, 0x820A0D70, uint32_t(uint32_t))
// (hand): a pending item asks for the current item's model and is dropped.
// Also known as HandClearNextItem.
TB_DECLARE_GUEST_SIGNED(CommitHandItem, 0x820A0D98, void(uint32_t))
// (hand) -> the hand's signed byte, sign-extended.
TB_DECLARE_GUEST_SIGNED(PlayerHandByte, 0x820A0DE8, int32_t(uint32_t))

// --- item properties (item code 1..83) ---
// () -> the multiplier of ItemPropertyByteScaled.
TB_DECLARE_GUEST_SIGNED(ItemScaleWord, 0x820A0790, uint32_t())
// (index) -> word of the table filled at stage set-up.
TB_DECLARE_GUEST_SIGNED(HeldItemSetupWord, 0x820A0A68, uint32_t(uint32_t))
// (hand) -> f1 = side offset of the hand's effective item, negated for hand 1.
TB_DECLARE_GUEST_SIGNED(HandSideOffset, 0x820A0E08, float(uint32_t))  // also known as CurrentItemProperty
// () -> f1 = factor of hand 0's effective item.
TB_DECLARE_GUEST_SIGNED(HandItemFactor, 0x820A0EB8, double())  // also known as CurrentItemAimProperty
// (f1 amount): multiplies / divides the player's factor of item 17 or 40,
// its zoom view field. Also known as LookScaleA / LookScaleB (the pad
// control's zoom out and in).
TB_DECLARE_GUEST_SIGNED(RaiseHandItemFactor, 0x820A0F50, void(double))
TB_DECLARE_GUEST_SIGNED(LowerHandItemFactor, 0x820A0FF8, void(double))
// (item) -> f1 = float +44 / +104 of the item's properties.
TB_DECLARE_GUEST_SIGNED(ItemPropertyFloat, 0x820A10A0, float(uint32_t))
TB_DECLARE_GUEST_SIGNED(ItemPropertyForCharacter, 0x820A10E0, float(uint32_t))
// (item) -> signed byte +34 times the item scale, wrapped to a signed byte.
TB_DECLARE_GUEST_SIGNED(ItemPropertyByteScaled, 0x820A1120, int32_t(uint32_t))
// (item) -> byte +37, u16 +38, byte +36 of the item's properties.
TB_DECLARE_GUEST_SIGNED(ItemSoundByte, 0x820A1170, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ItemSoundNumber, 0x820A11B0, uint32_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(ItemPropertyFlagByte, 0x820A11F0, uint32_t(uint32_t))
// (item, mask) -> 1 when the item's flag word has a bit of the mask.
TB_DECLARE_GUEST_SIGNED(ItemHasFlag, 0x820A1230, uint32_t(uint32_t, uint32_t))

// --- poses and motion ---
// (path, f1 time, out matrix in r5, mirror in r6) -> 1 while the path runs,
// 0 at its end.
TB_DECLARE_GUEST_SIGNED(EvaluateHandPath, 0x820A0830, uint32_t(uint32_t, float, uint32_t, uint32_t))  // also known as HeldItemOrientation
// (): a pending pose preset becomes hand 0's matrix.
TB_DECLARE_GUEST_SIGNED(ApplyHandPosePreset, 0x820A07A0, void())  // also known as HeldItemMatrix
// (hand, mode): lowers (mode 0) or raises the hand's raise value.
TB_DECLARE_GUEST_SIGNED(StepHandRaise, 0x820A1300, void(uint32_t, uint32_t))  // also known as HeldItemDrawOffsets
// (hand): moves the hand's cycle value towards its cap or back to zero.
TB_DECLARE_GUEST_SIGNED(StepHandCycle, 0x820A1418, void(uint32_t))  // also known as HeldItemDrawSetup
// (f1 angle): the bob value of both hands.
TB_DECLARE_GUEST_SIGNED(SetHandBob, 0x820A1278, void(double))  // also known as SetHandTilt

namespace tb {

inline constexpr uint32_t kWorkBufferSize = 0x8242049C;
inline constexpr uint32_t kSwingBUpgraded = 0x82423948;
inline constexpr uint32_t kHandPosePending = 0x82F1F0EC;
inline constexpr uint32_t kMatrixWordB = 0x82F1F0F0;

}  // namespace tb
