#pragma once
// One update of one hand's held item, shared by the state families: the
// hand, its local item and that item's record, the gates of effects and
// shots, and the calls every family makes.
#include "game_items/items.h"  // HandModelReady
#include "players/player_record.h"  // CurrentPlayerAddress
#include "game_items/hand_block.h"
#include "player_hands/player_hands.h"
#include "tb_pch.h"
#include "game_state.h"
#include "tb_pch/guest_signature.h"

namespace tb::hands {

inline constexpr uint32_t kAmmoRefillWord = 0x82F1F0E8;

// Recoil timings of an item record, in recoil_ticks[].
inline constexpr uint32_t kRecoilKick = 0, kRecoilReturn = 1, kRecoilEarliest = 2, kRecoilShortened = 3;

inline const items::ItemInfo& InfoOf(uint8_t* base, int32_t code) { return items::ItemProperties(base, code); }
inline int32_t ItemAmmoTypeOf(uint8_t* base, int32_t code) { return InfoOf(base, code).ammo_type; }
inline uint32_t ItemFlagsOf(uint8_t* base, int32_t code) { return InfoOf(base, code).flags; }

struct HeldItemRun {
  PPCContext& ctx;
  uint8_t* base;
  uint32_t player;
  uint32_t hand;
  bool net_game = false;
  int32_t local = 0;  // the item the update works with
  int32_t ammo_type = 0;

  HeldItemRun(PPCContext& c, uint8_t* b, uint32_t h)
      : ctx(c), base(b), player(CurrentPlayerAddress(b)), hand(h) {
    TakeLocalItem();
  }

  HandBlock& block() const { return Hand(base, player, hand); }
  HandBlock& other() const { return Hand(base, player, 1 - hand); }
  uint32_t block_address() const { return HandBlockAddress(player, hand); }
  uint32_t pose_address() const { return block_address() + offsetof(HandBlock, pose); }
  int32_t PlayerWord(uint32_t offset) const { return static_cast<int32_t>(Load32(base, player + offset)); }
  void SetPlayerWord(uint32_t offset, int32_t v) const { Store32(base, player + offset, static_cast<uint32_t>(v)); }
  int32_t FrameStep() const { return static_cast<int32_t>(Load32(base, kFrameStep)); }

  void TakeLocalItem() {
    local = LocalItem(block());
    ammo_type = Info().ammo_type;
  }
  // The local item's record.
  const items::ItemInfo& Info() const { return InfoOf(base, local); }
  bool HasFlag(uint32_t mask) const { return (Info().flags & mask) != 0; }

  // A state change: the counters start again.
  void Enter(int32_t state) const {
    HandBlock& h = block();
    h.state = state;
    h.frames = 0;
    h.ticks = 0;
  }

  uint32_t Call(const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) const {
    return CallGuest(ctx, base, slot, args);
  }
  // A routine with declared registers is called through its slot's Call.
  template <typename Signature>
  uint32_t Call(const SignedGuestSlot<Signature>&, std::initializer_list<uint32_t>) const = delete;
  uint32_t Players() const;
  // Flashes, fire sounds and the click: alone, or in split games unless held off.
  bool EffectsAllowed() const;
  // Shots: not while the game word E70C or the player word +8260 holds them.
  bool ShotsAllowed() const;
  uint32_t Random() const;
  void Sound(uint32_t id, uint32_t handle_word, uint32_t line) const;
  void SoundAtPlayer(uint32_t id, uint32_t line) const;
  int32_t AvailableRounds() const { return static_cast<int32_t>(Call(slots::HandAvailableRounds, {hand})); }
  bool HandBusy() const { return slots::HandModelReady.Call(ctx, base, hand) != 0; }

  // Key-table pose at a time into the pose matrix: non-zero while the
  // table runs; the pose counts as written while it does.
  bool Play(uint32_t table, float time) const;
  bool PlayAtTicks(uint32_t table) const { return Play(table, static_cast<float>(int32_t(block().ticks))); }
};

// The state families, in the order an update runs them.
void RunShootingStates(HeldItemRun& run);
void RunChangeStates(HeldItemRun& run);
void RunStrikeStates(HeldItemRun& run);

}  // namespace tb::hands
