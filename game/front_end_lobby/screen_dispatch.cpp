// The front end's two dispatchers: the menu viewport, the menu pad, the
// screen change over the history and the current screen's handlers; and the
// match's player count.
#include <utility>

#include "character_models/character_models.h"
#include "active_objects/pending_entries.h"
#include "core_view/view.h"
#include "front_end_lobby/front_end_lobby.h"
#include "front_end_lobby/match_setup.h"
#include "front_end_lobby/model_display.h"
#include "front_end_lobby/screen_handlers.h"
#include "front_end_lobby/screen_dispatch.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/front_end_state.h"
#include "front_end_menus/mission_pages.h"
#include "front_end_menus/options_draws.h"
#include "front_end_menus/presentation.h"
#include "front_end_setup/later_screens.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/modifier_selection.h"
#include "players/profile_progress.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_pads/pads.h"
#include "game_pads/pad_queries.h"
#include "lobby_control/lobby_control.h"
#include "net_records/properties.h"
#include "players/player_slots.h"
#include "players/player_options.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/property_core.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "tb_pch/signed_words.h"
#include "net_session/system_link_discovery.h"
#include "render_text/timed_overlay.h"

using namespace tb;
using namespace tb::fe;

namespace {

// Every screen handler takes nothing and answers nothing.
using Slot = const SignedGuestSlot<GuestFn<void()>>*;

// One screen's four steps. change_screen drives enter and leave through the functions of those
// names, FrontEndUpdateDispatch runs update, and FrontEndDrawDispatch runs draw on whatever screen
// is current at that moment.
struct Handlers {
  Slot enter, update, draw, leave;
};

// By screen id minus 1; a null entry is either nothing or an inline step of
// the dispatcher (see enter_inline, leave_inline).
const Handlers kScreens[kScreenCount] = {
    {&slots::FrontEndScreen01Enter, &slots::FrontEndScreen01Update, &slots::FrontEndScreen01Draw, nullptr},
    {nullptr, &slots::FrontEndScreen02Update, &slots::FrontEndScreen02Draw, nullptr},
    {&slots::FrontEndScreen03Enter, &slots::FrontEndScreen03Update, &slots::FrontEndScreen03Draw, nullptr},
    {&slots::ModelDisplayEnter, &slots::ModelDisplayUpdate, &slots::ModelDisplayDraw, &slots::ModelDisplayLeave},
    {&slots::FrontEndScreen05Enter, &slots::FrontEndScreen05Update, &slots::FrontEndScreen05Draw, nullptr},
    {&slots::FrontEndScreen06Enter, &slots::FrontEndScreen06Update, &slots::FrontEndScreen06Draw,
     &slots::FrontEndScreen06Leave},
    {&slots::MainMenuEnter, &slots::MainMenuUpdate, &slots::MainMenuDraw, nullptr},
    {&slots::StageListEnter, &slots::StageListUpdate, &slots::StageListDraw, nullptr},
    {&slots::FrontEndScreen09Enter, &slots::FrontEndScreen09Update, &slots::FrontEndScreen09Draw, nullptr},
    {&slots::FrontEndScreen10Enter, &slots::FrontEndScreen10Update, &slots::FrontEndScreen10Draw, nullptr},
    {&slots::FrontEndScreen11Enter, &slots::FrontEndScreen11Update, &slots::FrontEndScreen11Draw,
     &slots::FrontEndScreen11Leave},
    {&slots::FrontEndScreen12Enter, nullptr, nullptr, nullptr},
    {&slots::FrontEndScreen13Enter, &slots::FrontEndScreen13Update, &slots::FrontEndScreen13Draw, nullptr},
    {&slots::ModifierListEnter, &slots::MissionDebriefUpdate, &slots::MissionDebriefDraw, nullptr},
    {&slots::FrontEndScreen15Enter, &slots::FrontEndScreen15Update, &slots::FrontEndScreen15Draw, nullptr},
    {&slots::CharacterSelectEnter, &slots::CharacterSelectUpdate, &slots::CharacterSelectDraw, nullptr},
    {&slots::FrontEndScreen17Enter, &slots::FrontEndScreen17Update, &slots::FrontEndScreen17Draw, nullptr},
    {&slots::FrontEndScreen18Enter, &slots::FrontEndScreen18Update, &slots::FrontEndScreen18Draw, nullptr},
    {&slots::FrontEndScreen19Enter, &slots::FrontEndScreen19Update, &slots::FrontEndScreen19Draw, nullptr},
    {&slots::Screens20And32Enter, &slots::FrontEndScreen20Update, &slots::FrontEndScreen20Draw, nullptr},
    {&slots::FrontEndScreen21Enter, &slots::FrontEndScreen21Update, &slots::FrontEndScreen21Draw, nullptr},
    {&slots::ModifierSetupEnter, &slots::ModifierSetupUpdate, &slots::ModifierSetupDraw,
     &slots::Screens22And43Leave},
    {nullptr, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr},  // the transit, counted inline
    {&slots::FrontEndScreen25Enter, &slots::FrontEndScreen25Update, &slots::FrontEndScreen25Draw,
     &slots::FrontEndScreen25Leave},
    {nullptr, nullptr, nullptr, nullptr},
    {&slots::MultiplayerMenuEnter, &slots::MultiplayerMenuUpdate, &slots::MultiplayerMenuDraw, nullptr},
    {nullptr, &slots::FrontEndScreen28Update, &slots::FrontEndScreen28Draw, nullptr},
    {nullptr, &slots::FrontEndScreen29Update, &slots::FrontEndScreen29Draw, nullptr},
    {nullptr, &slots::LanJoinUpdate, &slots::LanJoinDraw, nullptr},
    {&slots::LobbyEnter, &slots::LobbyUpdate, &slots::LobbyDraw, nullptr},
    {&slots::Screens20And32Enter, &slots::FrontEndScreen32Update, &slots::FrontEndScreen32Draw, nullptr},
    {&slots::OptionsMenuEnter, &slots::OptionsMenuUpdate, &slots::OptionsMenuDraw, nullptr},
    {nullptr, &slots::ControlsScreenUpdate, &slots::ControlsScreenDraw, &slots::SaveAllPlayerProfiles},
    {nullptr, &slots::OptionsScreenUpdate, &slots::OptionsScreenDraw, &slots::SaveAllPlayerProfiles},
    {nullptr, &slots::FrontEndScreen36Update, &slots::FrontEndScreen36Draw, nullptr},
    {&slots::PlayerCardEnter, &slots::PlayerCardUpdate, &slots::PlayerCardDraw, &slots::SaveAllPlayerProfiles},
    {nullptr, &slots::FrontEndScreen38Update, &slots::FrontEndScreen38Draw, nullptr},
    {nullptr, &slots::FrontEndScreen39Update, &slots::FrontEndScreen39Draw, nullptr},
    {nullptr, &slots::FrontEndScreen40Update, &slots::FrontEndScreen40Draw, nullptr},
    {nullptr, &slots::FrontEndScreen41Update, &slots::FrontEndScreen41Draw, nullptr},
    {nullptr, &slots::FrontEndScreen42Update, &slots::FrontEndScreen42Draw, nullptr},
    {&slots::ModifierSetupAltEnter, &slots::ModifierSetupAltUpdate, &slots::ModifierSetupAltDraw,
     &slots::Screens22And43Leave},
    {&slots::GamerCardScreenEnter, &slots::GamerCardScreenUpdate, &slots::LeaderboardScreenDraw, nullptr},
    {&slots::FrontEndScreen45Enter, &slots::FrontEndScreen45Update, &slots::FrontEndScreen45Draw, nullptr},
};


// Ids start at 1, so screen 4 reads kScreens[3]. Id 0, negative ids and ids above kScreenCount
// give null, which callers take as a screen with no steps at all.
const Handlers* handlers(int32_t screen) {
  return screen >= 1 && screen <= kScreenCount ? &kScreens[screen - 1] : nullptr;
}

// A screen without a handler at a step has nothing to run there; a handler
// that is named but not built stops the guest call by its name, as every
// other call of a missing routine does.
void run(PPCContext& ctx, uint8_t* base, Slot slot) {
  if (slot != nullptr) slot->Call(ctx, base);
}

// Gives the size, extent and origin settings the same 440 by 330 rectangle at 0, 0. Both
// dispatchers call it, and in the draw it has to come before ApplyViewportAndProjection, which
// puts the settings to use.
void menu_viewport(PPCContext& ctx, uint8_t* base) {
  slots::ViewportSetSizePair.Call(ctx, base, int16_t{440}, int16_t{330});
  slots::ViewportSetPair24.Call(ctx, base, int16_t{440}, int16_t{330});
  slots::SetPlayerViewportSize.Call(ctx, base, 440u, 330u);
  slots::ViewportSetExtent.Call(ctx, base, uint16_t{440}, uint16_t{330});
  slots::SetPlayerViewportOrigin.Call(ctx, base, static_cast<uint32_t>(0), static_cast<uint32_t>(0));
  slots::ViewportSetOrigin.Call(ctx, base, uint16_t{0}, uint16_t{0});
}

void menu_aspect(PPCContext& ctx, uint8_t* base) {
  TB_CALL(DisplayAspectFactor);
  // DisplayAspectFactor leaves its answer in the guest register f1, so it must be read before
  // another guest call can overwrite it. It is narrowed to single precision before the scaling.
  const float aspect = static_cast<float>(ctx.f1.f64) * kMenuAspectScale;
  slots::ViewportSetFloat12.Call(ctx, base, aspect);
}

// The network status object's third operation (its search reset).
void reset_search(PPCContext& ctx, uint8_t* base) {
  // The object's first word is the address of its table of routines. With 4-byte entries, offset 8
  // is the third one. A zero object or a zero table ends the reset quietly.
  const uint32_t object = slots::NetStatusBlockAddr.Call(ctx, base);
  if (object == 0) return;
  const uint32_t table = Load32(base, object);
  if (table == 0) return;
  // r3 carries the first argument of a guest call, here the object the routine works on.
  ctx.r3.u64 = object;
  TB_CALL_INDIRECT(Load32(base, table + 8));
}

// The cases below replace the table's enter step, except for screen 4, which runs its handler and
// then adds to it. A new inline case therefore hides any handler named in kScreens for that id
// unless it calls run itself.
void enter(PPCContext& ctx, uint8_t* base, int32_t screen) {
  const Handlers* h = handlers(screen);
  if (h == nullptr) return;
  switch (screen) {
    case 2:
      StoreS32(base, kScreenTicks, 0);
      // The start values are copied as raw words, so the bits arrive unchanged whatever they hold.
      Store32(base, kLogoFloatA, Load32(base, kLogoFloatStartA));
      Store32(base, kLogoFloatB, Load32(base, kLogoFloatStartB));
      return;
    case 4:
      run(ctx, base, h->enter);
      slots::PlayMusicCue.Call(ctx, base, 0u, 2);
      StoreS32(base, kMenuMusicRestart, 1);
      return;
    case 28:
    case 38:
      // mission_run_update later reads this word as the screen to jump to after a network match,
      // so 31 names the lobby's row in kScreens.
      StoreS32(base, kFrontEndNetState, 31);
      return;
    case 29:
      StoreS32(base, kMatchStartStep, 0);
      Store8(base, kNetNoticePending, 0);
      return;
    case 30:
      slots::FoundGamesClear.Call(ctx, base);
      StoreS32(base, kLanJoinState, 0);
      return;
    case 34:
    case 35:
      // The first row of the page, none selected, the cursor beside it.
      StoreS32(base, screen == 34 ? kControlsSelectedRow : kOptionsSelectedRow, -1);
      // This position lasts only on a fresh entry. When the screen is reached by going back,
      // change_screen puts the saved cursor over it after enter returns, while the selected row
      // stays at -1.
      StoreF32(base, kFrontEndCursorX, LoadF32(base, screen == 34 ? kControlsLabelX : kOptionsLabelX) - kCursorInset);
      StoreF32(base, kFrontEndCursorY, LoadF32(base, screen == 34 ? kControlsFirstRowY : kOptionsRowBaseY) + kCursorDrop);
      return;
    case 36:
      StoreS32(base, kInfoPageIndex, 0);
      return;
    case 40:
      StoreS32(base, kSessionSearchState, 0);
      return;
    case 41:
      StoreS32(base, kQuickSearchState, 0);
      return;
    case 42:
      slots::PropertySetBool.Call(ctx, base, Load32(base, kLobbyManagerInstance), static_cast<uint32_t>(0));
      return;
    default:
      run(ctx, base, h->enter);
  }
}

// Called while the old screen is still the current one. As in enter, an inline case takes the
// place of the table's leave handler.
void leave(PPCContext& ctx, uint8_t* base, int32_t screen) {
  const Handlers* h = handlers(screen);
  if (h == nullptr) return;
  switch (screen) {
    case 5:
      // Screen 5 clears its own word and then shares screen 1's step, since both give up the same
      // model record.
      StoreS32(base, kTitleScreensWord, 0);
      [[fallthrough]];
    case 1: {
      const uint32_t model = Load32(base, kFirstScreenModel);
      slots::ModelRecordClearHeader.Call(ctx, base, model);
      return;
    }
    case 30:
      // The found games are cleared on the way in and again on the way out, so no list outlasts a
      // visit to this screen.
      slots::FoundGamesClear.Call(ctx, base);
      StoreS32(base, kLanJoinState, 0);
      return;
    case 40:
    case 41:
      // The running search is reset through the network object first, and then the state word of
      // whichever of the two search screens is being left.
      reset_search(ctx, base);
      StoreS32(base, screen == 40 ? kSessionSearchState : kQuickSearchState, 0);
      return;
    default:
      run(ctx, base, h->leave);
  }
}

// The history is an array of 4-byte screen ids, so entry 3 lies 12 bytes in. Zero marks a free
// entry. Neither helper checks the range, so callers must keep the entry below
// kScreenHistoryLength.
uint32_t history(const uint8_t* base, int32_t entry) { return Load32(base, kScreenHistory + 4 * entry); }
void set_history(uint8_t* base, int32_t entry, int32_t screen) { StoreS32(base, kScreenHistory + 4 * entry, screen); }

bool stick_moves(PPCContext& ctx, uint8_t* base, int32_t pad) {
  return slots::MenuStickSample.Call(ctx, base, pad) != 0;
}
// The mask has all 32 bits set, so a single held button of whatever kind is enough.
bool holds_any(PPCContext& ctx, uint8_t* base, int32_t pad) {
  return slots::PadButtonsHeld.Call(ctx, base, static_cast<uint32_t>(pad), 0xFFFFFFFFu) != 0;
}

// Reloads the countdown, which FrontEndUpdateDispatch lowers by one per update until it reaches
// zero.
void start_indicator(uint8_t* base) { Store32(base, kPadIndicatorTimer, Load32(base, kPadIndicatorPeriod)); }

// Only screen 37 has an owner. The card's player state leads to a player, then to that player's
// slot, then to the pad in user_index; -1 means no owner, either on other screens or when no slot
// is found.
int32_t owner_pad(PPCContext& ctx, uint8_t* base) {
  if (LoadS32(base, draw::kCurrentScreen) != 37) return -1;
  const uint32_t player = slots::NetPlayerSettingGet.Call(ctx, base, Load32(base, kCardPlayerState));
  const uint32_t slot = slots::PlayerSlotByPlayer.Call(ctx, base, player);
  return slot != 0 ? View<PlayerSlot>(base, slot).user_index : -1;
}

// Which pad drives the menus: the first pad used, the card's owner, the menu
// player coming back, or after a long idle spell another pad in play.
void follow_menu_pad(PPCContext& ctx, uint8_t* base) {
  if (slots::ScreenAllowsPadTakeover.Call(ctx, base,
                                          static_cast<int32_t>(Load32(base, draw::kCurrentScreen))) == 0) return;
  const int32_t owner = owner_pad(ctx, base);
  const int32_t player = LoadS32(base, kMenuPlayerIndex), pad = LoadS32(base, kMenuPadWord);
  // No menu player yet: the lowest-numbered pad with a button held or a stick moved becomes both
  // menu player and menu pad. This branch returns either way, so the rules below can rely on a
  // valid player.
  if (player < 0) {
    for (int32_t p = 0; p < 4; ++p)
      if (stick_moves(ctx, base, p) || holds_any(ctx, base, p)) {
        StoreS32(base, kMenuPlayerIndex, p);
        StoreS32(base, kMenuPadWord, p);
        return;
      }
    return;
  }
  // The card's owner takes over by stick only; buttons do not count. kMenuPlayerIndex is left
  // alone, which is what lets the menu player reclaim the pad by the next rule.
  if (owner != -1 && owner != pad && stick_moves(ctx, base, owner)) {
    StoreS32(base, kMenuPadWord, owner);
    start_indicator(base);
    return;
  }
  const int32_t idle = LoadS32(base, kMenuIdleFrames);
  // The menu player takes the pad back by moving the stick, unless the card's owner has it and was
  // active lately. With player 0 and owner 1 driving, pad 0 is ignored until the idle count
  // exceeds kPadOwnerGrace.
  if (pad != player && stick_moves(ctx, base, player) && !(pad == owner && idle <= kPadOwnerGrace)) {
    StoreS32(base, kMenuPadWord, player);
    start_indicator(base);
    return;
  }
  // Two cases get past this line: the one update where the idle count equals kPadIdleRumble, and
  // every update after it exceeds kPadIdleTakeover.
  if (idle != kPadIdleRumble && idle <= kPadIdleTakeover) return;
  const uint32_t network = slots::NetMultiplayerFlagGet.Call(ctx, base);
  // The loop does not stop at the first match, so when two pads move in the same takeover update
  // the higher-numbered one ends up in charge.
  for (int32_t p = 0; p < 4; ++p) {
    // While user assignment is active, a pad with no player (-1) cannot take over. A network flag
    // of 2 rules out all four pads, and a flag of 1 rules out those the player query answers with
    // 0.
    if (Load8(base, kUserAssignmentActive) != 0 && LoadS32(base, kUserPlayerIndex + 4 * p) == -1) continue;
    if (network == 2) continue;
    if (network == 1 && slots::NetPlayerQueryForMenu.Call(ctx, base, static_cast<int32_t>(p)) == 0)
      continue;
    if (!stick_moves(ctx, base, p)) continue;
    if (idle == kPadIdleRumble) {
      // The rumble goes to the pad that now drives the menu, not to the one being moved, and
      // control does not change hands.
      slots::PadRumble.Call(ctx, base, static_cast<int32_t>(Load32(base, kMenuPadWord)), kRumbleTime);
    } else {
      StoreS32(base, kMenuPadWord, p);
      // Unlike the two handovers above, this one also replaces the menu player, so the former
      // player has no claim to return.
      StoreS32(base, kMenuPlayerIndex, p);
      start_indicator(base);
    }
  }
}

// One back step over the history; true when it put a new entry in place.
bool back_step(PPCContext& ctx, uint8_t* base) {
  const int32_t n = static_cast<int32_t>(slots::ScreenHistoryDepth.Call(ctx, base));
  int32_t target = LoadS32(base, kBackReplaceScreen);
  bool fresh = false;
  if (n >= 2) {
    // The replacement screen applies only to the last step of a multi-step return, because
    // change_screen lowers kBackSteps after each call. From history 7, 8, 16 with one step and no
    // replacement, entry 2 is cleared and screen 8 becomes current.
    if (target != 0 && LoadS32(base, kBackSteps) < 2) {
      // If the replacement is already the entry below, the top entry is just dropped, so the
      // screen does not appear twice in a row. From 7, 8, 16, replacement 8 leaves 7, 8, while
      // replacement 27 leaves 7, 8, 27 and counts as fresh.
      if (static_cast<int32_t>(history(base, n - 2)) == target) {
        set_history(base, n - 1, 0);
      } else {
        set_history(base, n - 1, target);
        fresh = true;
      }
      StoreS32(base, draw::kCurrentScreen, target);
      StoreS32(base, kBackReplaceScreen, 0);
    } else {
      set_history(base, n - 1, 0);
      StoreS32(base, draw::kCurrentScreen, static_cast<int32_t>(history(base, n - 2)));
    }
  } else {
    // With no earlier entry to return to, the replacement or else the fallback screen becomes
    // entry 0. A fallback of 0 leaves that entry free for the next request. The step still counts
    // as a return, not as fresh.
    const int32_t s = target != 0 ? target : LoadS32(base, kBackFallbackScreen);
    StoreS32(base, draw::kCurrentScreen, s);
    set_history(base, 0, s);
    StoreS32(base, kBackReplaceScreen, 0);
  }
  return fresh;
}

// Acts on three request words. A jump to 13 leaves the old screen and makes the transit current;
// FrontEndUpdateDispatch counts the transit out and turns the jump into a request; the next call
// then adds 13 to the history and enters it. Requests and back steps set directly skip the
// transit.
void change_screen(PPCContext& ctx, uint8_t* base) {
  if (LoadS32(base, kJumpScreen) < 0 && LoadS32(base, kRequestedScreen) < 0 && LoadS32(base, kBackSteps) == 0) return;
  const int32_t current = LoadS32(base, draw::kCurrentScreen);
  // During the transit the old screen has already had its cursor saved and its leave step run, so
  // neither may happen a second time.
  if (current != kTransitScreen) {
    if (current >= 0 && current <= kScreenCount) {
      // The saved cursors are indexed by the id itself, not id minus 1, so these tables need
      // kScreenCount + 1 entries.
      StoreF32(base, kSavedCursorX + 4 * current, LoadF32(base, kFrontEndCursorX));
      StoreF32(base, kSavedCursorY + 4 * current, LoadF32(base, kFrontEndCursorY));
    }
    leave(ctx, base, current);
    if (LoadS32(base, kJumpScreen) >= 0) {
      StoreS32(base, kScreenTicks, 0);
      StoreS32(base, draw::kCurrentScreen, kTransitScreen);
    }
  }
  // A jump on its own stops here and waits in the transit.
  if (LoadS32(base, kRequestedScreen) < 0 && LoadS32(base, kBackSteps) == 0) return;

  bool fresh = false;
  while (LoadS32(base, kBackSteps) != 0) {
    // back_step stands first so that it runs on every pass; the other way round, one true result
    // would skip the remaining steps. kBackSteps must be positive, since the loop counts down to
    // exactly zero.
    fresh = back_step(ctx, base) || fresh;
    StoreS32(base, kBackSteps, LoadS32(base, kBackSteps) - 1);
  }
  const int32_t requested = LoadS32(base, kRequestedScreen);
  // Zero marks a free history entry, so a request of 0 is not recorded and leaves the current
  // screen as it is.
  if (requested > 0) {
    int32_t free = 0;
    while (free < static_cast<int32_t>(kScreenHistoryLength) && history(base, free) != 0) ++free;
    // The request goes into the first free entry; when the history is full, entry 0 is overwritten
    // instead.
    set_history(base, free == static_cast<int32_t>(kScreenHistoryLength) ? 0 : free, requested);
    StoreS32(base, draw::kCurrentScreen, requested);
    fresh = true;
  }
  // Both words are cleared before enter runs, so a request made by an enter handler survives for
  // the next update.
  StoreS32(base, kBackSteps, 0);
  StoreS32(base, kRequestedScreen, -1);
  const int32_t now = LoadS32(base, draw::kCurrentScreen);
  enter(ctx, base, now);
  // Only a return restores the saved cursor, and it must follow enter, which may have placed the
  // cursor itself.
  if (!fresh && now >= 0 && now <= kScreenCount) {
    StoreF32(base, kFrontEndCursorX, LoadF32(base, kSavedCursorX + 4 * now));
    StoreF32(base, kFrontEndCursorY, LoadF32(base, kSavedCursorY + 4 * now));
  }
  // A start position at or above the threshold overrides both the restored cursor and enter's own,
  // separately for each axis. It is then reset to kCursorNoStart so that it applies once.
  const std::pair<uint32_t, uint32_t> starts[] = {{kMenuHighlightX, kFrontEndCursorX}, {kMenuHighlightY, kFrontEndCursorY}};
  for (const auto& [start, cursor] : starts)
    if (LoadF32(base, start) >= kCursorStartThreshold) {
      StoreF32(base, cursor, LoadF32(base, start));
      StoreF32(base, start, kCursorNoStart);
    }
}

// Where the front end returns once the mission run hands back.
void mission_run_update(PPCContext& ctx, uint8_t* base) {
  // A nonzero answer sends the front end back to screen 1 whatever the mode. The jumps set in this
  // routine are acted on by change_screen in a later update.
  if (slots::FrontEndScreen12Update.Call(ctx, base) != 0) {
    StoreS32(base, kJumpScreen, 1);
    return;
  }
  if (LoadS32(base, kFrontEndMode) == kNetworkMode) {
    // The first network pass only sets this byte; the jump is made on a pass that finds it already
    // set.
    if (Load8(base, kScreen12Byte) == 0) {
      Store8(base, kScreen12Byte, 1);
      return;
    }
    const int32_t to = LoadS32(base, kFrontEndNetState);
    if (to == 12 || to == 26) StoreS32(base, kGameStartFlag, 1);
    StoreS32(base, kJumpScreen, to);
    return;
  }
  if (LoadS32(base, kSelectedStage) == kLastStage) {
    StoreS32(base, kPresentationAfterMission, 1);
    StoreS32(base, kPresentationIndex, 0);
    // The back step takes the mission run out of the history, while the jump word stays set and is
    // carried out afterwards. If nothing lies below, the fallback of 0 frees entry 0, where screen
    // 25 then goes.
    StoreS32(base, kBackSteps, 1);
    StoreS32(base, kBackFallbackScreen, 0);
    StoreS32(base, kJumpScreen, 25);
  } else {
    StoreS32(base, kJumpScreen, 13);
  }
}

}  // namespace

// The order matters: the idle count is updated before follow_menu_pad reads it, and the screen
// change comes before the handler, so a new screen gets its first update at once while a request
// made by a handler waits for the next update.
TB_GUEST_SIGNED_FUNCTION(FrontEndUpdateDispatch) {
  menu_aspect(ctx, base);
  menu_viewport(ctx, base);
  // The aspect and viewport are already set by now; an active overlay holds back the timers, the
  // pad choice, screen changes and screen handlers.
  if (slots::TimedOverlayActive.Call(ctx, base) != 0) return;
  TB_CALL(PostNetworkStatusMessages);
  if (LoadS32(base, kPadIndicatorTimer) > 0) StoreS32(base, kPadIndicatorTimer, LoadS32(base, kPadIndicatorTimer) - 1);
  const int32_t pad = LoadS32(base, kMenuPadWord);
  // Only the pad now driving the menu resets the idle count; activity on other pads does not.
  if (holds_any(ctx, base, pad) || stick_moves(ctx, base, pad)) StoreS32(base, kMenuIdleFrames, 0);
  else StoreS32(base, kMenuIdleFrames, LoadS32(base, kMenuIdleFrames) + 1);
  follow_menu_pad(ctx, base);
  change_screen(ctx, base);

  const int32_t screen = LoadS32(base, draw::kCurrentScreen);
  if (screen == kTransitScreen) {
    StoreS32(base, kScreenTicks, LoadS32(base, kScreenTicks) + 1);
    // change_screen has already run in this update, so the request made here is entered on the
    // next one.
    if (LoadS32(base, kScreenTicks) == kTransitUpdates) {
      StoreS32(base, kRequestedScreen, LoadS32(base, kJumpScreen));
      StoreS32(base, kJumpScreen, -1);
    }
  } else if (screen == kMissionRunScreen) {
    mission_run_update(ctx, base);
  } else if (const Handlers* h = handlers(screen)) {
    run(ctx, base, h->update);
  }
}

// Field of view, range and viewport must all be set before ApplyViewportAndProjection, and the
// view applied before the handler draws. Drawing does not check the timed overlay, and during the
// transit, which has no draw handler, only this setup runs.
TB_GUEST_SIGNED_FUNCTION(FrontEndDrawDispatch) {
  menu_aspect(ctx, base);
  const int32_t screen = LoadS32(base, draw::kCurrentScreen);
  slots::ViewportSetFloat8.Call(ctx, base, screen == 25 ? kPresentationFieldOfView : kMenuFieldOfView);
  slots::ViewportSetRange.Call(ctx, base, kMenuNear, kMenuFar);
  slots::ViewportSetWord36.Call(ctx, base, 0u);
  menu_viewport(ctx, base);
  TB_CALL(ApplyViewportAndProjection);
  TB_CALL(ApplyViewRender);
  if (const Handlers* h = handlers(screen)) run(ctx, base, h->draw);
}
