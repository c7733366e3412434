// Each place through which a game folder reaches a routine above it holds
// that routine's own slot once the program started: a place left empty
// stops the game's call, and two places of one signature filled the other
// way round (the two volume reads) would pass every type check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "active_objects/upper_calls.h"
#include "ai_commands/upper_calls.h"
#include "core_view/upper_calls.h"
#include "debug_menu/debug_menu.h"
#include "front_end_lobby/upper_calls.h"
#include "front_end_menus/front_end_menus.h"
#include "front_end_menus/upper_calls.h"
#include "front_end_setup/upper_calls.h"
#include "game_audio/upper_calls.h"
#include "game_hooks/game_hooks.h"
#include "game_menus/upper_calls.h"
#include "game_pads/upper_calls.h"
#include "net_replication/upper_calls.h"
#include "player_control/upper_calls.h"
#include "players/upper_calls.h"
#include "render_draw/upper_calls.h"

namespace tb {
namespace {

// One row of the check: the slot a place holds now beside the slot it has to hold. Both are
// references, so taking their address gives the slot object itself, and copying a row into the
// vector still refers to the same two slots. Held by value, each row would have copies with
// addresses of their own and could never match.
struct Place {
  // Used only in the failure message. Two places are both called debug_menu_is_open, so their
  // labels add the owner, pads or set-up, to tell them apart.
  const char* name;
  const rex::GuestFunctionSlot& filled;
  const rex::GuestFunctionSlot& routine;
};

// A plain test without a bench: it fills no place and calls no routine, and only reads what the
// program's start-up left behind.
TEST(HookPlaces, EachPlaceHoldsTheRoutineItNames) {
  // A place is checked only if it has a row here, so a new one needs its own. Pair it by the
  // routine it must reach, not by likeness of names: item_hidden holds MainMenuItemVisibleHook and
  // item_drawn holds EmptyMenuHook. One routine may also serve several places, as DebugMenuIsOpen
  // does.
  const std::vector<Place> places = {
      {"near_plane", ViewCallsUp().near_plane.slot(), slots::NearPlaneHook},
      {"audio_distance_scale", AudioCallsUp().audio_distance_scale.slot(), slots::SetAudioDistanceScale},
      {"hit_sound_unpositioned", AudioCallsUp().hit_sound_unpositioned.slot(), slots::HitSoundUnpositionedHook},
      {"match_music", AudioCallsUp().match_music.slot(), slots::tb_match_music},
      {"float_from_record", DrawCallsUp().float_from_record.slot(), slots::FloatFromRecordHook},
      {"force_option_bit3", PlayersCallsUp().force_option_bit3.slot(), slots::ForceOptionBit3Hook},
      {"player_outline", ActiveObjectsCallsUp().player_outline.slot(), slots::PlayerOutlineHook},
      {"sound_at_current_player", ActiveObjectsCallsUp().sound_at_current_player.slot(),
       slots::PlaySoundAtCurrentPlayer},
      {"music_xtrack_play", AiCommandsCallsUp().music_xtrack_play.slot(), slots::tb_music_xtrack_play},
      {"music_xtrack_stop", AiCommandsCallsUp().music_xtrack_stop.slot(), slots::tb_music_xtrack_stop},
      {"network_hit_sound", PlayerControlCallsUp().network_hit_sound.slot(), slots::PlayNetworkHitSound},
      {"hit_sound_override_active", PlayerControlCallsUp().hit_sound_override_active.slot(),
       slots::HitSoundOverrideActive},
      {"record_mission_result", PlayerControlCallsUp().record_mission_result.slot(), slots::RecordMissionResult},
      {"respawn_pickup", ReplicationCallsUp().respawn_pickup.slot(), slots::RespawnPickupHook},
      {"remote_fire_sound", ReplicationCallsUp().remote_fire_sound.slot(), slots::RemoteFireSoundHook},
      {"pads' debug_menu_is_open", PadCallsUp().debug_menu_is_open.slot(), slots::DebugMenuIsOpen},
      {"set-up's debug_menu_is_open", SetupScreensCallsUp().debug_menu_is_open.slot(), slots::DebugMenuIsOpen},
      {"lobby_check", LobbyScreensCallsUp().lobby_check.slot(), slots::LobbyCheckHook},
      {"player_card_state", LobbyScreensCallsUp().player_card_state.slot(), slots::PlayerCardStateHook},
      {"item_skip", MainMenuCallsUp().item_skip.slot(), slots::MainMenuItemSkipHook},
      {"item_hidden", MainMenuCallsUp().item_hidden.slot(), slots::MainMenuItemVisibleHook},
      {"item_drawn", MainMenuCallsUp().item_drawn.slot(), slots::EmptyMenuHook},
      {"draw_loop", MainMenuCallsUp().draw_loop.slot(), slots::MainMenuDrawLoopHook},
      {"options_row_wrap", MenusCallsUp().options_row_wrap.slot(), slots::OptionsRowWrapHook},
      {"option_row_loop", MenusCallsUp().option_row_loop.slot(), slots::OptionRowLoopHook},
      {"main_list_step", MenusCallsUp().main_list_step.slot(), slots::MainListStepHook},
      {"main_cursor_down", MenusCallsUp().main_cursor_down.slot(), slots::MainCursorDownHook},
      {"main_cursor_up", MenusCallsUp().main_cursor_up.slot(), slots::MainCursorUpHook},
      {"volume_a_read", MenusCallsUp().volume_a_read.slot(), slots::VolumeAReadHook},
      {"volume_a_write", MenusCallsUp().volume_a_write.slot(), slots::VolumeAWriteHook},
      {"music_volume_read", MenusCallsUp().music_volume_read.slot(), slots::MusicVolumeReadHook},
      {"music_volume_write", MenusCallsUp().music_volume_write.slot(), slots::MusicVolumeWriteHook},
  };
  // The comparison is by address, so two slots of the same type still differ. If volume_a_read and
  // music_volume_read were exchanged, both rows would fail, each message naming the other's
  // routine. EXPECT lets the loop go on, so one run reports every wrong place.
  for (const Place& p : places)
    EXPECT_EQ(&p.filled, &p.routine) << p.name << " holds " << p.filled.name() << ", not " << p.routine.name();
}

}  // namespace
}  // namespace tb
