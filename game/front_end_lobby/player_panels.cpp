// The per-player panels every player drives with their own pad at once: the
// characters (screen 16), the per-player set-up value (17) and the control
// layouts (18). Each ends once every player confirmed or after 300 idle
// frames.
#include "core_heap/heap.h"
#include "front_end_lobby/setup_calls.h"
#include "players/profile_progress.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "front_end_lobby/port_hooks.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::mp;

// Text 0 is some other text of the game: without the table (a player's
// copy) a layout has no name.
uint32_t tb::mp::LayoutName(PPCContext& ctx, uint8_t* base, uint32_t layout) {
  if (UnplacedDataMissing(base, kLayoutNameTable, 32, "kLayoutNameTable",
                          "the control layouts are shown without their names"))
    return 0;
  // The mask keeps the index inside the eight 4-byte entries checked above: layout 9 would read
  // entry 1.
  return Text(ctx, base, Load16(base, kLayoutNameTable + 4 * (layout & 7)));
}

namespace {

constexpr uint32_t kLeft = 0x0202, kRight = 0x0101, kUp = 0x0808, kDown = 0x0404;
// kRowZeroOrOneMoves is kAButton, kLeft and kRight together.
constexpr uint32_t kAButton = 0x8000, kRowZeroOrOneMoves = 0x8303;
// The idle count is raised before it is compared with "greater than", so a screen ends on the
// 301st idle frame. kSettleFull is the value at which the confirm count stops.
constexpr int32_t kIdleLimit = 300, kStripUnit = 84, kSettleFull = 11;
constexpr int32_t kTopValue = 10;

// Pads are numbered by user and not by player, so every pad read in this file must go through
// this.
uint32_t pad_of(PPCContext& ctx, uint8_t* base, uint32_t player) {
  return static_cast<uint32_t>(slots::UserIndexForPlayer.Call(ctx, base, player));
}

bool pad_pressed(PPCContext& ctx, uint8_t* base, uint32_t pad, uint32_t mask) {
  return slots::PadButtonPressed.Call(ctx, base, pad, mask) != 0;
}

// -2 left, -1 and 0 the neutral band, 1 right.
int32_t stick_step(PPCContext& ctx, uint8_t* base, uint32_t pad) {
  return static_cast<int32_t>(static_cast<uint32_t>(slots::PadStickLerpX.Call(ctx, base, pad,
                                                                              static_cast<int32_t>(-2), 1)));
}

// One count serves all the players: input from any of them puts it back to 0 for everyone.
void idle_count(uint8_t* base, bool idle) {
  Store32(base, kSetupReadyFrames, idle ? Load32(base, kSetupReadyFrames) + 1 : 0);
}

// The split lines of the panels: a horizontal one, and a vertical one for
// three or four players.
void panel_lines(PPCContext& ctx, uint8_t* base, uint32_t n) {
  Bar(ctx, base, 38, 169, 388, 171, 144);
  if (n > 2) Bar(ctx, base, 212, 30, 214, 310, 128);
}

// Up to two players get full-width panels one above the other; with more, odd numbers go right and
// 2 and 3 go below, so player 2 of three is centred at 125, 240.
std::pair<int32_t, int32_t> panel_centre(uint32_t n, uint32_t i) {
  if (n <= 2) return {213, i == 0 ? 100 : 240};
  return {(i & 1) != 0 ? 300 : 125, i < 2 ? 100 : 240};
}

// A text centred on (cx, its top at cy - height / 2 + dy).
std::pair<int32_t, int32_t> centred(PPCContext& ctx, uint8_t* base, int32_t cx, int32_t cy, int32_t dy, uint32_t text,
                                    int32_t* width = nullptr) {
  const auto [h, w] = Measured(ctx, base, text);
  if (width != nullptr) *width = w;
  const int32_t x = cx - (w >> 1), y = cy - (h >> 1) + dy;
  HelpText(ctx, base, x, y, text, kOpaque);
  return {x, y};
}

// The strip scrolls toward the candidate at the layout's speed.
void scroll_strip(uint8_t* base, uint32_t i) {
  // In the character select the word kSetupPlayerStickHeld holds the strip's pixel offset, and
  // kCharacterBrowseShown the portrait it is counted from. Whoever tests it for 0 is asking
  // whether the strip is at rest.
  const int32_t index = LoadS32(base, PlayerWord(kCharacterBrowseShown, i)), offset = LoadS32(base, PlayerWord(kSetupPlayerStickHeld, i));
  const int32_t position = index * kStripUnit + offset, target = LoadS32(base, PlayerWord(kCharacterBrowse, i)) * kStripUnit;
  // A speed of 0 would leave the strip short of the candidate for good: it
  // moves a whole portrait a frame instead.
  int32_t speed = LoadS32(base, kStripScrollSpeed);
  if (speed == 0) {
    NoteUnplacedZero(kStripScrollSpeed, "kStripScrollSpeed", "the character select's strips move a portrait a frame");
    speed = kStripUnit;
  }
  if (position > target) {
    int32_t o = offset - speed, k = index;
    // Borrows a portrait when the offset goes negative: with speed 12, portrait 3 at offset 0
    // becomes portrait 2 at offset 72. The comma keeps both changes under the one condition.
    if (o < 0) o += kStripUnit, --k;
    StoreS32(base, PlayerWord(kSetupPlayerStickHeld, i), o);
    StoreS32(base, PlayerWord(kCharacterBrowseShown, i), k);
  } else if (position < target) {
    int32_t o = offset + speed, k = index;
    // Carries into the next portrait: offset 72 plus 12 is 84, stored as offset 0 of the following
    // one.
    if (o >= kStripUnit) o -= kStripUnit, ++k;
    StoreS32(base, PlayerWord(kSetupPlayerStickHeld, i), o);
    StoreS32(base, PlayerWord(kCharacterBrowseShown, i), k);
  }
}

// Gathers one frame's result over all players: idle falls if anyone gave input, choosing counts
// players who have started but not confirmed, and done those whose confirm has fully settled.
struct CharacterFrame {
  bool idle = true;
  uint32_t choosing = 0, done = 0;
};

// A player is in one of three states: confirmed, counting back down after a cancel, or choosing.
// Only the last takes a new choice, while the strip scrolls in all three.
void character_player(PPCContext& ctx, uint8_t* base, uint32_t i, CharacterFrame& f) {
  const uint32_t pad = pad_of(ctx, base, i);
  const bool active = LoadS32(base, PlayerWord(kSetupPlayerHasChosen, i)) != 0;
  const bool confirmed = LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) != 0;
  const int32_t settle = LoadS32(base, PlayerWord(kSetupPlayerConfirmFrames, i));
  // Uses the words as they were at the start of the frame, so a player who confirms now still
  // counts as choosing until the next one.
  if (active && !confirmed) ++f.choosing;
  if (confirmed) {
    // The count waits until the strip shows the chosen portrait, then climbs by one a frame from 1
    // to 11. The draw passes it on as the portrait's enlargement.
    if (settle <= 10 && LoadS32(base, PlayerWord(kCharacterBrowseShown, i)) == LoadS32(base, PlayerWord(kCharacterBrowse, i)))
      StoreS32(base, PlayerWord(kSetupPlayerConfirmFrames, i), settle + 1);
    if (pad_pressed(ctx, base, pad, kBackButton)) {
      StoreS32(base, PlayerWord(kSetupPlayerConfirmed, i), 0);
      PressSound(ctx, base);
      f.idle = false;
    }
  } else if (settle > 0) {
    // After a cancel the count runs down to 0 before input is taken again, so backing out of a
    // full 11 costs 11 frames.
    StoreS32(base, PlayerWord(kSetupPlayerConfirmFrames, i), settle - 1);
  } else {
    const int32_t c = LoadS32(base, PlayerWord(kCharacterBrowse, i));
    const int32_t last = LoadS32(base, kSelectableCharacterCount) - 1;
    // Holds back the stick, which would otherwise move the candidate every frame while pushed.
    // Button presses may move it further during a scroll.
    const bool at_rest = LoadS32(base, PlayerWord(kSetupPlayerStickHeld, i)) == 0;
    const int32_t s = stick_step(ctx, base, pad);
    // Assumed true and cleared only when nothing was pressed, so a move refused at the end of the
    // list or a refused confirm still resets the idle count.
    bool input = true;
    if (pad_pressed(ctx, base, pad, kLeft)) {
      if (c > 0) StoreS32(base, PlayerWord(kCharacterBrowse, i), c - 1);
    } else if (pad_pressed(ctx, base, pad, kRight)) {
      if (c < last) StoreS32(base, PlayerWord(kCharacterBrowse, i), c + 1);
    } else if (pad_pressed(ctx, base, pad, kSelectButtons)) {
      // Before the player's first input the taken test is not asked, in line with the test that
      // portrait is given for such a player.
      if (!active || slots::CharacterTaken.Call(ctx, base, static_cast<int32_t>(c)) == 0) {
        StoreS32(base, PlayerWord(kSetupPlayerHasChosen, i), 1);
        StoreS32(base, PlayerWord(kSetupPlayerConfirmed, i), 1);
        // Starts at 1 because the value 0 belongs to the choosing state; it rises from here once
        // the strip has arrived.
        StoreS32(base, PlayerWord(kSetupPlayerConfirmFrames, i), 1);
        StoreS32(base, PlayerWord(kPlayerAppearance, i), c);
        StoreS32(base, PlayerWord(kPlayerCharacter, i), c);
        PressSound(ctx, base);
      }
    } else if (s == 1) {
      if (at_rest && c < last) StoreS32(base, PlayerWord(kCharacterBrowse, i), c + 1);
    } else if (s == -2) {
      if (at_rest && c > 0) StoreS32(base, PlayerWord(kCharacterBrowse, i), c - 1);
    } else {
      input = false;
    }
    if (input) {
      StoreS32(base, PlayerWord(kSetupPlayerHasChosen, i), 1);
      f.idle = false;
    }
  }
  // Also runs after a confirm, which may come in mid-scroll: the strip must still reach the
  // candidate or the count above would never climb.
  scroll_strip(base, i);
  // Reads the words again, so a confirm or cancel from this same frame is taken into account.
  if (LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) != 0 && LoadS32(base, PlayerWord(kSetupPlayerConfirmFrames, i)) == kSettleFull) ++f.done;
}

struct Panel {
  int32_t top, left, width, centre;
};

// In the four-way split the panels are 175 wide: player 3 gets top 170, left 213 and centre 300.
// The wide panel's centre, 213, is likewise 38 plus half of 350.
Panel character_panel(uint32_t n, uint32_t i) {
  if (n <= 2) return {i == 0 ? 30 : 170, 38, 350, 213};
  const int32_t left = (i & 1) != 0 ? 213 : 38;
  return {i < 2 ? 30 : 170, left, 175, left + 175 / 2};
}

uint32_t character_name(PPCContext& ctx, uint8_t* base, int32_t c) {
  // There is no range check here: the caller must make sure the number is a row of the table. The
  // id is read back after the hook, which may have replaced it.
  const uint32_t offset = 12 * static_cast<uint32_t>(c);
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), Load16(base, kCharacterTable + offset));
  Store32(base, frame.locals() + 4, offset);
  CallGuest(ctx, base, slots::PortraitNameTextHook, {frame.locals(), frame.locals() + 4});
  return Text(ctx, base, Load32(base, frame.locals()) & 0xFFFF);
}

// The taken test of the strip; before the player's first input the game's
// shared zero routine, which reports nothing taken.
void portrait(PPCContext& ctx, uint8_t* base, const Panel& p, int32_t x, int32_t c, int32_t enlargement,
              bool active) {
  const uint32_t test = active ? slots::CharacterTaken.guest_address() : slots::SharedReturnZero.guest_address();
  // The strip is clipped a little inside the panel: a wide one shows x 51 to 374, a narrow left
  // one 51 to 199.
  slots::DrawCharacterPortrait.Call(ctx, base, static_cast<int32_t>(p.left + 13),
                                    static_cast<int32_t>(p.left + p.width - 14), static_cast<int32_t>(x), static_cast<int32_t>(p.top + 70), static_cast<uint32_t>(c), static_cast<int32_t>(enlargement), test);
}

}  // namespace

// All players are handled before the idle count and the end test, since both depend on what the
// whole group did this frame.
TB_GUEST_SIGNED_FUNCTION(CharacterSelectUpdate) {
  const uint32_t n = PanelPlayers(ctx, base);
  CharacterFrame f;
  for (uint32_t i = 0; i < n; ++i) character_player(ctx, base, i, f);
  screen::ModelSwitches(ctx, base, {0, 42});
  idle_count(base, f.idle);
  // The screen ends at once when everybody is done. Otherwise the idle limit applies only if
  // somebody is done and nobody is halfway: two finished players can leave two untouched panels
  // behind, but one started and unconfirmed choice holds the screen.
  if (f.done == n || (f.done >= 1 && f.choosing == 0 && LoadS32(base, kSetupReadyFrames) > kIdleLimit))
    screen::GoBack(base, 15);
}

TB_GUEST_SIGNED_FUNCTION(CharacterSelectDraw) {
  TB_CALL(DrawMenuBackdrop);
  const uint32_t n = PanelPlayers(ctx, base);
  panel_lines(ctx, base, n);
  const int32_t count = LoadS32(base, kSelectableCharacterCount);
  for (uint32_t i = 0; i < n; ++i) {
    const Panel p = character_panel(n, i);
    const bool confirmed = LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) != 0;
    const int32_t settle = LoadS32(base, PlayerWord(kSetupPlayerConfirmFrames, i));
    // The title is hidden through the count-down after a cancel too, and returns when the player
    // can choose again.
    if (!confirmed && settle == 0) {
      const uint32_t title = Text(ctx, base, 40021);
      HelpText(ctx, base, p.centre - (Measured(ctx, base, title).second >> 1), p.top + 5, title, kOpaque);
    }
    const int32_t candidate = LoadS32(base, PlayerWord(kCharacterBrowse, i));
    // Protects character_name, which indexes the table unchecked. The name follows the candidate
    // at once, ahead of the strip.
    if (candidate >= 0 && static_cast<uint32_t>(candidate) < kCharacterRows) {
      const uint32_t name = character_name(ctx, base, candidate);
      HelpText(ctx, base, p.centre - (Measured(ctx, base, name).second >> 1), p.top + 120, name, kOpaque);
    }
    const int32_t index = LoadS32(base, PlayerWord(kCharacterBrowseShown, i)), offset = LoadS32(base, PlayerWord(kSetupPlayerStickHeld, i));
    const bool active = LoadS32(base, PlayerWord(kSetupPlayerHasChosen, i)) != 0;
    portrait(ctx, base, p, p.centre - offset, index, settle, active);
    // Once the player has confirmed and the strip shows the candidate, the neighbours are left out
    // and the enlarged portrait stands alone; they stay away until the count is back at 0.
    if ((confirmed || settle > 0) && index == candidate) continue;
    for (int32_t k = -3; k <= 3; ++k)
      if (k != 0 && index + k >= 0 && index + k < count)
        portrait(ctx, base, p, p.centre - offset + kStripUnit * k, index + k, settle, true);
  }
  TB_CALL(CharSelCursorDrawHook);
}

// Each player first may cancel, then may edit, and is counted last. The confirmed word is read
// anew at every stage, so a cancel opens the value for editing in the same frame.
TB_GUEST_SIGNED_FUNCTION(FrontEndScreen17Update) {
  const uint32_t n = PanelPlayers(ctx, base);
  bool input = false;
  uint32_t confirmed = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t pad = pad_of(ctx, base, i);
    if (LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) != 0 && pad_pressed(ctx, base, pad, kBackButton)) {
      StoreS32(base, PlayerWord(kSetupPlayerConfirmed, i), 0);
      input = true;
      PressSound(ctx, base);
    }
    if (LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) == 0) {
      const int32_t s = stick_step(ctx, base, pad), v = LoadS32(base, PlayerWord(kPlayerValueRow, i));
      // One push of the stick is one step: the flag is 1 only if the stick was neutral the last
      // time this player was handled. Button presses do not need it.
      const bool released = LoadS32(base, PlayerWord(kSetupPlayerStickFree, i)) != 0;
      if (pad_pressed(ctx, base, pad, kLeft) || (s == -2 && released)) {
        input = true;
        // At either end of the range the value stays, but the press has already been counted as
        // input and keeps the screen open.
        if (v > 0) StoreS32(base, PlayerWord(kPlayerValueRow, i), v - 1);
      } else if (pad_pressed(ctx, base, pad, kRight) || (s == 1 && released)) {
        input = true;
        if (v < kTopValue) StoreS32(base, PlayerWord(kPlayerValueRow, i), v + 1);
      } else if (pad_pressed(ctx, base, pad, kSelectButtons)) {
        StoreS32(base, PlayerWord(kSetupPlayerConfirmed, i), 1);
        input = true;
        PressSound(ctx, base);
      }
      StoreS32(base, PlayerWord(kSetupPlayerStickFree, i), s == -1 || s == 0 ? 1 : 0);
    }
    if (LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) != 0) ++confirmed;
  }
  screen::ModelSwitches(ctx, base, {0, 42});
  idle_count(base, !input);
  // Unlike the character select, the idle limit needs no confirmed player here: 301 frames without
  // input end the screen, and the values stand as they are.
  if (confirmed == n || LoadS32(base, kSetupReadyFrames) > kIdleLimit) screen::GoBack(base, 15);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen17Draw) {
  TB_CALL(DrawMenuBackdrop);
  const uint32_t n = PanelPlayers(ctx, base);
  panel_lines(ctx, base, n);
  for (uint32_t i = 0; i < n; ++i) {
    const auto [cx, cy] = panel_centre(n, i);
    // The title marks a player who is still choosing; after the confirm only the value remains.
    if (LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) == 0) centred(ctx, base, cx, cy, -15, Text(ctx, base, 40022));
    const int32_t v = LoadS32(base, PlayerWord(kPlayerValueRow, i));
    // A value past the table's eleven entries shows the nearest end.
    const uint32_t entry = static_cast<uint32_t>(v < 0 ? 0 : v > kTopValue ? kTopValue : v);
    centred(ctx, base, cx, cy, 15, Text(ctx, base, Load16(base, kPlayerValueTable + 8 * entry)));
  }
}

namespace {

uint32_t layout_of(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  // Slot 0 means no slot. It reads as layout 0, and set_layout ignores it, so the callers need no
  // check of their own.
  return slot == 0 ? 0 : slots::SlotControlLayout.Call(ctx, base, slot);
}

uint32_t slot_of(PPCContext& ctx, uint8_t* base, uint32_t player) {
  return slots::PlayerSlotByPlayer.Call(ctx, base, player);
}

void set_layout(PPCContext& ctx, uint8_t* base, uint32_t slot, uint32_t layout) {
  if (slot != 0) slots::SetSlotControlLayout.Call(ctx, base, slot, static_cast<int32_t>(layout));
}

template <typename Sig>
float axis(PPCContext& ctx, uint8_t* base, const SignedGuestSlot<Sig>& slot, uint32_t pad) {
  return static_cast<float>(slot.Call(ctx, base, pad));
}

bool four_pads(PPCContext& ctx, uint8_t* base) { return slots::CountConnectedPads.Call(ctx, base) == 4; }

// Row 0's left: layouts 4 and up tie players 0 and 1 in a two-player game
// with four pads.
void layout_left(PPCContext& ctx, uint8_t* base, uint32_t i, uint32_t n) {
  // Steps the layout down by one and stops at 0, with two exceptions for the tied pair below.
  const uint32_t slot = slot_of(ctx, base, i), layout = layout_of(ctx, base, slot);
  if (layout == 0) return;
  const bool tied = n == 2 && four_pads(ctx, base);
  // Player 1 cannot step from 4 to 3 while player 0 still has a layout of 4 or more.
  if (tied && i == 1 && layout_of(ctx, base, slot_of(ctx, base, 0)) >= 4 && layout <= 4) return;
  set_layout(ctx, base, slot, layout - 1);
  // When player 0 steps from 4 to 3, a player 1 who is still at 4 or more is put back to layout 0,
  // so the pair leaves these layouts together.
  if (tied && i == 0 && layout - 1 < 4) {
    const uint32_t other = slot_of(ctx, base, 1);
    if (layout_of(ctx, base, other) >= 4) set_layout(ctx, base, other, 0);
  }
}

// Handles one unconfirmed player: up and down come first in every row, and only without them does
// the current row get the input. Any input clears the caller's idle flag.
void layout_player(PPCContext& ctx, uint8_t* base, uint32_t i, uint32_t n, bool& idle) {
  const uint32_t u = pad_of(ctx, base, i);
  const float tx = LoadF32(base, kMenuStickThresholdX), ty = LoadF32(base, kMenuStickThresholdY);
  const float x = axis(ctx, base, slots::PadAxis0, u), y = axis(ctx, base, slots::PadAxis1, u);
  const float px = axis(ctx, base, slots::PadAxis2, u), py = axis(ctx, base, slots::PadAxis3, u);
  // A push counts while x is beyond the threshold and px is not. With a threshold of 50, x 60 and
  // px 10 is a push to the right, while x 60 and px 55 is none.
  const bool left = x < -tx && px >= -tx, right = x > tx && px < tx;
  const bool down = y < -ty && py >= -ty, up = y > ty && py < ty;
  const int32_t row = LoadS32(base, PlayerWord(kControlSetupRow, i));
  if (pad_pressed(ctx, base, u, kUp) || up) {
    idle = false;
    if (row > 0) StoreS32(base, PlayerWord(kControlSetupRow, i), row - 1);
  } else if (pad_pressed(ctx, base, u, kDown) || down) {
    idle = false;
    // The rows are 0, 1 and 2, so a step down is allowed from 0 and 1. The input counts as
    // activity even at the last row.
    if (row <= 1) StoreS32(base, PlayerWord(kControlSetupRow, i), row + 1);
  } else if (row == 2) {
    // Row 2 confirms with this one button, where the other two panel screens take any of
    // kSelectButtons.
    if (pad_pressed(ctx, base, u, kAButton)) {
      StoreS32(base, PlayerWord(kSetupPlayerConfirmed, i), 1);
      PressSound(ctx, base);
      idle = false;
    }
  } else if (row == 1) {
    if (pad_pressed(ctx, base, u, kRowZeroOrOneMoves) || left || right) {
      idle = false;
      const uint32_t bit = slots::GetPlayerOptionBit3.Call(ctx, base, i);
      // The option has two states, so left, right and the button all do the same thing: flip it.
      slots::SetPlayerOptionBit3.Call(ctx, base, i, bit != 0 ? 0u : 1u);
    }
  } else if (row == 0) {
    if (pad_pressed(ctx, base, u, kLeft) || left) {
      idle = false;
      layout_left(ctx, base, i, n);
    } else if (pad_pressed(ctx, base, u, kRight) || right) {
      idle = false;
      const uint32_t slot = slot_of(ctx, base, i), layout = layout_of(ctx, base, slot);
      // Moving right stops at layout 3, so the layouts from 4 up cannot be reached from here, only
      // kept or stepped down from.
      if (layout <= 2) set_layout(ctx, base, slot, layout + 1);
    } else if (pad_pressed(ctx, base, u, kAButton)) {
      idle = false;
      const uint32_t slot = slot_of(ctx, base, i);
      // The button goes round 0 to 3 and starts over. From a higher layout it lands back in that
      // range: 5 gives 6 modulo 4, which is 2.
      set_layout(ctx, base, slot, (layout_of(ctx, base, slot) + 1) % 4);
    }
  }
  // Layouts 4 and up last only while four pads are connected.
  if (!four_pads(ctx, base))
    for (uint32_t k = 0; k < 2; ++k) {
      // Checks players 0 and 1 whichever player is being handled, so a pad pulled out is noticed
      // as long as somebody has not confirmed.
      const uint32_t slot = slot_of(ctx, base, k);
      if (layout_of(ctx, base, slot) >= 4) set_layout(ctx, base, slot, 0);
    }
  const int32_t s = stick_step(ctx, base, u);
  // The rows above work from the axes and do not read this flag; FrontEndScreen17Update uses the
  // same word.
  StoreS32(base, PlayerWord(kSetupPlayerStickFree, i), s == -1 || s == 0 ? 1 : 0);
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen18Update) {
  const uint32_t n = PanelPlayers(ctx, base);
  bool idle = true;
  uint32_t done = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) != 0 && pad_pressed(ctx, base, pad_of(ctx, base, i), kBackButton)) {
      StoreS32(base, PlayerWord(kSetupPlayerConfirmed, i), 0);
      PressSound(ctx, base);
      idle = false;
    }
    // A player who has just cancelled comes through here in the same frame. Confirmed players are
    // skipped, so their layouts and options stay put.
    if (LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) == 0) layout_player(ctx, base, i, n, idle);
    if (LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) != 0) ++done;
  }
  screen::ModelSwitches(ctx, base, {0, 42});
  idle_count(base, idle);
  // As in screen 17, the idle limit ends the screen even if nobody has confirmed.
  if (done == n || LoadS32(base, kSetupReadyFrames) > kIdleLimit) screen::GoBack(base, 15);
}

TB_GUEST_SIGNED_FUNCTION(FrontEndScreen18Draw) {
  TB_CALL(DrawMenuBackdrop);
  const uint32_t n = PanelPlayers(ctx, base);
  panel_lines(ctx, base, n);
  for (uint32_t i = 0; i < n; ++i) {
    const auto [cx, cy] = panel_centre(n, i);
    const bool done = LoadS32(base, PlayerWord(kSetupPlayerConfirmed, i)) != 0;
    const int32_t row = LoadS32(base, PlayerWord(kControlSetupRow, i));
    if (!done) centred(ctx, base, cx, cy, -15, Text(ctx, base, 40221));
    const uint32_t layout = layout_of(ctx, base, slot_of(ctx, base, i)) & 7;
    const uint32_t option = slots::GetPlayerOptionBit3.Call(ctx, base, i);
    // The order matches the values of kControlSetupRow: layout, option, confirm. The loop compares
    // its index with that row to place the bar.
    const uint32_t texts[3] = {LayoutName(ctx, base, layout),
                               Text(ctx, base, option != 0 ? 40268 : 40269), Text(ctx, base, 40294)};
    const int32_t offsets[3] = {15, 35, 55};
    for (int32_t r = 0; r < 3; ++r) {
      // The confirm line goes away once the player is done, and a layout without a name leaves its
      // line empty.
      if ((r == 2 && done) || texts[r] == 0) continue;
      const auto [h, w] = Measured(ctx, base, texts[r]);
      const int32_t x = cx - (w >> 1), y = cy - (h >> 1) + offsets[r];
      if (!done && r == row) Bar(ctx, base, x - 2, y - 1, x + w + 3, y + 14, 50);
      HelpText(ctx, base, x, y, texts[r], kOpaque);
    }
  }
}
