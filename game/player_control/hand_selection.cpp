// Item selection for the two hands: change requests and the pad's four ways
// of choosing the next pair of items.
#include "players/item_lists.h"
#include "players/present_players.h"
#include "player_control/inventory.h"
#include "players/hand_items.h"
#include "player_control/hand_selection.h"
#include "active_objects/shot_spread.h"
#include "ai_commands/text_panel_words.h"
#include "player_control/hand_effects.h"
#include "player_control/pad_response.h"
#include "player_control/player_hud.h"
#include "player_control/player_support_calls.h"
#include "player_control/view_overlays.h"
#include "player_control/view_steps.h"
#include "players/record_accessors.h"
#include "stage_objects/player_items.h"

using namespace tb;
namespace tb {
namespace {

constexpr int32_t kLowGroupLast = 32;
constexpr int32_t kHighGroupFirst = 33;
constexpr int32_t kSwitchTicks = 13;
constexpr int32_t kSwitchTicksOnePlayer = 4;  // extra ticks when one player is present
constexpr int32_t kTagBack = -1;
constexpr int32_t kTagForward = 1;
constexpr int32_t kItemBeforeSwap = 29;
constexpr int32_t kItemSwapped = 30;

// The item a selection starts from: during a change, the pending request
// when its tag has this routine's sign (or is 0), else the held item.
int32_t base_item(const hands::HandBlock& h, bool forward) {
  if (h.state == hands::kItemAway) return h.target_item;
  if (h.state != hands::kPutAway) return h.item;
  const int32_t tag = h.request_tag;
  const bool own = forward ? tag >= 0 : tag <= 0;
  return own ? h.target_item : h.item;
}

// The two code words a search routine rewrites, on the guest stack.
class CodePair {
 public:
  CodePair(PPCContext& ctx, uint8_t* base, int32_t a, int32_t b) : frame_(ctx, 16), base_(base) {
    Store32(base, first(), uint32_t(a));
    Store32(base, second(), uint32_t(b));
  }
  uint32_t first() const { return frame_.locals(); }
  uint32_t second() const { return frame_.locals() + 4; }
  int32_t a() const { return int32_t(Load32(base_, first())); }
  int32_t b() const { return int32_t(Load32(base_, second())); }

 private:
  GuestFrame frame_;
  uint8_t* base_;
};

void request_both(PPCContext& ctx, uint8_t* base, int32_t a, int32_t b, int32_t tag) {
  slots::RequestHandItem.Call(ctx, base, 0u, static_cast<int32_t>(uint32_t(a)), static_cast<int32_t>(uint32_t(tag)));
  slots::RequestHandItem.Call(ctx, base, 1u, static_cast<int32_t>(uint32_t(b)), static_cast<int32_t>(uint32_t(tag)));
}

bool low_group(int32_t code) { return code >= 1 && code <= kLowGroupLast; }

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(RequestHandItem, uint32_t hand, int32_t item, int32_t tag) {
  if (HandSwitching(HandItems(base, hand))) {
    // Every new request during a change pushes its deadline again.
    HandItems(base, hand).wait_ticks = HandItems(base, hand).ticks;
    const bool one_player = slots::CountPlayers.Call(ctx, base) == 1;
    hands::HandBlock& h = HandItems(base, hand);
    h.wait_ticks = h.wait_ticks + kSwitchTicks + (one_player ? kSwitchTicksOnePlayer : 0);
  }
  hands::HandBlock& h = HandItems(base, hand);
  const bool switching = HandSwitching(h);
  const int32_t current = switching ? int32_t(h.target_item) : int32_t(h.item);
  if (current == item) return;
  if (!switching) h.queued_state = hands::kPutAway;
  h.target_item = item;
  h.wait_flag = 1;
  h.request_tag = tag;
}

TB_GUEST_FUNCTION(PadItemCycleA) {
  int32_t a = base_item(HandItems(base, 0), true), b = base_item(HandItems(base, 1), true);
  bool scan = true;
  if (a > kLowGroupLast || b > kLowGroupLast) {
    // Back from the high group to the items held before, when there were any.
    a = HandItems(base, 0).previous_item;
    b = HandItems(base, 1).previous_item;
    scan = a == 0 && b == 0;
  }
  if (scan) {
    CodePair codes(ctx, base, a, b);
    slots::ScanPlayerItemList.Call(ctx, base, codes.first(), codes.second(), 0u, 0u);
    a = codes.a();
    b = codes.b();
  }
  request_both(ctx, base, a, b, kTagForward);
}

TB_GUEST_FUNCTION(PadItemCycleB) {
  int32_t a = base_item(HandItems(base, 0), false), b = base_item(HandItems(base, 1), false);
  if (a > kLowGroupLast || b > kLowGroupLast) {
    a = HandItems(base, 0).previous_item;
    b = HandItems(base, 1).previous_item;
  } else {
    CodePair codes(ctx, base, a, b);
    CallGuest(ctx, base, slots::InventoryNextUsable, {codes.first(), codes.second(), 0});
    a = codes.a();
    b = codes.b();
  }
  request_both(ctx, base, a, b, kTagBack);
}

TB_GUEST_FUNCTION(PadItemCycleC) {
  int32_t a = base_item(HandItems(base, 0), true), b = base_item(HandItems(base, 1), true);
  bool scan = true;
  if (low_group(a) || low_group(b)) {
    // From the low group a first press selects item 1 alone, the next one
    // enters the high group.
    if (a != 1) {
      a = 1;
      b = 0;
      scan = false;
    } else {
      a = b = kHighGroupFirst;
    }
  }
  if (scan) {
    CodePair codes(ctx, base, a, b);
    slots::ScanPlayerItemList.Call(ctx, base, codes.first(), codes.second(), 0u, 1u);
    a = codes.a();
    b = codes.b();
  }
  request_both(ctx, base, a, b, kTagForward);
}

TB_GUEST_SIGNED_FUNCTION(PadItemCycleD) {
  int32_t a = base_item(HandItems(base, 0), true), b = base_item(HandItems(base, 1), true);
  const int32_t o0 = a, o1 = b;
  if (a > kLowGroupLast || b > kLowGroupLast) {
    a = HandItems(base, 0).previous_item;
    b = HandItems(base, 1).previous_item;
  } else if (a == kItemBeforeSwap && slots::InventoryHasItemC.Call(ctx, base, uint32_t(kItemSwapped)) != 0) {
    a = kItemSwapped;
    b = 0;
  } else {
    CodePair codes(ctx, base, a, b);
    slots::ScanPlayerItemList.Call(ctx, base, codes.first(), codes.second(), 1u, 0u);
    if (codes.a() < o0 || (codes.a() == o0 && codes.b() <= o1)) {
      // Nothing usable follows: step back to the previous usable entry.
      Store32(base, codes.first(), uint32_t(o0));
      Store32(base, codes.second(), uint32_t(o1));
      CallGuest(ctx, base, slots::InventoryNextUsable, {codes.first(), codes.second(), 1});
    }
    a = codes.a();
    b = codes.b();
  }
  request_both(ctx, base, a, b, kTagForward);
}
