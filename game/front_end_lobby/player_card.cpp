// The player card (screen 37): on a card of this console's player the
// character through the portrait strip, the control layout, two option
// bits and the set-up value; another console's card only shows the player.
// The update and the draw.
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/net_walk.h"
#include "front_end_lobby/network_front.h"
#include "front_end_lobby/setup_calls.h"
#include "front_end_setup/front_end_widgets.h"
#include "players/profile_progress.h"
#include "front_end_setup/screen_controls.h"
#include "game_audio/game_audio.h"
#include "lobby_control/lobby_hooks.h"
#include "front_end_setup/screen_hooks.h"
#include "game_menus/player_table.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_replication/net_replication.h"
#include "render_draw/front_end_entries.h"
#include "render_front/render_front.h"
#include "active_objects/port_hooks.h"
#include "front_end_lobby/port_hooks.h"
#include "front_end_lobby/upper_calls.h"
#include "net_transport/net_objects.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::mp;
using namespace tb::netfront;

namespace {

// Handles one screen as a small state machine whose state is a single row word: some values name
// the row under the pointer, others a mode that holds the input until it is finished. The update
// reads the buttons once, lets the port's hook take over, then branches on that word; the draw
// reads the same word to pick the strip, the value choice or the portrait. A character is chosen
// by writing a request and waiting until the player's character word agrees with it. The strip's
// position lives in two shared words, moved by the update and read by the draw. Where the
// placement data is missing, the card's own parts are left out.
constexpr int32_t kChooseCharacter = 6, kAwaitCharacter = 7, kEditValue = 4, kRemoteRow = 8;
constexpr uint32_t kRemoteFurtherRow = 9;  // the game's; the port's hook takes it away
// Rows and modes share one word: 0, 1, 2, 3 and 5 are rows of a local card, 8 and 9 belong to a
// remote one, and 4, 6 and 7 are modes. A new value must not collide with these, because the
// update's switch and the draw both compare against them.
constexpr int32_t kCharacterRow = 5, kLayoutRow = 0, kBit3Row = 1, kBit4Row = 2, kValueRow = 3;
constexpr int32_t kStripStep = 84, kMaxCardValue = 5, kLayouts = 4;
// The last two are bits of kSetupFlagsByte, not pad buttons like the two masks before them.
constexpr uint32_t kLeft = 0x202, kRight = 0x101, kValueRowBit = 0x10, kBit4LockedBit = 0x04;
constexpr uint32_t kCountHookValue = 33;
constexpr uint32_t kCardScreen = 37, kFallbackScreen = 7;

// The order is the data's order: each name is the index of a 32-bit word at kCardLayout, so
// kPortraitY, the sixth after kLabelX, is read 24 bytes in.
enum Layout : uint32_t { kLabelX, kValueX, kStep, kFirstY, kPortraitSize, kPortraitX, kPortraitY };
int32_t layout(const uint8_t* base, Layout k) { return LoadS32(base, kCardLayout + 4 * k); }

// Read as signed, since -1 stands for no row.
int32_t row(const uint8_t* base) { return LoadS32(base, kCardRow); }
void set_row(uint8_t* base, int32_t r) { Store32(base, kCardRow, static_cast<uint32_t>(r)); }
uint32_t card(const uint8_t* base) { return Load32(base, kPlayerCardObject); }
// The number comes from the network object and can be past 3, so check it with valid() before
// using it with PlayerWord.
uint32_t card_player(PPCContext& ctx, uint8_t* base) { return slots::NetPlayerSettingGet.Call(ctx, base, card(base)); }
bool pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) { return screen::Pressed(ctx, base, mask); }
int32_t stick(PPCContext& ctx, uint8_t* base) {
  // The casts keep the low 32 bits and read them as signed, so 0xFFFFFFFE becomes -2. The callers
  // take -2 as left, 1 as right, and -1 and 0 as neutral.
  return static_cast<int32_t>(static_cast<uint32_t>(slots::PadStickLerpX.Call(ctx, base, screen::MenuPad(base),
                                                                              static_cast<int32_t>(-2), 1)));
}
// A player number from the network indexes the four per-player words only
// below 4.
bool valid(uint32_t p) { return p < kNetSetupPlayers; }

// Moves the candidate first, then the strip one step toward it, then looks at confirm and back.
// The strip's place is a whole portrait in kPlayerCardWordA plus a pixel offset in
// kPlayerCardWordB.
void choose_character(PPCContext& ctx, uint8_t* base, bool confirm, bool back) {
  int32_t c = LoadS32(base, kPlayerCardCharacter);
  const int32_t n = LoadS32(base, kSelectableCharacterCount);
  int32_t index = LoadS32(base, kPlayerCardWordA), offset = LoadS32(base, kPlayerCardWordB);
  if (pressed(ctx, base, kLeft)) {
    if (c >= 1) --c;
  } else if (pressed(ctx, base, kRight)) {
    // The upper limit is the count less one, so with 10 characters the candidate stops at 9.
    if (c < n - 1) ++c;
  } else if (offset == 0) {
    // The stick is read only while the strip rests on a whole portrait, so a held stick advances
    // one portrait per finished scroll and not one per frame. The buttons do not wait for this.
    const int32_t s = stick(ctx, base);
    if (s == -2 && c >= 1) --c;
    else if (s == 1 && c < n - 1) ++c;
  }
  Store32(base, kPlayerCardCharacter, static_cast<uint32_t>(c));
  // Both are pixels along the whole strip: index 2 with offset 21 is at 189, and candidate 3 is at
  // 252, so the strip still has 63 to go.
  const int32_t position = index * kStripStep + offset, target = c * kStripStep;
  // A speed of 0 would leave the strip short of the choice for good: it
  // moves a whole portrait a frame instead.
  int32_t speed = LoadS32(base, kCardScrollSpeed);
  if (speed == 0) {
    NoteUnplacedZero(kCardScrollSpeed, "kCardScrollSpeed", "the player card's character strip moves a portrait a frame");
    speed = kStripStep;
  }
  // Moving back borrows from the index when the offset goes negative: with speed 12, index 3 and
  // offset 0 become index 2 and offset 72. One borrow is enough for speeds up to 84, and the strip
  // stops exactly on the target when the speed divides 84.
  if (position > target) {
    offset -= speed;
    if (offset < 0) {
      offset += kStripStep;
      --index;
    }
  } else if (position < target) {
    // The carry the other way: index 2 with offset 72 and speed 12 reaches 84, which becomes index
    // 3 with offset 0.
    offset += speed;
    if (offset >= kStripStep) {
      offset -= kStripStep;
      ++index;
    }
  }
  Store32(base, kPlayerCardWordA, static_cast<uint32_t>(index));
  Store32(base, kPlayerCardWordB, static_cast<uint32_t>(offset));
  // A taken character makes the confirm do nothing: the mode stays and the player can go on
  // choosing.
  if (confirm && slots::CharacterPairTaken.Call(ctx, base, static_cast<int32_t>(c)) == 0) {
    const uint32_t p = card_player(ctx, base);
    if (valid(p)) {
      // This is only the request. kPlayerCharacter is left alone here, and await_character waits
      // for the two words to agree.
      Store32(base, PlayerWord(kRequestedCharacter, p), static_cast<uint32_t>(c));
      const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, p);
      // The slot's byte holds 255 while the request is open; await_character replaces it with the
      // character's number once it is settled.
      if (slot != 0) slots::SetPlayerSlotByte880.Call(ctx, base, slot, uint8_t{255});
    }
    set_row(base, kAwaitCharacter);
    return;
  }
  // Leaving this way drops the candidate without a request; row_action loads it afresh from the
  // player's character the next time the row is opened.
  if (back) {
    PressSound(ctx, base);
    set_row(base, -1);
  }
}

// Looks for the lowest player number that holds the character. If that is this card's player the
// choice is finished, if it is another the player chooses again, and if nobody holds it yet the
// mode stays for the next update. Confirm and back are not passed in, so they cannot end the wait.
void await_character(PPCContext& ctx, uint8_t* base) {
  const int32_t c = LoadS32(base, kPlayerCardCharacter);
  const uint32_t p = card_player(ctx, base);
  for (uint32_t i = 0; i < kNetSetupPlayers; ++i) {
    // Both words must match. The request alone would match at once, because choose_character has
    // just written it for this player.
    if (LoadS32(base, PlayerWord(kPlayerCharacter, i)) != c || LoadS32(base, PlayerWord(kRequestedCharacter, i)) != c)
      continue;
    // Ties go to the lower number: if players 1 and 3 both hold character 5 and this card is
    // player 3's, the loop meets 1 first and sends 3 back to the strip.
    if (i != p) {
      set_row(base, kChooseCharacter);
      return;
    }
    const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, p);
    if (slot != 0) slots::SetPlayerSlotByte880.Call(ctx, base, slot, static_cast<uint8_t>(c));
    PressSound(ctx, base);
    set_row(base, -1);
    return;
  }
}

// Each step is written straight to the player's word, so there is nothing to undo or commit:
// confirm and back both simply close the mode and keep the value.
void edit_value(PPCContext& ctx, uint8_t* base, bool confirm, bool back) {
  const uint32_t p = card_player(ctx, base);
  const int32_t s = stick(ctx, base);
  // Set while the stick was neutral on the previous pass, so one push of the stick is one step
  // however long it is held. Button presses ignore it.
  const bool released = Load32(base, kSetupPlayerStickFree) == 1;
  // A player number past 3 skips the value but still reaches the code below, so the mode can be
  // left.
  if (valid(p)) {
    int32_t v = LoadS32(base, PlayerWord(kPlayerSetupValue, p));
    if (pressed(ctx, base, kLeft) || (s == -2 && released)) {
      if (v > 0) --v;
    } else if (pressed(ctx, base, kRight) || (s == 1 && released)) {
      // The range here is 0 to 5, although value_text accepts values up to 10.
      if (v < kMaxCardValue) ++v;
    }
    Store32(base, PlayerWord(kPlayerSetupValue, p), static_cast<uint32_t>(v));
  }
  // Written after the test above, so the push just handled clears the flag and the next one counts
  // only after a return to neutral.
  Store32(base, kSetupPlayerStickFree, s == -1 || s == 0 ? 1 : 0);
  if (confirm || back) {
    PressSound(ctx, base);
    set_row(base, -1);
  }
}

// Without the card's layout (a player's copy) its rows, portrait and name
// would all stand at the view's corner: the screen shows none of the card.
bool card_laid_out(const uint8_t* base) {
  // The range tested runs from kCardLayout up to kCardBandOffset, so it covers every word that
  // layout() reads.
  return !UnplacedDataMissing(base, kCardLayout, kCardBandOffset - kCardLayout, "kCardLayout",
                              "the player card screen shows no card: its rows, portrait and name have no place");
}

// Gives the row under the cursor, or -1 for none. It also sets kBackHighlight when the cursor is
// in the back region; choose_row clears that word before the call and reads it afterwards.
int32_t pointer_row(PPCContext& ctx, uint8_t* base) {
  const float x = CursorX(base), y = CursorY(base);
  // Without its own corner the back region is the back prompt's, as on the
  // other screens (at 0 the whole view was the back region).
  float corner[2] = {LoadF32(base, kCardBackCorner), LoadF32(base, kCardBackCorner + 4)};
  if (UnplacedDataMissing(base, kCardBackCorner, 8, "kCardBackCorner",
                          "the player card's back region is the back prompt's"))
    corner[0] = ImageFloat(base, kPromptRegionLeft), corner[1] = ImageFloat(base, kBackRegionTop);
  if (x > corner[0] && y > corner[1]) {
    Store32(base, kBackHighlight, 1);
    return -1;
  }
  // Tested after the back region, so the player can still leave with the pointer when there is no
  // card or no layout for it.
  if (card(base) == 0 || !card_laid_out(base)) return -1;
  const float top = static_cast<float>(layout(base, kFirstY) + LoadS32(base, kCardBandOffset));
  const float step = static_cast<float>(layout(base, kStep));
  // Without its bands each row takes the pointer down to its bottom edge.
  const bool banded = !UnplacedDataMissing(base, kCardBandFactors, 12, "kCardBandFactors, kCardBandOffset",
                                           "the player card's rows take the pointer down to their bottom edges");
  // Gives the lower edge of row k. Without the bands, a top of 100 and a step of 20 put the edges
  // at 120, 140 and 160.
  auto band = [&](uint32_t k) {
    return top + step * (banded ? LoadF32(base, kCardBandFactors + 4 * k) : static_cast<float>(k + 1));
  };
  // A remote card leaves before the local rows are tested. Its first row is 8; further down the
  // value is whatever the port's hook makes of 9.
  if (slots::NetObjectIsLocal.Call(ctx, base, card(base)) == 0)
    return y <= band(0) ? kRemoteRow : static_cast<int32_t>(screen::ThroughHook(ctx, base, LobbyScreensCallsUp().player_card_state.slot(), kRemoteFurtherRow).first);
  const uint8_t flags = Load8(base, kSetupFlagsByte);
  // The value row lies above the first row and to the right of the portrait's middle. It has to be
  // tested before the bands, because the character row's test has no upper limit and would take
  // the same point.
  if ((flags & kValueRowBit) != 0 && y < static_cast<float>(layout(base, kFirstY)) &&
      x > static_cast<float>(layout(base, kPortraitX) + layout(base, kPortraitSize) / 2))
    return kValueRow;
  if (y <= band(0)) return kCharacterRow;
  if (y <= band(1)) return kLayoutRow;
  // With the fourth row locked, everything below the layout row counts as the third, so the
  // pointer cannot select the locked one.
  if (y <= band(2) || (flags & kBit4LockedBit) != 0) return kBit3Row;
  return kBit4Row;
}

// Carries out a confirm on the current row. Having no row, and the remote rows 8 and 9, fall to
// the default and do nothing.
void row_action(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = card_player(ctx, base);
  switch (row(base)) {
    case kLayoutRow: {
      const uint32_t slot = valid(p) ? slots::PlayerSlotByPlayer.Call(ctx, base, p) : 0;
      if (slot == 0) return;
      uint32_t next = slots::SlotControlLayout.Call(ctx, base, slot) + 1;
      // Layout 3 wraps to 0, and so does a stored layout of 4 or more.
      if (next >= static_cast<uint32_t>(kLayouts)) next = 0;
      slots::SetSlotControlLayout.Call(ctx, base, slot, static_cast<int32_t>(next));
      return;
    }
    case kBit3Row:
      // Flips the option: only the lowest bit of the answer is used, so 0 stores 1 and 1 stores 0.
      slots::SetPlayerOptionBit3.Call(ctx, base, p, 1 - (slots::GetPlayerOptionBit3.Call(ctx, base, p) & 1));
      return;
    case kBit4Row:
      slots::SetPlayerOptionBit4.Call(ctx, base, p, 1 - (slots::GetPlayerOptionBit4.Call(ctx, base, p) & 1));
      return;
    case kValueRow:
      set_row(base, kEditValue);
      return;
    case kCharacterRow: {
      // The number indexes the per-player words below, so a player past 3 must not get further.
      if (!valid(p)) return;
      set_row(base, kChooseCharacter);
      for (uint32_t i = 0; i < kNetSetupPlayers; ++i) Store32(base, PlayerWord(kSetupPlayerConfirmed, i), 1);
      // Has to follow the loop, which marks all four players confirmed; the result is that this
      // player alone is unconfirmed.
      Store32(base, PlayerWord(kSetupPlayerConfirmed, p), 0);
      const uint32_t c = Load32(base, PlayerWord(kPlayerCharacter, p));
      // The candidate and the strip's index both start at the player's present character, so the
      // strip does not run in from the place where it was last left.
      Store32(base, kPlayerCardCharacter, c);
      Store32(base, kPlayerCardWordA, c);
      // The hook is handed 33 and its answer becomes the count. It is worked out when the row is
      // opened and then limits both the choice and the strip's drawing.
      Store32(base, kSelectableCharacterCount, screen::ThroughHook(ctx, base, slots::FrontEndValue50Hook, kCountHookValue).first);
      return;
    }
    default:
      return;
  }
}

void choose_row(PPCContext& ctx, uint8_t* base, bool confirm, bool back) {
  // While a select button is held, the row and the back highlight keep their last values, so
  // moving the cursor during the press does not change what it acts on.
  if (!screen::Held(ctx, base, kSelectButtons)) {
    Store32(base, kBackHighlight, 0);
    // When the scan reports something the row is left as it was, and a confirm asks for this same
    // screen again, which goes with the change of card further down.
    if (slots::LobbyPlayerScan.Call(ctx, base) != 0) {
      if (confirm) {
        Store32(base, kRequestedScreen, kCardScreen);
        PressSound(ctx, base);
      }
    } else {
      set_row(base, pointer_row(ctx, base));
    }
  }
  // A confirm in the back region counts as the back button and is tested first, so it cannot also
  // open a card or act on a row.
  if (back || (confirm && Load32(base, kBackHighlight) != 0)) {
    screen::GoBack(base, kFallbackScreen);
    PressSound(ctx, base);
  } else if (confirm) {
    // A lobby player under the pointer comes before the rows: the confirm switches the card to
    // that player's object. A negative number means nobody is there.
    const int32_t hovered = LoadS32(base, kPointerLobbyPlayer);
    if (hovered >= 0) {
      Store32(base, kPlayerCardObject, slots::FindNetPlayerStateForPlayer.Call(ctx, base,
                                                                               static_cast<uint32_t>(hovered)));
      PressSound(ctx, base);
    } else {
      row_action(ctx, base);
    }
  }
  // These run whatever the input did, but only while a row is being chosen; the modes have their
  // own branches in the update and never get here.
  TB_CALL(UpdateViewLayout);
  slots::MenuStickInput.Call(ctx, base, 0u);
}

// The draw's parts. Texts are menu texts by id in the menu font.
constexpr int32_t kStripCentre = 213, kStripClipLeft = 51, kStripClipRight = 374, kStripSide = 3;
constexpr int32_t kStripTitleRise = 60, kValueTitleRise = 15, kCardValueDrop = 60, kIconGap = 10;
// kLastValueRow is a last index, so the table has eleven entries, while kLayoutNames is a count
// and its last valid index is 7.
constexpr uint32_t kCardNameUnits = 17, kLastValueRow = 10, kLayoutNames = 8;
constexpr uint32_t kIconColour = 255;
enum CardFloat : uint32_t { kCornerLow, kCornerHigh, kPortraitWidthPerHeight };
float card_float(const uint8_t* base, CardFloat k) { return LoadF32(base, kCardPortraitFloats + 4 * k); }

// The character's name through the port's substitution of two names.
uint32_t card_character_name(PPCContext& ctx, uint8_t* base, uint32_t c) {
  // Rows are 12 bytes apart. The text id and the row's offset are passed by address, so the id
  // must be read back after the call for a substituted name to show.
  const uint32_t offset = 12 * c;
  GuestFrame frame(ctx, 16);
  Store32(base, frame.locals(), Load16(base, kCharacterTable + offset));
  Store32(base, frame.locals() + 4, offset);
  CallGuest(ctx, base, slots::PortraitNameTextHook, {frame.locals(), frame.locals() + 4});
  return Text(ctx, base, Load32(base, frame.locals()) & 0xFFFF);
}

// A row of the character table, or none for a value past it.
bool character_row(int32_t c) { return c >= 0 && static_cast<uint32_t>(c) < kCharacterRows; }

// The text of set-up value v; a value past the table names none.
uint32_t value_text(PPCContext& ctx, uint8_t* base, int32_t v) {
  // The value may come from another machine, so it is bounded before it indexes the 8-byte
  // entries. Callers take 0 as no text and draw nothing.
  if (v < 0 || static_cast<uint32_t>(v) > kLastValueRow) return 0;
  return Text(ctx, base, Load16(base, kPlayerValueTable + 8 * static_cast<uint32_t>(v)));
}

// Centres the text on x 213, so a width of 100 starts at 163. by_height tells whether y_middle is
// the text's middle or simply its top.
void card_centred(PPCContext& ctx, uint8_t* base, uint32_t text, int32_t y_middle, bool by_height) {
  const auto [h, w] = Measured(ctx, base, text);
  HelpText(ctx, base, kStripCentre - w / 2, by_height ? y_middle - h / 2 : y_middle, text, kOpaque);
}

void draw_strip(PPCContext& ctx, uint8_t* base) {
  const int32_t y = layout(base, kPortraitY);
  card_centred(ctx, base, Text(ctx, base, 40021), y - kStripTitleRise, false);
  const int32_t index = LoadS32(base, kPlayerCardWordA), offset = LoadS32(base, kPlayerCardWordB);
  const int32_t count = LoadS32(base, kSelectableCharacterCount);
  // The portrait drawing gets the same taken test that choose_character applies to a confirm, so
  // what is shown as taken and what is refused agree.
  const uint32_t taken = slots::CharacterPairTaken.guest_address();
  for (int32_t k = -kStripSide; k <= kStripSide; ++k) {
    const int32_t c = index + k;
    // Neighbours outside the list are skipped, so at index 0 nothing is drawn to the left. The
    // middle portrait is drawn without this check.
    if (k != 0 && (c < 0 || c >= count)) continue;
    // The offset shifts the whole strip left: at index 2 with offset 21, portrait 2 stands at 192
    // and portrait 3 at 276. When the carry makes 3 the index, it is the one at 213.
    slots::DrawCharacterPortrait.Call(ctx, base, static_cast<int32_t>(kStripClipLeft),
                                      static_cast<int32_t>(kStripClipRight), static_cast<int32_t>(kStripCentre + kStripStep * k - offset), static_cast<int32_t>(y), static_cast<uint32_t>(c), 0, taken);
  }
}

void draw_value_choice(PPCContext& ctx, uint8_t* base, uint32_t p) {
  const int32_t y = layout(base, kPortraitY);
  card_centred(ctx, base, Text(ctx, base, 40022), y - kValueTitleRise, true);
  const uint32_t value = value_text(ctx, base, LoadS32(base, PlayerWord(kPlayerSetupValue, p)));
  if (value != 0) card_centred(ctx, base, value, y + kValueTitleRise, true);
}

void draw_head(PPCContext& ctx, uint8_t* base, uint32_t p) {
  const int32_t chosen = LoadS32(base, PlayerWord(kPlayerCharacter, p));
  // A negative character means none is chosen yet, and the player's number stands in for it.
  // draw_local_rows does the same, so portrait and name match.
  const int32_t c = chosen < 0 ? static_cast<int32_t>(p) : chosen;
  // Without its texture corners and shape the portrait has no width.
  const bool shaped = !UnplacedDataMissing(base, kCardPortraitFloats, 12, "kCardPortraitFloats",
                                           "the player card shows no portrait");
  if (character_row(c) && shaped) {
    GuestFrame frame(ctx, 16);
    // The hook receives the table's address in a local word and may replace it, so the table is
    // read back from there and not taken from the constant.
    Store32(base, frame.locals(), kPortraitTable);
    CallGuest(ctx, base, slots::PortraitTableHook, {frame.locals()});
    const uint32_t table = Load32(base, frame.locals());
    // The picture is not numbered by character: the character's row holds an index into 16-byte
    // texture entries.
    const uint32_t entry = View<CharacterRow>(base, kCharacterTable + 12 * static_cast<uint32_t>(c)).byte3;
    const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, table + 16 * entry);
    const float size = static_cast<float>(layout(base, kPortraitSize));
    const float k0 = card_float(base, kCornerLow), k1 = card_float(base, kCornerHigh);
    // Position, width, height, then the texture corners. The height is the layout's size and the
    // width follows from it: 64 at a ratio of 0.75 gives 48.
    const float quad[8] = {static_cast<float>(layout(base, kPortraitX)), static_cast<float>(layout(base, kPortraitY)),
                           size * card_float(base, kPortraitWidthPerHeight), size, k0, k0, k1, k1};
    slots::DrawIconQuad.Call(ctx, base, texture, quad[0], quad[1], quad[2], quad[3], quad[4], quad[5], quad[6],
                             quad[7], 0u, 0u, 1u, 2u, 0u);
  }
  // The name is a peer's: bounded, without control characters, drawn with
  // the font's inline tags off; the port's hook may show the typed name.
  const int32_t x = LoadS32(base, kCardNameX), y = LoadS32(base, kCardNameY);
  // Room for 17 two-byte units and a two-byte terminator, 36 bytes in all.
  GuestFrame frame(ctx, 2 * kCardNameUnits + 2);
  const uint32_t name = frame.locals();
  PeerNameToText(base, name, kCardNameUnits, card(base) + kNetPlayerName, kCardNameUnits);
  CallGuest(ctx, base, slots::PlayerCardNameDrawHook, {name});
  {
    // The inner block ends this setting right after the name, so the value text below is drawn in
    // the ordinary way.
    PlainMenuText plain(base);
    HelpText(ctx, base, x, y, name, kOpaque);
  }
  if ((Load8(base, kSetupFlagsByte) & kValueRowBit) == 0) return;
  const uint32_t value = value_text(ctx, base, LoadS32(base, PlayerWord(kPlayerSetupValue, p)));
  if (value == 0) return;
  const int32_t vy = y + kCardValueDrop;
  // The bar goes down before the text, which would otherwise be covered.
  if (row(base) == kValueRow) {
    const auto [h, w] = Measured(ctx, base, value);
    Bar(ctx, base, x - 2, vy - 1, x + w + 3, vy + h + 1, kBarColour);
  }
  HelpText(ctx, base, x, vy, value, kOpaque);
}

// One line of the rows: the selection bar on the row being chosen, the
// label, then the value when there is one.
void row_line(PPCContext& ctx, uint8_t* base, int32_t line_row, int32_t y, uint32_t label, uint32_t value,
              uint32_t colour) {
  const int32_t x = layout(base, kLabelX);
  ListRow(ctx, base, x, y, label, colour, row(base) == line_row);
  if (value != 0) HelpText(ctx, base, layout(base, kValueX), y, value, colour);
}

// The four rows stand one step apart in the order character, layout, bit 3, bit 4. pointer_row
// tests its bands in the same order, so a change here needs the same change there.
void draw_local_rows(PPCContext& ctx, uint8_t* base, uint32_t p) {
  const int32_t y = layout(base, kFirstY), step = layout(base, kStep);
  // While the strip is open the name follows the candidate; during the wait it is again the
  // player's settled character.
  const int32_t shown = row(base) == kChooseCharacter ? LoadS32(base, kPlayerCardCharacter)
                                                      : LoadS32(base, PlayerWord(kPlayerCharacter, p));
  const int32_t c = shown < 0 && row(base) != kChooseCharacter ? static_cast<int32_t>(p) : shown;
  row_line(ctx, base, kCharacterRow, y, Text(ctx, base, 40266),
           character_row(c) ? card_character_name(ctx, base, static_cast<uint32_t>(c)) : 0, kOpaque);
  const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, p);
  uint32_t scheme = slot != 0 ? slots::SlotControlLayout.Call(ctx, base, slot) : 0;
  if (scheme >= kLayoutNames) scheme = 0;  // a stored layout past the names shows the first
  row_line(ctx, base, kLayoutRow, y + step, Text(ctx, base, 40296), LayoutName(ctx, base, scheme), kOpaque);
  const bool bit3 = (slots::GetPlayerOptionBit3.Call(ctx, base, p) & 1) != 0;
  row_line(ctx, base, kBit3Row, y + 2 * step, Text(ctx, base, 40267), Text(ctx, base, bit3 ? 40268 : 40269), kOpaque);
  const bool locked = (Load8(base, kSetupFlagsByte) & kBit4LockedBit) != 0;
  // A locked row shows the text for a clear bit whatever is stored; the stored bit itself is not
  // touched.
  const bool bit4 = !locked && (slots::GetPlayerOptionBit4.Call(ctx, base, p) & 1) != 0;
  row_line(ctx, base, kBit4Row, y + 3 * step, Text(ctx, base, 40274), Text(ctx, base, bit4 ? 40051 : 40052),
           locked ? kDimmed : kOpaque);
}

void draw_remote_row(PPCContext& ctx, uint8_t* base) {
  const int32_t x = layout(base, kLabelX), y = layout(base, kFirstY);
  const uint32_t label = Text(ctx, base, 40271);
  ListRow(ctx, base, x, y, label, kOpaque, row(base) == kRemoteRow);
  // The icon needs this machine's own player object and an answer about the card's peer; if either
  // is missing, the label stands alone.
  const uint32_t own = slots::NetPlayerQueryForMenu.Call(ctx, base, static_cast<int32_t>(screen::MenuPad(base)));
  if (own == 0 || slots::PeerInfoForCard.Call(ctx, base, own, card(base)) == 0) return;
  // Entry 0 is another picture of the front end's.
  if (Load32(base, kCardPeerIconEntry) == 0) {
    NoteUnplacedZero(kCardPeerIconEntry, "kCardPeerIconEntry", "the player card draws no peer icon");
    return;
  }
  const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base,
                                                              kFrontEndTextureTable + 16 * Load32(base, kCardPeerIconEntry));
  // The label's width differs by language, so the icon is placed 10 past its measured end.
  const float left = static_cast<float>(x + Measured(ctx, base, label).second + kIconGap);
  const float top = static_cast<float>(y), side = LoadF32(base, kCardPeerIconSize);
  const float zero = ImageFloat(base, kConstA80), one = ImageFloat(base, kConstAD8);
  slots::DrawDebugTexturedQuad.Call(ctx, base, texture, kIconColour, 0u, 0u, 1u, 2u, 0u, 0u, 1u, 2u, left, top,
                                    left + side, top + side, zero, zero, one, one);
}

}  // namespace

// The buttons are read before anything else runs, and the model switches and match sync happen in
// every mode, including the wait for a character.
TB_GUEST_SIGNED_FUNCTION(PlayerCardUpdate) {
  const bool confirm = pressed(ctx, base, kSelectButtons), back = pressed(ctx, base, kBackButton);
  screen::ModelSwitches(ctx, base, {0, 1, 2});
  if (NetworkPlay(ctx, base)) TB_CALL(SyncMatchSetup);
  // The hook answers in the low byte; anything but 0 there means this frame's input has been dealt
  // with and the row word is left alone.
  if ((CallGuest(ctx, base, slots::tb_card_update, {}) & 0xFF) != 0) return;
  switch (row(base)) {
    case kChooseCharacter:
      choose_character(ctx, base, confirm, back);
      break;
    case kAwaitCharacter:
      await_character(ctx, base);
      break;
    case kEditValue:
      edit_value(ctx, base, confirm, back);
      break;
    default:
      choose_row(ctx, base, confirm, back);
      break;
  }
}

// The game's step at the place of the port's empty draw hook is left out.
TB_GUEST_SIGNED_FUNCTION(PlayerCardDraw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPlayerCard);
  // A card whose player number is past the four players shows only the
  // common parts, as no card does.
  const uint32_t p = card(base) != 0 ? card_player(ctx, base) : kNetSetupPlayers;
  if (valid(p) && card_laid_out(base)) {
    const int32_t mode = row(base);
    // The wait keeps showing the strip, but only choose_character scrolls it, so it stands still
    // until the answer comes.
    if (mode == kChooseCharacter || mode == kAwaitCharacter) draw_strip(ctx, base);
    else if (mode == kEditValue) draw_value_choice(ctx, base, p);
    else draw_head(ctx, base, p);
    if (slots::NetObjectIsLocal.Call(ctx, base, card(base)) != 0) draw_local_rows(ctx, base, p);
    else draw_remote_row(ctx, base);
  }
  TB_CALL(DrawPromptThird);
  // The cursor is hidden in the two modes steered by left and right, and is shown again during the
  // wait.
  if (row(base) != kChooseCharacter && row(base) != kEditValue) TB_CALL(DrawMenuCursor);
}
