#pragma once
// What the placed things ask of the layers above them: a door's state sent
// through the network object table, a new inventory list emptied by the
// player's control, and the mode's item slots from the menus' mode table; the
// active list, the rooms and the positions that the placed things' passes keep;
// the AI's lists, flags and script runners; the characters' slots and hits; the
// effects' impact marks and tracers; the player's items, messages, hits and HUD
// lines. The places are filled at start-up by
// the folder that builds each routine (architecture page, "Calls up through
// an interface").
#include "tb_pch/guest_signature.h"

namespace tb {

struct StageObjectsUpperCalls {
  // () -> the network object table.
  UpperRoutine<uint32_t()> net_object_table_addr;
  // (table, open, object id, swing, lead): the door's state property set.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> object_state_send;
  // (): the current player's inventory list emptied, its entries freed.
  UpperRoutine<void()> clear_player_inventory;
  // () -> the item slots of the game mode being played.
  UpperRoutine<uint32_t()> current_mode_item_slots;
  // The placed things' list, rooms and positions, which an object's set-up, drop,
  // hand-over and hits keep: (position, kind) the plain removal; a held
  // object's release step; a position's base height, ground, type step and
  // collidability; the room tables and a position's rooms.
  UpperRoutine<void(uint32_t, uint32_t)> remove_object_plain;
  UpperRoutine<void(uint32_t)> object_state_release_step;
  UpperRoutine<double(uint32_t)> position_base_height;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t)> position_ground_value;
  UpperRoutine<void(uint32_t, uint32_t)> position_type_step;
  UpperRoutine<void(uint32_t, uint32_t)> set_position_enabled;
  UpperRoutine<void()> allocate_room_tables;
  UpperRoutine<void(uint32_t, uint32_t)> position_room_step_b;
  UpperRoutine<uint32_t(uint32_t, uint32_t)> room_lists_intersect;
  UpperRoutine<void(uint32_t)> update_position_rooms;
  UpperRoutine<void(uint32_t)> update_position_rooms_b;
  // The active list: a free position taken, appended, removed, released,
  // attached to its holder (child, parent) and detached, its flag 4.
  UpperRoutine<void(uint32_t)> active_list_append;
  UpperRoutine<void(uint32_t)> active_list_remove;
  UpperRoutine<void(uint32_t, uint32_t)> attach_child_position;
  UpperRoutine<void(uint32_t)> clear_position_flag4;
  UpperRoutine<void(uint32_t)> detach_position_from_parent;
  UpperRoutine<void(uint32_t)> release_position;
  UpperRoutine<void(uint32_t)> set_position_flag4;
  UpperRoutine<uint32_t()> take_free_position;
  // The AI: an AI list by its number, a global flag test, the stage's script
  // runners made.
  UpperRoutine<uint32_t(uint32_t)> find_ai_list;
  UpperRoutine<uint32_t(uint32_t)> ai_global_flags_test;
  UpperRoutine<void()> create_stage_script_runners;
  // The characters: a slot by its id, the slots made and counted, a
  // character's held item (character, hand), hit part, reference point and
  // last wall crossing, a guard spawned from the stage's set-up, the ray test
  // in the ground plane.
  UpperRoutine<uint32_t(uint32_t)> find_character_slot_by_id;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t)> last_hit_wall_crossing;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t)> spawn_guard_from_setup;
  UpperRoutine<uint32_t()> character_slot_count;
  UpperRoutine<void(uint32_t, uint32_t)> character_reference_point;
  UpperRoutine<void(int32_t)> alloc_character_slots;
  UpperRoutine<uint32_t(uint32_t, uint32_t)> character_held_item;
  UpperRoutine<uint32_t(uint32_t, uint32_t)> character_hit_part;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> intersect_line_with_ray_xz;
  // (position, side): a thing's impact marks cleared; (tracer, on): a held gun's
  // tracer drawn.
  UpperRoutine<void(uint32_t, uint32_t)> clear_impact_marks;
  UpperRoutine<void(uint32_t, uint32_t)> draw_tracer;
  // The player: an item given, an on-screen message, a hit taken, the set-up
  // value the armour text reads, the HUD's number and text lines, an item's
  // asset loaded for the stage.
  UpperRoutine<uint32_t(uint32_t)> give_inventory_item;
  UpperRoutine<void(uint32_t)> show_on_screen_message;
  UpperRoutine<void(float, float, float, int32_t, uint32_t)> player_take_hit;
  UpperRoutine<uint32_t()> game_setup_value_is_three_or_one;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> hud_number_text;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> hud_text_line;
  UpperRoutine<uint32_t(uint32_t)> ensure_item_asset_loaded;
};

inline StageObjectsUpperCalls& StageObjectsCallsUp() {
  static constinit StageObjectsUpperCalls places{};
  return places;
}

}  // namespace tb
