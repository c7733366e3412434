// The player card (screen 37): on a card of this console's player the
// character through the portrait strip, the control layout, two option
// bits and the set-up value; another console's card only shows the player.
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/network_front.h"
#include "front_end_lobby/setup_calls.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/profile_progress.h"
#include "front_end_setup/screen_controls.h"
#include "game_hooks/lobby_hooks.h"
#include "game_hooks/screen_hooks.h"
#include "game_menus/option_setters.h"
#include "game_menus/player_options.h"
#include "game_menus/present_players.h"
#include "game_pads/pads.h"
#include "local_players/player_slots.h"
#include "matchmaking/matchmaking.h"
#include "net_replication/net_replication.h"

using namespace tb;
using namespace tb::mp;
using namespace tb::netfront;

namespace {

constexpr int32_t kChooseCharacter = 6, kAwaitCharacter = 7, kEditValue = 4, kRemoteRow = 8;
constexpr int32_t kCharacterRow = 5, kLayoutRow = 0, kBit3Row = 1, kBit4Row = 2, kValueRow = 3;
constexpr int32_t kStripStep = 84, kMaxCardValue = 5, kLayouts = 4;
constexpr uint32_t kLeft = 0x202, kRight = 0x101, kValueRowBit = 0x10, kBit4LockedBit = 0x04;
constexpr uint32_t kCountHookValue = 33;
constexpr uint32_t kCardScreen = 37, kFallbackScreen = 7;

enum Layout : uint32_t { kLabelX, kValueX, kStep, kFirstY, kPortraitSize, kPortraitX, kPortraitY };
int32_t layout(const uint8_t* base, Layout k) { return LoadS32(base, kCardLayout + 4 * k); }

int32_t row(const uint8_t* base) { return LoadS32(base, kCardRow); }
void set_row(uint8_t* base, int32_t r) { Store32(base, kCardRow, static_cast<uint32_t>(r)); }
uint32_t card(const uint8_t* base) { return Load32(base, kPlayerCardObject); }
uint32_t card_player(PPCContext& ctx, uint8_t* base) { return CallGuest(ctx, base, slots::NetPlayerSettingGet, {card(base)}); }
bool pressed(PPCContext& ctx, uint8_t* base, uint32_t mask) { return screen::Pressed(ctx, base, mask); }
int32_t stick(PPCContext& ctx, uint8_t* base) {
  return static_cast<int32_t>(CallGuest(ctx, base, slots::PadStickLerpX, {screen::MenuPad(base), static_cast<uint32_t>(-2), 1}));
}
// A player number from the network indexes the four per-player words only
// below 4.
bool valid(uint32_t p) { return p < kNetSetupPlayers; }

void choose_character(PPCContext& ctx, uint8_t* base, bool confirm, bool back) {
  int32_t c = LoadS32(base, kPlayerCardCharacter);
  const int32_t n = LoadS32(base, kSelectableCharacterCount);
  int32_t index = LoadS32(base, kPlayerCardWordA), offset = LoadS32(base, kPlayerCardWordB);
  if (pressed(ctx, base, kLeft)) {
    if (c >= 1) --c;
  } else if (pressed(ctx, base, kRight)) {
    if (c < n - 1) ++c;
  } else if (offset == 0) {
    const int32_t s = stick(ctx, base);
    if (s == -2 && c >= 1) --c;
    else if (s == 1 && c < n - 1) ++c;
  }
  Store32(base, kPlayerCardCharacter, static_cast<uint32_t>(c));
  const int32_t position = index * kStripStep + offset, target = c * kStripStep;
  const int32_t speed = LoadS32(base, kCardScrollSpeed);
  if (position > target) {
    offset -= speed;
    if (offset < 0) {
      offset += kStripStep;
      --index;
    }
  } else if (position < target) {
    offset += speed;
    if (offset >= kStripStep) {
      offset -= kStripStep;
      ++index;
    }
  }
  Store32(base, kPlayerCardWordA, static_cast<uint32_t>(index));
  Store32(base, kPlayerCardWordB, static_cast<uint32_t>(offset));
  if (confirm && CallGuest(ctx, base, slots::CharacterPairTaken, {static_cast<uint32_t>(c)}) == 0) {
    const uint32_t p = card_player(ctx, base);
    if (valid(p)) {
      Store32(base, PlayerWord(kRequestedCharacter, p), static_cast<uint32_t>(c));
      const uint32_t slot = CallGuest(ctx, base, slots::PlayerSlotByPlayer, {p});
      if (slot != 0) CallGuest(ctx, base, slots::SetPlayerSlotByte880, {slot, 255});
    }
    set_row(base, kAwaitCharacter);
    return;
  }
  if (back) {
    PressSound(ctx, base);
    set_row(base, -1);
  }
}

void await_character(PPCContext& ctx, uint8_t* base) {
  const int32_t c = LoadS32(base, kPlayerCardCharacter);
  const uint32_t p = card_player(ctx, base);
  for (uint32_t i = 0; i < kNetSetupPlayers; ++i) {
    if (LoadS32(base, PlayerWord(kPlayerCharacter, i)) != c || LoadS32(base, PlayerWord(kRequestedCharacter, i)) != c)
      continue;
    if (i != p) {
      set_row(base, kChooseCharacter);
      return;
    }
    const uint32_t slot = CallGuest(ctx, base, slots::PlayerSlotByPlayer, {p});
    if (slot != 0) CallGuest(ctx, base, slots::SetPlayerSlotByte880, {slot, static_cast<uint32_t>(c)});
    PressSound(ctx, base);
    set_row(base, -1);
    return;
  }
}

void edit_value(PPCContext& ctx, uint8_t* base, bool confirm, bool back) {
  const uint32_t p = card_player(ctx, base);
  const int32_t s = stick(ctx, base);
  const bool released = Load32(base, kSetupPlayerStickFree) == 1;
  if (valid(p)) {
    int32_t v = LoadS32(base, PlayerWord(kPlayerSetupValue, p));
    if (pressed(ctx, base, kLeft) || (s == -2 && released)) {
      if (v > 0) --v;
    } else if (pressed(ctx, base, kRight) || (s == 1 && released)) {
      if (v < kMaxCardValue) ++v;
    }
    Store32(base, PlayerWord(kPlayerSetupValue, p), static_cast<uint32_t>(v));
  }
  Store32(base, kSetupPlayerStickFree, s == -1 || s == 0 ? 1 : 0);
  if (confirm || back) {
    PressSound(ctx, base);
    set_row(base, -1);
  }
}

int32_t pointer_row(PPCContext& ctx, uint8_t* base) {
  const float x = CursorX(base), y = CursorY(base);
  if (x > LoadF32(base, kCardBackCorner) && y > LoadF32(base, kCardBackCorner + 4)) {
    Store32(base, kBackHighlight, 1);
    return -1;
  }
  if (card(base) == 0) return -1;
  const float top = static_cast<float>(layout(base, kFirstY) + LoadS32(base, kCardBandOffset));
  const float step = static_cast<float>(layout(base, kStep));
  auto band = [&](uint32_t k) { return top + step * LoadF32(base, kCardBandFactors + 4 * k); };
  if (CallGuest(ctx, base, slots::NetObjectIsLocal, {card(base)}) == 0)
    return y <= band(0) ? kRemoteRow : -1;  // the port takes the remote card's further rows away
  const uint8_t flags = Load8(base, kSetupFlagsByte);
  if ((flags & kValueRowBit) != 0 && y < static_cast<float>(layout(base, kFirstY)) &&
      x > static_cast<float>(layout(base, kPortraitX) + layout(base, kPortraitSize) / 2))
    return kValueRow;
  if (y <= band(0)) return kCharacterRow;
  if (y <= band(1)) return kLayoutRow;
  if (y <= band(2) || (flags & kBit4LockedBit) != 0) return kBit3Row;
  return kBit4Row;
}

void row_action(PPCContext& ctx, uint8_t* base) {
  const uint32_t p = card_player(ctx, base);
  switch (row(base)) {
    case kLayoutRow: {
      const uint32_t slot = valid(p) ? CallGuest(ctx, base, slots::PlayerSlotByPlayer, {p}) : 0;
      if (slot == 0) return;
      uint32_t next = CallGuest(ctx, base, slots::SlotControlLayout, {slot}) + 1;
      if (next >= static_cast<uint32_t>(kLayouts)) next = 0;
      CallGuest(ctx, base, slots::SetSlotControlLayout, {slot, next});
      return;
    }
    case kBit3Row:
      CallGuest(ctx, base, slots::SetPlayerOptionBit3, {p, 1 - (CallGuest(ctx, base, slots::GetPlayerOptionBit3, {p}) & 1)});
      return;
    case kBit4Row:
      CallGuest(ctx, base, slots::SetPlayerOptionBit4, {p, 1 - (CallGuest(ctx, base, slots::GetPlayerOptionBit4, {p}) & 1)});
      return;
    case kValueRow:
      set_row(base, kEditValue);
      return;
    case kCharacterRow: {
      if (!valid(p)) return;
      set_row(base, kChooseCharacter);
      for (uint32_t i = 0; i < kNetSetupPlayers; ++i) Store32(base, PlayerWord(kSetupPlayerConfirmed, i), 1);
      Store32(base, PlayerWord(kSetupPlayerConfirmed, p), 0);
      const uint32_t c = Load32(base, PlayerWord(kPlayerCharacter, p));
      Store32(base, kPlayerCardCharacter, c);
      Store32(base, kPlayerCardWordA, c);
      Store32(base, kSelectableCharacterCount, screen::ThroughHook(ctx, base, slots::FrontEndValue50Hook, kCountHookValue).first);
      return;
    }
    default:
      return;
  }
}

void choose_row(PPCContext& ctx, uint8_t* base, bool confirm, bool back) {
  if (!screen::Held(ctx, base, kSelectButtons)) {
    Store32(base, kBackHighlight, 0);
    if (CallGuest(ctx, base, slots::LobbyPlayerScan, {}) != 0) {
      if (confirm) {
        Store32(base, kRequestedScreen, kCardScreen);
        PressSound(ctx, base);
      }
    } else {
      set_row(base, pointer_row(ctx, base));
    }
  }
  if (back || (confirm && Load32(base, kBackHighlight) != 0)) {
    screen::GoBack(base, kFallbackScreen);
    PressSound(ctx, base);
  } else if (confirm) {
    const int32_t hovered = LoadS32(base, kPointerLobbyPlayer);
    if (hovered >= 0) {
      Store32(base, kPlayerCardObject, CallGuest(ctx, base, slots::FindNetPlayerStateForPlayer, {static_cast<uint32_t>(hovered)}));
      PressSound(ctx, base);
    } else {
      row_action(ctx, base);
    }
  }
  TB_CALL(UpdateViewLayout);
  CallGuest(ctx, base, slots::MenuStickInput, {0});
}

}  // namespace

TB_GUEST_FUNCTION(PlayerCardUpdate) {
  const bool confirm = pressed(ctx, base, kSelectButtons), back = pressed(ctx, base, kBackButton);
  screen::ModelSwitches(ctx, base, {0, 1, 2});
  if (NetworkPlay(ctx, base)) TB_CALL(SyncMatchSetup);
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
