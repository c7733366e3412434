// The network lobby (screen 31): the host's start through the port's
// countdown, the guests' ready toggle, the player cards, the split picker,
// and the red status line over the set-up summary.
#include <optional>

#include "core_random/core_random.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/net_walk.h"
#include "front_end_lobby/network_front.h"
#include "net_transport/system_link.h"
#include "front_end_lobby/setup_calls.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/screen_controls.h"
#include "lobby_control/lobby_hooks.h"
#include "players/present_players.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_records/peer_table.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_state.h"
#include "render_text/text_chain.h"
#include "game_menus/player_table.h"
#include "net_session/join_messages.h"
#include "net_session/leaving.h"
#include "rex/logging.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::mp;
using namespace tb::netfront;

namespace {

constexpr uint32_t kCardScreen = 37, kOptionsScreen = 43, kSetupScreen = 29, kMenuScreen = 27;
constexpr uint32_t kLayoutFollowsBit = 14, kSplitBitA = 15, kSplitBitB = 16;
constexpr uint32_t kViewsOfItem[4] = {4, 2, 2, 1};
constexpr uint32_t kNameUnits = 17, kStatusUnits = 100;
constexpr int32_t kStatusCentreY = 96;
constexpr uint32_t kStatusColour = 0xC83232FF;

// The first draw gives the low bit, the second the rest: draws of 7 and 10 give 2 * 10 + 1 = 21.
// Callers bring the result into range with a remainder.
uint32_t random_pair(PPCContext& ctx, uint8_t* base) {
  const uint32_t first = slots::RandomInt.Call(ctx, base) & 1;
  const uint32_t second = slots::RandomInt.Call(ctx, base);
  return 2 * second + first;
}
// Gives an index from 2 to 15; a pair of 21 becomes 21 % 14 + 2 = 9. Index 0 never comes out, so
// host_input, which draws when it finds 0, does not draw again after this.
void random_entry(PPCContext& ctx, uint8_t* base) {
  slots::SetModeIndex.Call(ctx, base, random_pair(ctx, base) % 14 + 2);
}

bool pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) { return screen::Pressed(ctx, base, mask); }
bool enough_players(PPCContext& ctx, uint8_t* base) {
  return slots::EnoughPlayersForGameType.Call(ctx, base) == 1;
}
// Without its second START region (a player's copy) the lobby has the
// first alone, and the region's x word, also the split-screen picker's top,
// gives way to the top of the picker's highlight box.
bool second_start_missing(const uint8_t* base) {
  return UnplacedDataMissing(base, kLobbyStartX2, 8, "kLobbyStartX2, kLobbyStartY2",
                             "the lobby has one START region, and its split-screen picker takes the pointer from "
                             "the picker's highlight box");
}
bool in_start_region(const uint8_t* base) {
  const float x = CursorX(base), y = CursorY(base);
  return (x > ImageFloat(base, kPromptRegionLeft) && y <= StartPromptBottom(base)) ||
         (!second_start_missing(base) && x > LoadF32(base, kLobbyStartX2) && y < LoadF32(base, kLobbyStartY2));
}
// The picker row stands at the status's x: its icons a step apart, each
// item's share of the pointer starting halfway between two icons.
float picker_top(const uint8_t* base) {
  return second_start_missing(base) ? ImageFloat(base, kViewBoxTop) : LoadF32(base, kLobbyStartX2);
}
// The left bound of the item with this place among the shown ones. Without the placed data, a
// status x of 100, a step of 40 and icons 30 wide give a first bound of 95 and the next at 135,
// halfway across the gap from 130 to 140.
float picker_bound(const uint8_t* base, uint32_t ordinal) {
  float step = LoadF32(base, kLobbyPickerStep), first = LoadF32(base, kLobbyPickerFirst);
  if (UnplacedDataMissing(base, kLobbyPickerFirst, 8, "kLobbyPickerFirst, kLobbyPickerStep",
                          "the lobby's split-screen choices part halfway between their icons")) {
    step = ImageFloat(base, kViewIconStep);
    first = LoadF32(base, kLobbyStatusX) - (step - ImageFloat(base, kViewIconWidth)) / 2;
  }
  return first + static_cast<float>(ordinal) * step;
}
bool in_back_region(const uint8_t* base) {
  return CursorX(base) > ImageFloat(base, kPromptRegionLeft) && CursorY(base) > ImageFloat(base, kBackRegionTop);
}
void open_card(PPCContext& ctx, uint8_t* base) {
  if (pressed(ctx, base, kSelectButtons) && LoadS32(base, kPointerLobbyPlayer) >= 0) {
    Store32(base, kRequestedScreen, kCardScreen);
    PressSound(ctx, base);
  }
}

// Marks the START prompt as pointed at before any test, so that needs no press; the request goes
// out only once the press, the player count and the entry delay all agree.
void start_path(PPCContext& ctx, uint8_t* base, uint32_t mask) {
  Store32(base, kPointerOnPrompt1, 1);
  const uint32_t n = EachNetPlayer(ctx, base, kWalkLimit, [](uint32_t, uint32_t) {});
  if (!pressed(ctx, base, mask) || !enough_players(ctx, base) ||
      slots::LobbyEntryDelayPassed.Call(ctx, base) != 1)
    return;
  // The count only comes down here: a match set for 8 with 5 present becomes 5, while one set for
  // 4 stays at 4.
  if (LoadS32(base, fe::kMatchPlayerCount) > static_cast<int32_t>(n)) Store32(base, fe::kMatchPlayerCount, n);
  TB_CALL(tb_lobby_start_request);
}

// The targets are tried in a fixed order, hook, cards, START, back, and one that takes the frame
// returns, so a press acts on a single target.
void host_input(PPCContext& ctx, uint8_t* base) {
  if ((Load8(base, kSetupFlagsByte) & kRandomEntryBit) != 0 && static_cast<uint32_t>(slots::GetModeIndex.Call(ctx,
                                                                                                              base)) == 0)
    random_entry(ctx, base);
  // The hook may claim the start outright, and it also returns the button mask that START listens
  // to from here on.
  const auto [mask, took] = screen::ThroughHook(ctx, base, slots::tb_lobby_host_start, kSelectButtons);
  if ((took & 0xFF) != 0) {
    start_path(ctx, base, mask);
    return;
  }
  // A pointer on a card ends the handling with or without a press, so the back button is not
  // looked at there.
  if (slots::LobbyPlayerScan.Call(ctx, base) != 0) {
    open_card(ctx, base);
    return;
  }
  if (in_start_region(base)) {
    start_path(ctx, base, mask);
    return;
  }
  bool back;
  if (in_back_region(base)) {
    Store32(base, kBackHighlight, 1);
    back = pressed(ctx, base, kSelectButtons);
  } else {
    back = pressed(ctx, base, kBackButton);
  }
  if (!back) return;
  Store32(base, kBackSteps, 1);
  Store32(base, kBackFallbackScreen, kSetupScreen);
  Store32(base, kBackTarget, kSetupScreen);
}

void guest_input(PPCContext& ctx, uint8_t* base) {
  if ((CallGuest(ctx, base, slots::ReadyButtonHook, {}) & 0xFF) != 0) return;
  const bool on_cards = slots::LobbyPlayerScan.Call(ctx, base) != 0;
  if (on_cards) open_card(ctx, base);
  if (!on_cards && in_back_region(base)) Store32(base, kBackHighlight, 1);
  // Unlike on the host's side, the back button counts here wherever the pointer is, cards
  // included.
  if ((Load32(base, kBackHighlight) != 0 && pressed(ctx, base, kSelectButtons)) || pressed(ctx, base, kBackButton)) {
    TB_CALL(LobbyMessageSend);
    Store32(base, kBackSteps, 2);
    Store32(base, kBackFallbackScreen, kMenuScreen);
  }
}

// The session ended under the lobby (its host lost, the link down, this
// console dismissed): back to the multiplayer menu, where a match whose
// session ends returns, the screens above it in the history left; without
// it in the history the guest's own way back. Nothing is sent: no session
// is left to hear it.
void session_ended(PPCContext& ctx, uint8_t* base) {
  const int32_t depth = static_cast<int32_t>(slots::ScreenHistoryDepth.Call(ctx, base));
  uint32_t steps = 2;
  // Searches downwards from the entry below the current one, so the nearest menu wins. With a
  // history of 27, 29, 31 the depth is 3 and the menu is at index 0, which gives 3 - 1 - 0 = 2
  // steps.
  for (int32_t i = depth - 2; i >= 0; --i)
    if (Load32(base, kScreenHistory + 4 * static_cast<uint32_t>(i)) == kMenuScreen) {
      steps = static_cast<uint32_t>(depth - 1 - i);
      break;
    }
  Store32(base, kBackSteps, steps);
  Store32(base, kBackFallbackScreen, kMenuScreen);
  rex::GetLogger("net")->info("TBLINK the lobby's session ended: back to the multiplayer menu");
}

// Needs the highlight words of the same frame, so LobbyUpdate calls it after the input handlers.
// It stores which layouts are offered for LobbyDraw and turns a press on one into the primary
// player's option bits.
void split_picker(PPCContext& ctx, uint8_t* base) {
  const uint32_t a = slots::NetFlagGet.Call(ctx, base) & 0xFF;
  const uint32_t b = slots::NetPlayersCountGet.Call(ctx, base) & 0xFF;
  // With b at 2 and a at 1, items 1, 2 and 3 are offered; with both at 1 only item 3 is, and a
  // single item leaves nothing to pick.
  const bool shown[4] = {b >= 3, b == 2, b == 2, a == 1};
  uint32_t offered = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    Store8(base, kViewLayoutAvailable + i, shown[i] ? 1 : 0);
    offered += shown[i] ? 1 : 0;
  }
  TB_CALL(UpdateViewLayout);
  Store32(base, kViewLayoutHighlight, static_cast<uint32_t>(-1));
  if (Load32(base, kBackHighlight) != 0 || Load32(base, kPointerOnPrompt1) != 0 ||
      LoadS32(base, kPointerLobbyPlayer) != -1)
    return;
  if (offered > 1 && CursorY(base) > picker_top(base)) {
    int32_t item = -1;
    uint32_t ordinal = 0;
    for (uint32_t k = 0; k < 4; ++k) {
      if (!shown[k]) continue;
      // The bounds rise with the ordinal, so the last one passed wins, and the first shown item
      // takes everything to its left. With items 1 to 3 shown and bounds at 135 and 175 for the
      // later two, an x of 150 picks item 2.
      if (item < 0 || CursorX(base) > picker_bound(base, ordinal))
        item = static_cast<int32_t>(k);
      ++ordinal;
    }
    Store32(base, kViewLayoutHighlight, static_cast<uint32_t>(item));
    if (!pressed(ctx, base, kSelectButtons)) return;
    const uint32_t slot = slots::PrimaryPlayerSlot.Call(ctx, base);
    // The bit tells whether the chosen layout's view count equals a: with a at 1 and b at 2, item
    // 3 sets it and items 1 and 2 clear it. When a equals b the bit is left as it is.
    if (a != b) slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(kLayoutFollowsBit),
                                               a == kViewsOfItem[item] ? 1u : 0u);
    // Items 1 and 2 both show two views and differ only in which split bit is set. The other bit
    // is cleared first, so the two are not set together on the way.
    if (item == 1) {
      slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(kSplitBitA), static_cast<uint32_t>(0));
      slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(kSplitBitB), static_cast<uint32_t>(1));
    } else if (item == 2) {
      slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(kSplitBitB), static_cast<uint32_t>(0));
      slots::SetPlayerOptionBit.Call(ctx, base, slot, static_cast<int32_t>(kSplitBitA), static_cast<uint32_t>(1));
    }
    return;
  }
  // Reached when no picker item is under the pointer; the options open only with at least two
  // modifiers chosen.
  if (slots::CountSelectedModifierFlags.Call(ctx, base) >= 2 && pressed(ctx, base, kSelectButtons)) {
    Store32(base, kRequestedScreen, kOptionsScreen);
    PressSound(ctx, base);
  }
}

// The guest's status: too few players, no host yet, or the host's name in
// text 40305. The name is a peer's: bounded, without control characters,
// and drawn with the font's inline tags off.
uint32_t guest_status(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t out) {
  // An unknown game type has a minimum of 0, so it does not hold the status at too few players.
  const int32_t t = LoadS32(base, kGameTypeIndex);
  const int32_t minimum = t >= 0 && t < kGameTypes ? GameType(base, t).minimum : 0;
  if (static_cast<int32_t>(slots::LobbyPlayerQuery.Call(ctx, base)) < minimum) return Text(ctx, base, 40255);
  const uint32_t manager = slots::LobbyManagerGet.Call(ctx, base);
  const uint32_t host = manager != 0 ? Load32(base, manager + kLobbyHostObject) : 0;
  if (host == 0) return Text(ctx, base, 40257);
  PeerNameToText(base, name, kNameUnits, host + kNetPlayerName, kNameUnits);
  CallGuest(ctx, base, slots::FormatText, {out, kStatusUnits, Text(ctx, base, 40305), name});
  // LobbyDraw compares the status with this address to tell that the line holds a peer's text.
  return out;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(LobbyEnter) {
  Store8(base, fe::kNetNoticePending, 0);
  Store32(base, kLobbyEnterTime, slots::NetTimeCachedGet.Call(ctx, base));
  Store8(base, kSessionJoinedFlag, 0);
  if ((Load8(base, kSetupFlagsByte) & kRandomStageBit) != 0)
    Store32(base, fe::kMultiplayerStage, random_pair(ctx, base) % 14 + 1);
  const int32_t row = LoadS32(base, fe::kMultiplayerStage);
  // A row outside the choice table stores stage number -1 instead of reading past the table.
  Store32(base, kStartStageNumber,
          static_cast<uint32_t>(row >= 0 && row <= kLastStageRow ? StageChoiceRow(base, row).stage.get() : -1));
  if ((Load8(base, kSetupFlagsByte) & kRandomEntryBit) != 0) random_entry(ctx, base);
  TB_CALL(UpdateViewLayout);
  Store32(base, kViewLayoutHighlight, static_cast<uint32_t>(-1));
}

TB_GUEST_SIGNED_FUNCTION(LobbyUpdate) {
  slots::MenuStickInput.Call(ctx, base, 0u);
  // Both words are cleared each frame and set again by the input handlers below, so a highlight
  // lasts no longer than the pointer stays.
  Store32(base, kBackHighlight, 0);
  Store32(base, kPointerOnPrompt1, 0);
  menu::EnsureMenuModel(ctx, base);
  screen::ModelSwitches(ctx, base, {0, 1, 5});
  if (NetworkPlay(ctx, base)) TB_CALL(SyncMatchSetup);
  // Mode 0 with no back steps pending means the session went away; once session_ended has set its
  // steps, that test keeps it from running again while they are pending.
  const uint32_t mode = static_cast<uint32_t>(slots::NetModeGet.Call(ctx, base));
  if (mode == kSessionMode) {
    if (slots::NetSessionActiveGet.Call(ctx, base) != 0) host_input(ctx, base);
    else guest_input(ctx, base);
  } else if (mode == 0 && LoadS32(base, kBackSteps) == 0) {
    // Every way into the lobby runs in a session: with none the lobby has
    // no players and no input, and would hold its player for good.
    session_ended(ctx, base);
  }
  split_picker(ctx, base);
}

TB_GUEST_SIGNED_FUNCTION(LobbyDraw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPlayerCard);
  TB_CALL(DrawPromptThird);
  // The name takes 34 bytes and the status text 200; the last 16 hold the status word and the two
  // measured sizes.
  GuestFrame frame(ctx, 2 * (kNameUnits + kStatusUnits) + 16);
  const uint32_t name = frame.locals(), out = name + 2 * kNameUnits, status_word = out + 2 * kStatusUnits;
  const uint32_t size = status_word + 4;
  Store16(base, name, 0);
  Store16(base, out, 0);
  uint32_t status;
  if (slots::NetSessionActiveGet.Call(ctx, base) != 0) {
    if (enough_players(ctx, base)) {
      status = Text(ctx, base, 40256);
      TB_CALL(DrawPromptFirst);
    } else {
      status = Text(ctx, base, 40255);
    }
  } else {
    status = guest_status(ctx, base, name, out);
  }
  Store32(base, status_word, status);
  CallGuest(ctx, base, slots::LobbyPromptHook, {status_word});
  // Read back because the hook may have put another text in the word.
  status = Load32(base, status_word);
  const float x = LoadF32(base, kLobbyStatusX), scale = LoadF32(base, kLobbyStatusScale);
  // The status wraps at the prompts' column (a wrap width is a right edge);
  // a scale of 0 keeps the font's own size.
  const float wrap = UnplacedFloatOr(base, kLobbyStatusWrap, ImageFloat(base, kPromptRegionLeft), "kLobbyStatusWrap",
                                     "the lobby's status wraps at the prompts' column");
  if (Load32(base, kLobbyStatusScale) == 0)
    NoteUnplacedZero(kLobbyStatusScale, "kLobbyStatusScale", "the lobby's status keeps the font's own size");
  const uint32_t font = Load32(base, menu::kFontA);
  {
    // Only the guest's status carries a peer's text.
    std::optional<PlainMenuText> plain;
    // Held over both measuring and drawing, so the tags are off in both and the measured height
    // fits what is drawn.
    if (status == out) plain.emplace(base);
    Store32(base, size, 0);
    Store32(base, size + 4, 0);
    {
      TextChain measure(ctx, base);
      measure.CreateSized(font, status, size, size + 4, ImageFloat(base, menu::kTextSize));
      measure.Step(slots::TextSetPosition, {x, LoadF32(base, kLobbyStatusMeasureY)});
      measure.Step(slots::TextSetScale, {scale});
      measure.Step(slots::TextSetWrapWidth, {wrap});
    }
    const int32_t h = LoadS32(base, size + 4);
    TextChain draw(ctx, base);
    draw.Create(font, status);
    // Half the height goes above the centre: a text 40 high starts at 96 - 20 = 76.
    draw.Step(slots::TextSetPosition, {x, static_cast<float>(kStatusCentreY - h / 2)});
    draw.Step(slots::TextSetColour, {}, kStatusColour);
    draw.Step(slots::TextSetScale, {scale});
    draw.Step(slots::TextSetWrapWidth, {wrap});
  }
  TB_CALL(LobbyCardTextsHook);
  uint32_t offered = 0;
  for (uint32_t i = 0; i < 4; ++i) offered += Load8(base, kViewLayoutAvailable + i) != 0 ? 1 : 0;
  if (offered > 1) {
    slots::DrawViewLayoutRow.Call(ctx, base, x);
  }
  // Row 6 of the summary, the modifier line, is highlighted while nothing else is pointed at, in
  // step with the press in split_picker that opens the options.
  const bool idle = LoadS32(base, kViewLayoutHighlight) < 0 && Load32(base, kPointerOnPrompt1) == 0 &&
                    Load32(base, kBackHighlight) == 0 && LoadS32(base, kPointerLobbyPlayer) < 0;
  slots::DrawMatchSetupSummary.Call(ctx, base, static_cast<int32_t>(idle ? 6u : static_cast<uint32_t>(-1)), 0u);
  TB_CALL(DrawMenuCursor);
}
