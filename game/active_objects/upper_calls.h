#pragma once
// What the placed things' passes ask of the layers above them: the stage
// object table with an object's damage and respawn state, and the events of a
// pickup, a respawn and an object's network event; the port's hooks: the
// player's outline and a sound at the current player, which the player's
// control and hands start too; the AI's hits and commands; the characters',
// the effects' and the player's own steps as placed things, and the player's
// inventory for a pickup. The places are filled at
// start-up by the folder that builds each routine (architecture page, "Calls
// up through an interface"); a door's state goes through the placed things'
// own interface (stage_objects/upper_calls.h).
#include "tb_pch/guest_signature.h"

namespace tb {

struct ActiveObjectsUpperCalls {
  // () -> the stage object table.
  UpperRoutine<uint32_t()> net_stage_object_table_get;
  // (table, object id, damage level, destroyed): the host tells the peers.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t)> object_damage_send;
  // (table, object id): the host tells the peers of a respawn.
  UpperRoutine<void(uint32_t, uint32_t)> respawn_state_send;
  // (id): a respawn; (id, dropped): a pickup, to the peers.
  UpperRoutine<void(uint32_t)> respawn_event_send;
  UpperRoutine<void(uint32_t, uint32_t)> net_event_send_b;
  // (id, code): an object's network event.
  UpperRoutine<void(uint32_t, uint32_t)> net_event_send_a;
  // (position, vertices word, count word, top, bottom): the player's
  // outline, left out while the port's single-view flag is set.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> player_outline;
  // (engine record, sound, handle, bank, source, line) -> the sound started,
  // placed at the current player's body in a split game.
  UpperRoutine<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> sound_at_current_player;
  // The AI: a character's hit (character, hit kind, direction, weapon, shot)
  // and its commands run; the stage's script runners ticked.
  UpperRoutine<uint32_t(uint32_t, int32_t, uint32_t, uint32_t, uint32_t)> character_take_hit;
  UpperRoutine<void(uint32_t, uint32_t)> run_ai_commands;
  UpperRoutine<void()> tick_stage_script_runners;
  // The characters as placed things: aim point, collidability, a shot's test and
  // impact, drawing, held item's firing, extent, frame update and the refresh
  // after a move.
  UpperRoutine<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)> character_aim_point;
  UpperRoutine<void(uint32_t, uint32_t)> character_set_collidable;
  UpperRoutine<void(uint32_t, uint32_t)> character_shot_test;
  UpperRoutine<void(uint32_t, uint32_t)> draw_character_model;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t)> character_set_held_item_firing;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t)> character_extent_for_position;
  UpperRoutine<uint32_t(uint32_t)> character_frame_update;
  UpperRoutine<void(uint32_t)> position_refresh_after_move;
  UpperRoutine<void(uint32_t, uint32_t)> character_shot_impact;
  // The effects as placed things: their drawing, depth key and steps, an
  // explosion started, an impact effect, a sprite effect, a tracer's step.
  UpperRoutine<void(uint32_t, uint32_t)> draw_explosion_flames;
  UpperRoutine<void(uint32_t, uint32_t)> draw_sprite_effect;
  UpperRoutine<uint32_t(uint32_t)> effect_object_depth_key;
  UpperRoutine<uint32_t(uint32_t)> emitter_object_step;
  UpperRoutine<uint32_t(uint32_t)> explosion_object_step;
  UpperRoutine<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>
      start_explosion;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> spawn_impact_effect;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> spawn_sprite_effect;
  UpperRoutine<void(uint32_t)> tracer_step;
  // The player: the body's frame, a fired hand's effect, a timed effect, the
  // inventory's tests and gifts for a pickup, the view's pitch and matrix.
  UpperRoutine<uint32_t(uint32_t)> player_body_frame_update;
  UpperRoutine<void(uint32_t)> hand_fire_effect_step;
  UpperRoutine<void(uint32_t)> start_timed_player_effect;
  UpperRoutine<uint32_t(uint32_t)> inventory_has_item_a;
  UpperRoutine<uint32_t()> player_has_item19;
  UpperRoutine<uint32_t(uint32_t)> inventory_add_from_object;
  UpperRoutine<uint32_t(uint32_t)> inventory_give_set;
  UpperRoutine<uint32_t(uint32_t, uint32_t)> inventory_has_pair_b;
  UpperRoutine<uint32_t(uint32_t)> inventory_leaf_a;
  UpperRoutine<uint32_t()> player_has_item88_free;
  UpperRoutine<double()> current_player_pitch_radians;
  UpperRoutine<void(uint32_t, uint32_t, uint32_t)> view_matrix_build;
  // The player's body as a placed thing: (body, mode) drawn, its model's
  // step; (f1 amount) armour from a picked-up object.
  UpperRoutine<void(uint32_t, uint32_t)> player_body_draw;
  UpperRoutine<void()> player_body_model_step;
  UpperRoutine<void(double)> object_player_record_copy;
  // (position, vertices, count, top, bottom): a character's collision outline.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)> character_collision_shape;
  // (character, point, -, cry; f1 impact): a blast's knockdown.
  UpperRoutine<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, double)> character_blast_knockdown;
  // (-, -, attacker, armour first; f1 amount, f2 angle): a hit on the player.
  UpperRoutine<void(uint32_t, uint32_t, uint32_t, uint32_t, float, float)> player_take_hit_checked;
};

inline ActiveObjectsUpperCalls& ActiveObjectsCallsUp() {
  static constinit ActiveObjectsUpperCalls places{};
  return places;
}

}  // namespace tb
