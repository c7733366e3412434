// With tb_debug_state_frames at N > 0, one log line every N frames on a
// stage: the first player's place, facing, room, items and hands, the first
// door, whether the first kind-8 item still lies in the world, the first
// character and its animation's frame, the pause, the objectives, where the
// door and the character stand on the screen, the second player's place and
// facing with the slot whose view fills the screen, the first hand's state,
// the in-game menu's item while it is open and, in a match, the pause menu's
// row while the own player has it open; on the front end the lines name its screen, the timed message it
// shows and where its pointer is, with the main menu's item, the stage
// grid's cell and the difficulty's row under it and the briefing's chosen
// difficulty (a run's steps and pictures of the menus, and its
// script's waits); a stage's last frames, once a switch is asked for, are
// logged each.
// A run without a display (the synthetic
// game's scripted play) checks each step of play on these lines.
#include "active_objects/active_objects.h"  // ObjectiveStatus, AllObjectivesComplete
#include "character_models/animated_model.h"
#include "front_end_menus/front_end_state.h"  // kHoveredItem
#include "world_records/world_records.h"   // PositionRecord, kActiveHeadWord
#include "game_items/items.h"  // HandBlock
#include "game_menus/pause_menu.h"  // PauseFields
#include "player_control/inventory.h"
#include "player_control/player_view.h"  // kViewMode
#include "stage_objects/object_records.h"   // DoorRecord
#include "stage_objects/setup_records.h"    // kLastObjectiveIndex, kObjectiveCount
#include "stage_objects/objectives.h"
#include "render_text/render_text.h"  // TimedMessageRecord
#include "front_end_lobby/network_front.h"  // the lobby's host object and start flags
#include "front_end_setup/later_screens.h"  // kLanJoinState
#include "net_records/net_player_table.h"   // NetPlayerProperty
#include "net_records/properties.h"         // kPropertyValueAt
#include "net_session/discovery.h"          // the found games
#include "players/present_players.h"        // FindNetPlayerStateForPlayer
#include "rex/logging.h"
#include "tb_hooks/game_words.h"
#include "tb_hooks/hook_settings.h"
#include "tb_hooks/step_pictures.h"
#include "tb_hooks/host_tick.h"
#include "tb_hooks/input_script.h"
#include "tb_hooks/screen_boxes.h"
#include "tb_hooks/state_log.h"
#include "tb_hooks/input_flags.h"
#include "tb_hooks/watch_pointer.h"

namespace tb::hooks {
namespace {

// Walks of guest lists stop here: a broken chain must not hold the frame.
constexpr uint32_t kWalkLimit = 1024;

// Set-up kind of an item lying in the world to be picked up.
constexpr uint8_t kPickupKind = 8;

// A hand block's byte the hand's drawing sets while it shows the item, and
// the item's model record there.
constexpr uint32_t kHandModelShown = 23, kHandModelRecord = 768;

uint32_t g_frames = 0;

// The first door's position record.
uint32_t first_door(const uint8_t* base) {
  uint32_t at = Load32(base, kActiveHeadWord);
  for (uint32_t n = 0; at != 0 && n < kWalkLimit; ++n, at = View<PositionRecord>(base, at).next) {
    const auto& p = View<PositionRecord>(base, at);
    if (p.type == kThingDoor && p.owner != 0) return at;
  }
  return 0;
}

// Whether a kind-8 item (a pickup) is still placed in the world.
bool pickup_in_world(const uint8_t* base) {
  uint32_t at = Load32(base, kActiveHeadWord);
  for (uint32_t n = 0; at != 0 && n < kWalkLimit; ++n, at = View<PositionRecord>(base, at).next) {
    const auto& p = View<PositionRecord>(base, at);
    if ((p.type == kThingObject || p.type == kThingModelObject) && p.owner != 0 &&
        View<ObjectRecord>(base, p.owner).kind == kPickupKind)
      return true;
  }
  return false;
}

uint32_t first_character(const uint8_t* base) {
  const uint32_t slots = Load32(base, kChrSlotsWord);
  const int32_t count = LoadS32(base, kChrSlotCountWord);
  if (slots == 0) return 0;
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(kWalkLimit); ++i) {
    const uint32_t chr = slots + kCharacterRecordSize * static_cast<uint32_t>(i);
    if (View<CharacterRecord>(base, chr).model != 0) return chr;
  }
  return 0;
}

int32_t inventory_entries(const uint8_t* base, const PlayerRecord& pl) {
  const uint32_t head = pl.inventory_head;
  if (head == 0) return 0;
  int32_t n = 0;
  uint32_t at = head;
  do {
    ++n;
    at = View<InventoryEntry>(base, at).next;
  } while (at != 0 && at != head && n < static_cast<int32_t>(kWalkLimit));
  return n;
}

// The network players of the game's four player numbers.
uint32_t network_player_count(rex::PPCContext& ctx, uint8_t* base) {
  uint32_t n = 0;
  for (uint32_t slot = 0; slot < 4; ++slot) n += slots::FindNetPlayerStateForPlayer.Call(ctx, base, slot) != 0;
  return n;
}

// The slot of the player whose view is the first on the screen, -1 for none.
int32_t own_slot(const uint8_t* base) {
  const uint32_t own = FirstViewPlayer(base);
  for (uint32_t i = 0; own != 0 && i < kMaxLocalPlayers; ++i)
    if (PlayerRecordAddress(base, i) == own) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

std::string StateLine(rex::PPCContext& ctx, uint8_t* base) {
  std::string line = fmt::format("stage {}", LoadS32(base, kCurrentStage));
  const uint32_t player = PlayerRecordAddress(base, 0);
  if (player != 0) {
    const auto& pl = View<PlayerRecord>(base, player);
    // The room of the floor tile the player stands on.
    const uint32_t floor = pl.floor_triangle;
    const int32_t room = floor != 0 ? Load8(base, floor + 3) : -1;
    line += fmt::format(" player {:.1f} {:.1f} room {} view {}", pl.position[0].get(), pl.position[2].get(), room,
                        LoadS32(base, kViewMode));
    // The first hand's item and rounds, and every round of the pool.
    const auto& hand = View<items::HandBlock>(base, player + items::kPlayerHandBlocks);
    int64_t pool = 0;
    for (uint32_t type = 0; type < kAmmoTypes; ++type) pool += pl.ammo[type];
    line += fmt::format(" yaw {:.1f} health {:.2f} dead {} items {} hand {} rounds {} ammo {} menu {}", pl.yaw.get(),
                        pl.health.get(), pl.death_state.get(), inventory_entries(base, pl), hand.item.get(),
                        hand.rounds.get(), pool, pl.menu_state.get());
  }
  uint32_t door_model = 0, door_position = 0;
  if (const uint32_t door_at = first_door(base); door_at != 0) {
    const auto& d = View<DoorRecord>(base, View<PositionRecord>(base, door_at).owner);
    line += fmt::format(" door {} open {:.2f}", d.state, d.open.get());
    door_model = d.object.model;
    door_position = door_at;
  }
  line += fmt::format(" pickup {}", pickup_in_world(base) ? 1 : 0);
  uint32_t guard_model = 0, guard_position = 0;
  if (const uint32_t chr = first_character(base); chr != 0) {
    const auto& c = View<CharacterRecord>(base, chr);
    const uint32_t pos = c.position;
    guard_model = c.model;
    guard_position = pos;
    line += fmt::format(" guard action {} damage {:.2f} of {:.2f} ai {}", c.action, c.damage.get(),
                        c.amount256.get(), c.ai_offset.get());
    // The frame of its animation: how far a fall has laid the body down.
    if (guard_model != 0) line += fmt::format(" pose {:.1f}", View<AnimatedModel>(base, guard_model).current.frame.get());
    if (pos != 0) line += fmt::format(" at {:.1f} {:.1f}", View<PositionRecord>(base, pos).x.get(),
                                      View<PositionRecord>(base, pos).z.get());
  }
  line += fmt::format(" pause {}", LoadS32(base, kPauseWord));
  const int32_t objectives = LoadS32(base, kLastObjectiveIndex) + 1;
  if (objectives > 0 && objectives <= static_cast<int32_t>(kObjectiveCount)) {
    int32_t done = 0;
    for (int32_t i = 0; i < objectives; ++i)
      done += static_cast<uint32_t>(slots::ObjectiveStatus.Call(ctx, base, i)) == 1 ? 1 : 0;
    line += fmt::format(" objectives {} of {}", done, objectives);
  }
  // The view's tint (1 black, 0 none): a step that takes a picture of the
  // stage waits until the stage's fade from black has ended.
  if (player != 0) line += fmt::format(" tint {:.2f}", View<PlayerRecord>(base, player).tint_alpha.get());
  // Where the door and the guard stand in the first player's view.
  if (player != 0) {
    const uint32_t projection = Load32(base, player + kPlayerViewBlockOffset + offsetof(PlayerViewBlock, projection));
    line += fmt::format(" boxes door {} guard {}",
                        ScreenBoxText(ThingScreenBox(ctx, base, door_position, door_model, projection)),
                        ScreenBoxText(ThingScreenBox(ctx, base, guard_position, guard_model, projection)));
    // The first hand's item where its drawing last placed it, while shown.
    const uint32_t hand = items::HandBlockAddress(player, 0);
    const uint32_t held = Load8(base, hand + kHandModelShown) != 0 ? hand + kHandModelRecord : 0;
    line += fmt::format(" weapon {}", ScreenBoxText(HeldItemScreenBox(base, held, projection)));
  }
  // In a network match one of the two slots is the other console's player
  // as this console plays it back; the match's network players (fewer once
  // a console is removed) come first.
  const uint32_t other = PlayerRecordAddress(base, 1);
  // The slot whose view fills this console's screen: its own player's.
  const int32_t own = other != 0 ? own_slot(base) : -1;
  if (other != 0) {
    // A timed message over the match names its text (a network event the
    // match goes on after).
    if (slots::TimedMessageActive.Call(ctx, base) != 0)
      line += fmt::format(" message {}", View<TimedMessageRecord>(base, kTimedMessage).text_id.get());
    if (const uint32_t players = network_player_count(ctx, base); players != 0)
      line += fmt::format(" players {}", players);
    const auto& o = View<PlayerRecord>(base, other);
    line += fmt::format(" second {:.1f} {:.1f} yaw {:.1f}", o.position[0].get(), o.position[2].get(), o.yaw.get());
    if (own >= 0) line += fmt::format(" own {}", own);
  }
  // The first hand's state (0: idle, the item ready for use), so a step
  // that fires waits until the weapon is up.
  if (player != 0)
    line += fmt::format(" held {}", View<items::HandBlock>(base, player + items::kPlayerHandBlocks).state.get());
  // The in-game menu's main page item, while the menu is open.
  // With the page, its row, its focus and the key list's row while the
  // keyboard page shows (" capture" while a key is awaited).
  constexpr int32_t kMenuOpen = 5;
  if (player != 0 && View<PlayerRecord>(base, player).menu_state.get() == kMenuOpen) {
    const int32_t page = LoadS32(base, kInGameMenuPage);
    // The selected row's text pulses down to near its bar's colour: a step that
    // reads that row waits for the pulse's bright part.
    line += fmt::format(" pulse {}", Load32(base, kMenuPulseValue));
    line += fmt::format(" menu page {} row {} focus {}", page, LoadS32(base, kOptionsPageRow),
                        LoadS32(base, kInGameMenuFocus));
    const auto& keys = WatchRebindRows();
    if (page == 2 && Shared().options_page_settled && keys.selected)
      line += fmt::format(" keys {}{}", keys.selected(), keys.active && keys.active() ? " capture" : "");
    // What the controls and options pages change: the first profile's option
    // word, control layout and music and effects volumes.
    const uint32_t slot = FirstPlayerSlot(base);
    if (slot != 0 && (page == 2 || page == 3))
      line += fmt::format(" options {:x} layout {} volumes {} {}", Load32(base, slot + kSlotOptions),
                          Load8(base, slot + kSlotControlLayout) & 7, Load8(base, slot + kSlotVolumeB),
                          Load8(base, slot + kSlotVolumeA));
    line += fmt::format(" menu item {}", LoadS32(base, kInGameMenuRow));
  }
  // The pause menu of a game of several players while the own view's player
  // has it open: its selected row.
  if (own >= 0) {
    const auto& menu = PauseFields(base, PlayerRecordAddress(base, static_cast<uint32_t>(own)));
    if (menu.open != 0) line += fmt::format(" pause menu row {}", menu.row.get());
  }
  return line;
}

std::function<std::pair<int32_t, int32_t>()>& SettingsPageShown() {
  static std::function<std::pair<int32_t, int32_t>()> shown;
  return shown;
}

std::string FrontEndLine(const uint8_t* base, std::string_view shown) {
  const int32_t screen = LoadS32(base, kCurrentScreen);
  std::string line = fmt::format("stage {} screen {}{} cursor {:.0f} {:.0f}", LoadS32(base, kCurrentStage), screen, shown,
                                 LoadF32(base, kFrontEndCursorX), LoadF32(base, kFrontEndCursorY));
  if (screen == kMainMenuScreen) line += fmt::format(" item {}", LoadS32(base, fe::kHoveredItem));
  if (screen == kStageGridScreen) line += fmt::format(" cell {}", LoadS32(base, kStageGridCell));
  if (screen == kDifficultyScreen) line += fmt::format(" row {}", LoadS32(base, fe::kHoveredItem));
  if (screen == kBriefingScreen) line += fmt::format(" difficulty {}", LoadS32(base, kSelectedDifficulty));
  // The lists' highlighted rows: the multiplayer menu's entry (1, 2, 0 none),
  // host (1) or join (0), the options menu's, the controls' and the options
  // page's rows, with the port's page and its row under the pointer.
  int32_t item = 0;
  bool listed = true;
  switch (screen) {
    case kMultiplayerMenuScreen: item = LoadS32(base, kMultiplayerMenuHighlight); break;
    case kHostJoinScreen: item = Load8(base, kHostJoinHighlight); break;
    case kOptionsMenuScreen: item = LoadS32(base, kOptionsMenuHighlight); break;
    case kControlsScreen: item = LoadS32(base, kControlsHighlight); break;
    case kOptionsPageScreen: item = LoadS32(base, kOptionsRow); break;
    default: listed = false; break;
  }
  if (listed) {
    line += fmt::format(" item {}", item);
    if (screen == kOptionsPageScreen && SettingsPageShown()) {
      const auto [page, row] = SettingsPageShown()();
      if (page != 0) line += fmt::format(" page {} row {}", page, row);
    }
    if (Load32(base, kBackHighlight) != 0) line += " back";
    // What the controls and the options page change: the first profile's
    // option word and its music and effects volumes.
    const uint32_t slot = FirstPlayerSlot(base);
    if (slot != 0 && screen == kControlsScreen) line += fmt::format(" options {:x}", Load32(base, slot + kSlotOptions));
    if (slot != 0 && screen == kOptionsPageScreen)
      line += fmt::format(" volumes {} {}", Load8(base, slot + kSlotVolumeB), Load8(base, slot + kSlotVolumeA));
  }
  return line;
}

namespace {

// The network screens' players: on the set-up, the lobby and the card, the
// number of network players and how many of them other than the host have
// said they are ready; on the join list its state (1 searching, 2 listing,
// 3 joining, 4 a network event) and the games found.
std::string network_players(rex::PPCContext& ctx, uint8_t* base) {
  const int32_t screen = LoadS32(base, kCurrentScreen);
  if (screen == kLanJoinListScreen)
    return fmt::format(" list {} games {}", LoadS32(base, kLanJoinState), Discovery(base).count.get());
  if (screen != kNetSetupScreen && screen != kLobbyScreen && screen != kPlayerCardScreen) return {};
  const uint32_t host = netfront::LobbyHostObject(ctx, base);
  uint32_t players = 0, ready = 0;
  for (uint32_t slot = 0; slot < 4; ++slot) {
    const uint32_t o = slots::FindNetPlayerStateForPlayer.Call(ctx, base, slot);
    if (o == 0) continue;
    ++players;
    if (o != host && Load8(base, NetPlayerProperty(o, netfront::kStartFlagIndex) + kPropertyValueAt + 8) != 0) ++ready;
  }
  return fmt::format(" players {} ready {}", players, ready);
}

const bool g_filled = [] {
  AppendStep(TickSteps().frame_ticks, [](rex::PPCContext& ctx, uint8_t* base) {
    const int32_t every = Settings().debug_state_frames;
    if (every <= 0) return;
    const uint32_t frame = g_frames++;
    const int32_t stage = LoadS32(base, kCurrentStage);
    // A stage's last frames, once a switch is asked for, are logged each:
    // what ended it (a fall, an objective) lasts fewer frames than the step.
    const bool leaving = stage != kFrontEndStage && LoadS32(base, game_main::kNextStage) >= 0;
    if (frame % static_cast<uint32_t>(every) != 0 && !leaving) return;
    // The steps of a scripted run, and its input script's waits, are met on
    // the very lines logged here; a run's last step may be the return to the
    // front end.
    const auto log_line = [frame](const std::string& line) {
      rex::GetLogger("krnl")->info("{}", line);
      MeetStateLine(line, frame);
      ScriptStateLine(line);
    };
    if (stage != kFrontEndStage) {
      log_line(fmt::format("TBSTATE frame {} {}", frame, StateLine(ctx, base)));
    } else {
      // A timed message on the screen names its text.
      const std::string shown = slots::TimedMessageActive.Call(ctx, base) != 0
                                    ? fmt::format(" message {}", View<TimedMessageRecord>(base, kTimedMessage).text_id.get())
                                    : std::string();
      log_line(fmt::format("TBSTATE frame {} {}{}", frame, FrontEndLine(base, shown), network_players(ctx, base)));
    }
  });
  return true;
}();

}  // namespace
}  // namespace tb::hooks
