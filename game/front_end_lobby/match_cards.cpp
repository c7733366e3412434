// The match options (screen 43), the row of player cards the set-up and
// lobby screens draw, and the set-up summary of the network screens.
#include <cstring>

#include "front_end_lobby/setup_calls.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "tb_pch.h"
#include "players/present_players.h"
#include "players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "render_draw/front_end_entries.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_text/render_text.h"
#include "render_text/text_chain.h"
#include "active_objects/port_hooks.h"
#include "game_menus/player_table.h"
#include "net_transport/net_objects.h"
#include "unplaced_zero.h"

using namespace tb;
using namespace tb::mp;

namespace {

constexpr uint32_t kLobbyScreen = 31, kCardScreen = 37, kSessionMode = 4;
constexpr uint32_t kOptionToggleSound = 18;
// Row numbers up to 5 are set-up options and those from 6 are modifiers, so hovered row 8 is the
// third modifier of the list.
constexpr uint32_t kOptionRows = 6, kHiddenOptionRow = 4, kFirstModifierRow = 6;
constexpr float kOptionRowsBottom = 145.0f;  // the first row's, 20 high from 125
constexpr float kSetupTitleX = 55.0f, kSetupTitleY = 95.0f;  // screen 15's title

}  // namespace

TB_GUEST_SIGNED_FUNCTION(ModifierSetupAltUpdate) {
  for (uint32_t w : {kPointerOnPrompt2, kBackHighlight, kPointerOnPrompt1}) Store32(base, w, 0);
  // From the lobby the page is for reading: the rows take no pointer, so the hovered row stays at
  // -2 and a press changes no option.
  const bool from_lobby = InHistory(base, kLobbyScreen);
  SyncWhileNetworked(ctx, base);
  if (static_cast<uint32_t>(slots::NetModeGet.Call(ctx,
                                                   base)) == kSessionMode && slots::LobbyPlayerScan.Call(ctx,
                                                                                                         base) != 0 &&
      screen::Pressed(ctx, base, kSelectButtons) && LoadS32(base, kPointerLobbyPlayer) >= 0) {
    Store32(base, kRequestedScreen, kCardScreen);
    PressSound(ctx, base);
  }

  Store32(base, kMatchOptionsHoveredRow, static_cast<uint32_t>(-2));
  if (screen::InBackRegion(base)) {
    Store32(base, kBackHighlight, 1);
  } else if (LoadS32(base, kPointerLobbyPlayer) == -1 && !from_lobby) {
    const float y = CursorY(base);
    // The rows stand 20 apart from y 125 (DrawModifierRow): each takes the
    // pointer down to its bottom edge.
    float top = LoadF32(base, kOptionsListTop) + LoadF32(base, kOptionsRowOffset);
    if (UnplacedDataMissing(base, kOptionsListTop, 8, "kOptionsListTop, kOptionsRowOffset",
                            "the match options' rows take the pointer down to their bottom edges"))
      top = kOptionRowsBottom;
    const int32_t n = std::min(LoadS32(base, kModifierSetupCount), static_cast<int32_t>(kModifierIds));
    // The visible count moves only for rows on show, while k and i name the row, so hidden rows
    // leave no gap. With the first bottom edge at 145 and options 0, 1 and 2 on show, the edges
    // are 145, 165 and 185; y 150 hits row 1 and y 190 the first modifier, row 6.
    int32_t visible = 0, hovered = -1;
    for (uint32_t k = 0; k < kOptionRows && hovered < 0; ++k) {
      if (k == kHiddenOptionRow || Load16(base, kSetupOptionWords + 2 * k) == 0) continue;
      if (top + 20.0f * static_cast<float>(visible++) > y) hovered = static_cast<int32_t>(k);
    }
    for (int32_t i = 0; i < n && hovered < 0; ++i)
      if (top + 20.0f * static_cast<float>(visible++) > y) hovered = static_cast<int32_t>(kFirstModifierRow) + i;
    // Below the last row the last modifier stays hovered: with 3 modifiers that is 3 + 5 = row 8.
    Store32(base, kMatchOptionsHoveredRow, static_cast<uint32_t>(hovered < 0 ? n + 5 : hovered));
  }

  if (screen::Pressed(ctx, base, kSelectButtons)) {
    const int32_t h = LoadS32(base, kMatchOptionsHoveredRow);
    if (Load32(base, kBackHighlight) != 0) {
      Store32(base, kMenuBackChosen, 1);
      PressSound(ctx, base);
    } else if (h >= static_cast<int32_t>(kFirstModifierRow)) {
      const uint32_t id = Load32(base, kModifierSetupList + 4 * static_cast<uint32_t>(h - 6));
      // A list word outside the ids names no modifier.
      if (id >= 1 && id <= kModifierIds)
        Store8(base, kModifierSelection + id, Load8(base, kModifierSelection + id) == 0 ? 1 : 0);
    } else if (h >= 0) {
      // An option row owns the bit of its own number in the flags byte: row 2 flips 1 << 2 = 4.
      Store8(base, kSetupFlagsByte, static_cast<uint8_t>(Load8(base, kSetupFlagsByte) ^ (1u << h)));
      menu::Sound(ctx, base, kOptionToggleSound, 0);
    }
  } else if (screen::Pressed(ctx, base, kBackButton)) {
    Store32(base, kMenuBackChosen, 1);
    PressSound(ctx, base);
  }
  screen::ModelSwitches(ctx, base, {0, 1, 6});
  slots::MenuStickInput.Call(ctx, base, 0u);
  // Both ways back only set the word; it is acted on here, after the model switches and stick
  // input have run for the frame.
  if (Load32(base, kMenuBackChosen) != 0) screen::GoBack(base, 15);
}

TB_GUEST_SIGNED_FUNCTION(ModifierSetupAltDraw) {
  TB_CALL(DrawMenuBackdrop);
  TB_CALL(DrawPromptThird);
  TB_CALL(DrawPlayerCard);
  {
    TextChain chain(ctx, base);
    chain.Create(Load32(base, menu::kFontA), Text(ctx, base, 40324));
    // Without its place the title stands where the set-up hub's does.
    float place[2] = {LoadF32(base, kOptionsTitlePlace), LoadF32(base, kOptionsTitlePlace + 4)};
    if (UnplacedDataMissing(base, kOptionsTitlePlace, 8, "kOptionsTitlePlace",
                            "the match options' title stands where the set-up hub's does"))
      place[0] = kSetupTitleX, place[1] = kSetupTitleY;
    chain.Step(slots::TextSetPosition, {place[0], place[1]});
    chain.Step(slots::TextSetColour, {}, kOpaque);
  }
  GuestFrame frame(ctx, 16);
  // This word is the display row counter that the name list shares with its caller; 0 starts the
  // list at the top.
  Store32(base, frame.locals(), 0);
  slots::DrawModifierNameList.Call(ctx, base, static_cast<int32_t>(Load32(base, kMatchOptionsHoveredRow)),
                                   InHistory(base, kLobbyScreen) ? 0u : 1u, frame.locals());
  TB_CALL(DrawMenuCursor);
}

namespace {

constexpr uint32_t kCards = 4, kNameUnits = 17, kNameBytes = 2 * kNameUnits;
constexpr uint32_t kQueryBytes = 20;

// Layout entries count from 1, so entry 11 lies 40 bytes in.
float layout(const uint8_t* base, uint32_t entry) { return LoadF32(base, kPlayerCardLayout + 4 * (entry - 1)); }
uint32_t layout_word(const uint8_t* base, uint32_t entry) { return Load32(base, kPlayerCardLayout + 4 * (entry - 1)); }
float card_constant(const uint8_t* base, uint32_t k) { return LoadF32(base, kCardConstants + 4 * k); }

// A wide name copied whole into 17 units, or the buffer left empty.
void copy_wide(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < kNameUnits; ++i) {
    const uint16_t c = Load16(base, from + 2 * i);
    Store16(base, to + 2 * i, c);
    if (c == 0) return;
  }
  // Reached only when 17 units held no terminator, as with a name of 17 letters; clearing the
  // first unit leaves an empty text instead of an unterminated one.
  Store16(base, to, 0);
}

// A multibyte name of at most 16 bytes widened, else the buffer left empty.
void widen(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t i = 0; i < kNameUnits; ++i) {
    const uint8_t c = Load8(base, from + i);
    Store16(base, to + 2 * i, c);
    if (c == 0) return;
  }
  Store16(base, to, 0);
}

// Looks up, for each card, the first user assigned to that player. The card counts as present even
// when the user has no name, and then keeps the default text.
void local_names(PPCContext& ctx, uint8_t* base, uint32_t names, uint8_t* present) {
  if (Load8(base, kUserAssignmentActive) == 0) return;
  for (uint32_t p = 0; p < kCards; ++p) {
    for (uint32_t u = 0; u < kCards; ++u) {
      if (Load32(base, PlayerWord(kUserPlayerIndex, u)) != p) continue;
      present[p] = 1;
      // A user without a player slot keeps the default name.
      const uint32_t slot = slots::FindPlayerSlot.Call(ctx, base, static_cast<int32_t>(u));
      const uint32_t chars = slot == 0 ? 0 : View<PlayerSlot>(base, slot).name.chars.get();
      if (chars != 0) copy_wide(base, names + kNameBytes * p, chars);
      break;
    }
  }
}

// Walks the network's player objects and files each name under the object's own player number, so
// cards do not depend on the order of the walk.
void network_names(PPCContext& ctx, uint8_t* base, uint32_t names, uint8_t* present) {
  GuestFrame frame(ctx, kQueryBytes);
  const uint32_t q = frame.locals();
  for (uint32_t k = 0; k < kQueryBytes; k += 4) Store32(base, q + k, 0);
  Store32(base, q, kNetObjectQueryClass);
  slots::NetObjectQueryFirst.Call(ctx, base, q, 0u, 0u, kNetObjectTypePlayer);
  // The limit is on objects walked, not cards filled: one whose number has no card uses up a turn
  // too.
  for (uint32_t taken = 0; taken < kCards; ++taken) {
    const uint32_t object = Load32(base, q + offsetof(NetObjectQuery, current));
    if (object == 0 || object == Load32(base, q + offsetof(NetObjectQuery, filter))) break;
    const uint32_t p = slots::NetPlayerSettingGet.Call(ctx, base, object);
    // A player number past the four cards has no card.
    if (p < kCards) {
      widen(base, names + kNameBytes * p, object + kNetPlayerName);
      present[p] = 1;
    }
    slots::NetObjectQueryNext.Call(ctx, base, q);
  }
  Store32(base, q, kNetObjectQueryBaseClass);
}

// Each step puts its text object in a handle of its own and works from the one before; all three
// are released, last first.
void name_text(PPCContext& ctx, uint8_t* base, uint32_t name, float x, float y) {
  GuestFrame frame(ctx, 16);
  const uint32_t h = frame.locals();
  for (uint32_t i = 0; i < 3; ++i) Store32(base, h + 4 * i, 0);
  slots::TextCreate.Call(ctx, base, h, Load32(base, menu::kFontB), name);
  slots::TextSetColourRgb.Call(ctx, base, h + 4, h, 0u, 0u, 0u);
  slots::TextSetPosition.Call(ctx, base, h + 8, h + 4, x, y);
  for (uint32_t i = 3; i-- > 0;) slots::ObjectRelease.Call(ctx, base, h + 4 * i);
}

// Card i's place: cards 0 and 1 on the first row from the layout's x, one
// frame and gap apart, cards 2 and 3 the same a row lower.
struct CardOrigin {
  float x, row;
};
// With a gap of 10, names 120 wide and portraits 30, the pitch is 160; from x 50 the cards stand
// at 50, 210, 50 and 210.
CardOrigin card_origin(const uint8_t* base, uint32_t i) {
  const float pitch = LoadF32(base, kCardGap) + layout(base, 11) + layout(base, 10);
  return {layout(base, 20) + static_cast<float>(i % 2) * pitch, card_constant(base, 0) + (i >= 2 ? layout(base, 1) : 0)};
}

// Without teams, entries 6 and 7 serve present and absent players. With teams a non-zero team byte
// takes 2 or 3 and zero takes 4 or 5, the first of each pair again for a present player.
uint32_t frame_colour(const uint8_t* base, uint32_t i, bool present, bool teams) {
  if (!teams) return layout_word(base, present ? 6 : 7);
  const bool second = Load8(base, fe::kPlayerTeams + i) != 0;
  return layout_word(base, second ? (present ? 2 : 3) : (present ? 4 : 5));
}

// The card's name area as its layout places it.
CardNameArea card_name_area(const uint8_t* base, uint32_t card) {
  const auto [x, row] = card_origin(base, card);
  // The ratio turns card units into text units; entry 17 is the divisor and must not be 0. A
  // constant of 1 over 0.5 gives 2, so x -100 with entry 16 at 320 puts the left edge at 320 - 200
  // = 120. The row is subtracted because the two spaces count y in opposite directions.
  const float s = card_constant(base, 1) / layout(base, 17);
  const float left = layout(base, 16) + s * x;
  // The first card of a row has the screen's edge before it, the second the
  // gap after the first card.
  return CardNameArea{left, layout(base, 18) - s * row, s * layout(base, 10),
                      card % 2 == 0 ? left : s * LoadF32(base, kCardGap)};
}

}  // namespace

// Gathers the names first, then draws card by card: frame, portrait, pointer highlight, name. The
// name goes last so that it lies on top of the highlight.
TB_GUEST_SIGNED_FUNCTION(DrawPlayerCard) {
  // Without their layout (a player's copy) the cards' places divide by 0:
  // none is drawn.
  if (UnplacedDataMissing(base, kPlayerCardLayout, kCardGap + 4 - kPlayerCardLayout,
                          "kPlayerCardLayout, kCardConstants, kCardDefaultName, kCardGap",
                          "the set-up screens draw no player cards"))
    return;
  // Three matrices, then four names of 34 bytes, then 16 bytes for the two measured sizes and the
  // portrait table word.
  GuestFrame frame(ctx, 3 * 64 + kCards * kNameBytes + 16);
  const uint32_t matrices = frame.locals(), names = matrices + 3 * 64, measures = names + kCards * kNameBytes;
  slots::SetMenuCameraMatrices.Call(ctx, base, matrices);
  uint8_t present[kCards] = {};
  for (uint32_t p = 0; p < kCards; ++p) {
    // Zeroed whole before the default name's 8 bytes go in, so its four units are followed by a
    // terminator whatever they hold.
    for (uint32_t b = 0; b < kNameBytes; ++b) Store8(base, names + kNameBytes * p + b, 0);
    for (uint32_t b = 0; b < 8; ++b) Store8(base, names + kNameBytes * p + b, Load8(base, kCardDefaultName + b));
  }
  if (!NetworkPlay(ctx, base)) local_names(ctx, base, names, present);
  else network_names(ctx, base, names, present);

  uint32_t table = kPortraitTable;
  Store32(base, measures + 8, table);
  CallGuest(ctx, base, slots::PortraitTableHook, {measures + 8});
  // Read back after the hook, which may have put another table in the word.
  table = Load32(base, measures + 8);

  const float k0 = card_constant(base, 0), k1 = card_constant(base, 1), kc = card_constant(base, 2);
  const float km = card_constant(base, 3), ka = card_constant(base, 4), kp = card_constant(base, 5);
  const float name_w = layout(base, 10), portrait_w = layout(base, 11), frame_w = name_w + portrait_w;
  const float portrait = layout(base, 12), fox = layout(base, 15), foy = layout(base, 14);
  const int32_t type = LoadS32(base, kGameTypeIndex);
  const bool teams = type == kTeamTypeA || type == kTeamTypeB;
  const int32_t shown = LoadS32(base, kSetupPlayerCount);
  for (uint32_t i = 0; i < kCards; ++i) {
    // Cards up to the set-up's player count are drawn even when nobody holds them, in the absent
    // colour and without a portrait.
    if (static_cast<int32_t>(i) >= shown) continue;
    const uint32_t name = names + kNameBytes * i;
    Store32(base, measures, 0);
    Store32(base, measures + 4, 0);
    {
      TextChain measure(ctx, base);
      measure.CreateSized(Load32(base, menu::kFontB), name, measures, measures + 4, ImageFloat(base, menu::kTextSize));
    }
    const float w = static_cast<float>(LoadS32(base, measures)), h = static_cast<float>(LoadS32(base, measures + 4));
    const auto [x, row] = card_origin(base, i);
    slots::DrawSlantedPanel.Call(ctx, base, x + fox, row + foy, frame_w, layout(base, 13),
                                 frame_colour(base, i, present[i] != 0, teams), matrices);
    if (present[i] != 0) {
      const int32_t chosen = LoadS32(base, PlayerWord(kPlayerCharacter, i));
      // A negative choice gives way to the card's own number, so card 2 then shows character 2.
      const uint32_t c = chosen < 0 ? i : static_cast<uint32_t>(chosen);
      // A character past the table shows no portrait.
      if (c < kCharacterRows) {
        // The character row's byte3 picks a 16-byte entry of the portrait table, so a value of 3
        // lies 48 bytes in.
        const uint32_t index = View<CharacterRow>(base, kCharacterTable + 12 * c).byte3;
        const uint32_t texture = slots::PickAlternateOrDefault.Call(ctx, base, table + 16 * index);
        const float left = x + fox + frame_w - portrait;
        slots::DrawTexturedQuadCore.Call(ctx, base, texture, k1, k1, k1, k1, left, row + foy + portrait,
                                         left + portrait * kp, row + foy, k0, k0, k1, k1, 0u, matrices, 0u, 1u, 2u);
      }
    }
    const float limit = layout(base, 19);
    const CardNameArea area = card_name_area(base, i);
    // kc is the share of the free width left before the name. At 0.5, a name 100 wide in an area
    // of 120 starts 10 in; past a limit of 90 it moves back by (100 - 90) * 0.5 = 5.
    float nx = area.left + (area.width - w) * kc;
    if (w > limit) nx -= (w - limit) * kc;
    const float ny = area.y;
    if (LoadS32(base, kPointerLobbyPlayer) == static_cast<int32_t>(i)) {
      const float margin = layout(base, 8), left = nx - margin, top = ny + layout(base, 9) - margin;
      slots::DrawQuadImmediate.Call(ctx, base, k0, k0, k0, ka, left, top, left + w + margin * km,
                                    top + h + margin * km, 0u, 0u);
    }
    name_text(ctx, base, name, nx, ny);
  }
}

// Gives callers the name area by the same sums as the drawing. The entry tested is the divisor in
// card_name_area.
std::optional<CardNameArea> tb::PlayerCardNameArea(const uint8_t* base, uint32_t card) {
  if (layout_word(base, 17) == 0) return std::nullopt;  // no layout: no card is drawn
  return card_name_area(base, card);
}

namespace {

constexpr int32_t kLabelX = 50, kValueX = 160, kFirstRowY = 115, kSummaryRowStep = 20;
constexpr uint32_t kFullAlpha = 0xFF, kDimAlpha = 0x70;
constexpr uint32_t kSummaryListRows = 5;

struct Summary {
  PPCContext& ctx;
  uint8_t* base;
  int32_t highlight;
  uint32_t counter;  // guest word of the display row, shared with the name list

  // Rows stand 20 apart from 115: with three rows drawn the next is at 115 + 60 = 175.
  int32_t y() const { return kFirstRowY + kSummaryRowStep * LoadS32(base, counter); }
  // The item is the row's fixed number for the highlight, while its height comes from the rows
  // drawn so far, so a row left out closes up. The bar goes down before the text to lie behind it.
  // A value of 0 draws the label alone.
  void row(int32_t item, uint32_t label, uint32_t value, uint32_t alpha) {
    const int32_t ry = y();
    if (highlight == item) Bar(ctx, base, 48, ry - 1, Measured(ctx, base, label).second + 53, ry + 14, kBarColour);
    HelpText(ctx, base, kLabelX, ry, label, alpha);
    if (value != 0) HelpText(ctx, base, kValueX, ry, value, alpha);
    Store32(base, counter, Load32(base, counter) + 1);
  }
};

}  // namespace

// The low byte of form picks between the full page and the short one, which is dimmer and drops
// some rows.
TB_GUEST_SIGNED_FUNCTION(DrawMatchSetupSummary, int32_t highlight, uint32_t form) {
  const bool full = (form & 0xFF) != 0;
  const uint32_t a = full ? kFullAlpha : kDimAlpha;
  GuestFrame frame(ctx, 16 + 8 + 2 * 30);
  const uint32_t counter = frame.locals(), count_text = counter + 8, modifier_text = count_text + 8;
  Store32(base, counter, 0);
  Summary s{ctx, base, highlight, counter};
  const int32_t count = MatchCount(ctx, base), type = LoadS32(base, kGameTypeIndex);
  const bool valid_type = type >= 0 && type < kGameTypes;
  const int32_t maximum = valid_type ? GameType(base, type).maximum : 0;
  const uint8_t flags = Load8(base, kSetupFlagsByte);
  if (full) {
    const int32_t minimum = static_cast<int32_t>(CallGuest(ctx, base, slots::GameTypeMinPlayers, {}));
    // Without its format the count shows as nothing.
    const uint32_t format = Load32(base, kPlayerCountFormat);
    Store16(base, count_text, 0);
    if (format == 0)
      NoteUnplacedZero(kPlayerCountFormat, "kPlayerCountFormat", "the match set-up summary shows no player count");
    else
      CallGuest(ctx, base, slots::FormatShortText, {count_text, format, Load32(base, kSetupPlayerCount)});
    // Dimmed when the count is already at its maximum or the type allows only one number.
    s.row(0, Text(ctx, base, 40247), count_text, count == maximum || minimum == maximum ? kDimAlpha : kFullAlpha);
  }
  if (type != 0 || full) s.row(1, Text(ctx, base, 40014), GameTypeName(ctx, base, type), a);
  if (LoadS32(base, kSetupRowIndex) != 2 || full)
    s.row(2, Text(ctx, base, 40016), MatchLimitName(ctx, base),
          full && Load32(base, ItemEnableWord(2)) != 0 ? kFullAlpha : kDimAlpha);
  // A random stage shows as choice 0, so the stage that LobbyEnter drew is not named here.
  const int32_t stage = (flags & kRandomStageBit) != 0 ? 0 : LoadS32(base, fe::kMultiplayerStage);
  s.row(3, Text(ctx, base, 40015),
        StageChoiceName(ctx, base, stage, false), a);
  // Likewise a random entry shows as entry 0 rather than the one now set.
  const uint32_t entry = (flags & kRandomEntryBit) != 0 ? slots::ModeEntry.Call(ctx, base, 0u)
                                                        : slots::CurrentModeEntry.Call(ctx, base);
  s.row(4, Text(ctx, base, 40017), Text(ctx, base, Load16(base, entry)),
        full && Load32(base, ItemEnableWord(3)) != 0 ? kFullAlpha : kDimAlpha);
  const uint32_t net = slots::NetMultiplayerFlagGet.Call(ctx, base);
  const bool option = Load8(base, kSessionOptionFlag) != 0;
  // The short form shows this row only while the option is on; the full form shows either answer.
  if (net == 2 && Load8(base, kYesNoChoice) == 0 && (full || option))
    s.row(5, Text(ctx, base, 40345), Text(ctx, base, option ? 40051 : 40052), a);

  const uint32_t c = slots::CountSelectedModifierFlags.Call(ctx, base);
  // Names are listed only if they fit in five rows: after three rows, two modifiers make 5 and are
  // listed, while three make 6 and fall to the single line below.
  if (!full && Load32(base, counter) + c <= kSummaryListRows) {
    slots::DrawModifierNameList.Call(ctx, base, static_cast<int32_t>(highlight), form, counter);
    return;
  }
  uint32_t text = Text(ctx, base, c == 0 ? 40323 : 40342);
  // None and one have fixed texts; from two up the count goes into the text.
  if (c >= 2) {
    CallGuest(ctx, base, slots::FormatText, {modifier_text, 30, Text(ctx, base, 40341), c});
    text = modifier_text;
  }
  s.row(6, text, 0, net == 2 && Load8(base, kYesNoChoice) != 0 ? kDimAlpha : kFullAlpha);
}
