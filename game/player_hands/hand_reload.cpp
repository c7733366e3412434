// The reload of a hand: rounds from the current player's pool into the
// hand's magazine.
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "players/hand_items.h"
#include "players/player_record.h"
#include "player_hands/player_hands.h"
#include "player_hands/upper_calls.h"

using namespace tb;
namespace tb {
namespace {

constexpr int32_t kItemLeavesObject = 25;
constexpr int32_t kPairedItemA = 15;
constexpr int32_t kPairedItemB = 16;
constexpr int32_t kPairedItemMost = 5;

const items::ItemInfo& info_of(uint8_t* base, int32_t code) { return items::ItemProperties(base, code); }

// Wrapping sums of the signed pool words, as the console's adds.
int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

}  // namespace
}  // namespace tb

TB_GUEST_FUNCTION(HandReload) {
  const uint32_t hand = ctx.r3.u32;
  hands::HandBlock& h = HandItems(base, hand);
  const int32_t item = h.item;
  const items::ItemInfo& info = info_of(base, item);
  const int32_t old = h.rounds;
  const auto available = static_cast<int32_t>(CallGuest(ctx, base, slots::HandAvailableRounds, {hand}));
  int32_t loaded = wrap_add(old, available);
  if (info.magazine < loaded) loaded = info.magazine;
  h.rounds = loaded;
  be<int32_t>& pool = CurrentPlayerRecord(base).ammo[uint32_t(info.ammo_type.get())];
  // What went into the hand leaves the pool.
  pool = (info.flags & items::kItemHandHeldAmmo) != 0 ? 0 : wrap_add(pool, old - loaded);
  if (item == kItemLeavesObject) {
    HandsCallsUp().spawn_item_object.Call(ctx, base, hand);
  } else if (item == kPairedItemA || item == kPairedItemB) {
    // What this hand sets aside of the shared pool, which the other hand's
    // count of available rounds leaves out.
    const auto again = static_cast<int32_t>(CallGuest(ctx, base, slots::HandAvailableRounds, {hand}));
    HandItems(base, hand).set_aside = again >= kPairedItemMost ? kPairedItemMost : again;
  }
}
