#pragma once
// The record of one local player in guest memory: control state, position
// and movement, view and camera, body, health and hit effects, the in-game
// menu sequence, hands, flags and inventory. Up to four exist; player code
// works on the current one. The host hooks address the same fields by
// offset, so every offset below is fixed; the gaps hold fields this code
// does not read.
#include "character_models/animated_model.h"  // AnimatedModel (+852, +1728)
#include "core_view/view.h"      // PlayerViewBlock (+4424)
#include "game_items/items.h"    // HandBlock (+2336)
#include "game_state.h"
#include "tb_pch.h"

namespace tb {

struct PositionRecord;

// The four player record words (0 = absent), the index made current with
// the record, and the per-player statistics records.
inline constexpr uint32_t kMaxLocalPlayers = 4;
inline constexpr uint32_t kControlPlayerIndex = 0x82F1FC70;
inline constexpr uint32_t kMissionStats = 0x82F1FC74;
inline constexpr uint32_t kPlayerStatsRecords = 0x82F1FAB0;
inline constexpr uint32_t kPlayerStatsRecordSize = 112;

// A player's record word (0 when absent) and statistics record.
inline uint32_t PlayerRecordWord(const uint8_t* base, uint32_t index) { return Load32(base, kPlayerRecords + 4 * index); }
inline constexpr uint32_t PlayerStatsRecordAt(uint32_t index) {
  return kPlayerStatsRecords + kPlayerStatsRecordSize * index;
}
// Makes a player current: its record, its index and its statistics record.
inline void MakePlayerCurrent(uint8_t* base, uint32_t index) {
  Store32(base, kCurrentPlayerWord, PlayerRecordWord(base, index));
  Store32(base, kControlPlayerIndex, index);
  Store32(base, kMissionStats, PlayerStatsRecordAt(index));
}

// One player's statistics of the stage (kPlayerStatsRecords, kMissionStats).
struct PlayerStatsRecord {
  uint8_t head[28];
  be<int32_t> kill_count;       // +28, kills of the stage
  be<int32_t> carrier_kills;    // +32
  be<int32_t> kills[4];         // +36, per opponent
  be<int32_t> word_52;
  be<float> float_56;
  be<int32_t> facing_hits;      // +60, hits dealt to a player facing the attacker
  be<float> float_64;
  be<int32_t> shortest_kill_gap;  // +68, ticks between two kills
  be<int32_t> longest_kill_gap;   // +72
  be<int32_t> word_76;
  be<int32_t> shortest_life;    // +80, ticks
  be<int32_t> word_84;
  be<int32_t> best_streak;      // +88, the most kills in a row each within 120 ticks of the newest
  be<float> damage_scale;       // +92, the damage a hit does is multiplied by it
  be<int32_t> ticks;            // +96
  be<float> factor_b;           // +100
  uint8_t elimination_place;    // +104
  uint8_t holds_item;           // +105, 1 while the player holds the game type's item
  uint8_t byte_106;
  uint8_t byte_107;
  uint8_t tail[4];
};
static_assert(sizeof(PlayerStatsRecord) == 112);
static_assert(offsetof(PlayerStatsRecord, damage_scale) == 92 && offsetof(PlayerStatsRecord, byte_107) == 107);
static_assert(offsetof(PlayerStatsRecord, kill_count) == 28 && offsetof(PlayerStatsRecord, facing_hits) == 60 &&
              offsetof(PlayerStatsRecord, shortest_kill_gap) == 68 && offsetof(PlayerStatsRecord, shortest_life) == 80 &&
              offsetof(PlayerStatsRecord, best_streak) == 88 && offsetof(PlayerStatsRecord, holds_item) == 105);

inline constexpr uint32_t kPlayerPositionBlockBytes = 84;  // +1456 .. +1539
inline constexpr uint32_t kAmmoTypes = 30;

// How long a pair of items was held (ticks below 0: an unused record).
struct PlayerItemUsage {
  be<uint32_t> first, second;
  be<int32_t> ticks;  // +8
};
static_assert(sizeof(PlayerItemUsage) == 12);

struct PlayerRecord {
  // The frame's view matrices (the view step writes them).
  Matrix4x4 area_view;         // +0, from the eye relative to the area's origin, scaled
  Matrix4x4 area_view_copy;    // +64
  // View-mode camera: non-zero while a view-mode camera places the view.
  be<uint32_t> view_mode_word;  // +128
  be<float> fixed_eye[3];       // +132
  be<float> fixed_target[3];    // +144
  be<float> fixed_up[3];        // +156
  be<float> ground_point[3];   // +168, x, height, z of the ground step
  be<uint32_t> word180;       // +180, cleared on entering view modes 1, 3, 7
  be<float> view_origin[3];   // +184
  be<float> view_origin_rotated[3];  // +196, by the view matrix
  be<float> view_origin_scaled[3];   // +208
  uint8_t unknown220[4];
  Matrix4x4 eye_view;          // +224, from the eye point itself
  Matrix4x4 eye_view_alt;      // +288, the same by the other look-at
  be<uint32_t> view_matrix_table[4];  // +352, the addresses of area_view, its copy, eye_view and eye_view_alt

  // Vertical position, ground and stance.
  be<float> rise_smoothing;  // +368
  be<float> height;          // +372
  be<float> ground_height;   // +376
  be<float> motion_float380;  // +380, a motion float reset at spawn
  be<float> vertical_speed;  // +384, below 0 while falling
  be<float> motion_float388;  // +388, a motion float reset at spawn
  be<float> dip_value;          // +392
  be<float> dip_offset;         // +396
  be<int32_t> dip_hold_ticks;   // +400
  be<float> dip_speed;          // +404
  uint8_t unknown408[8];
  be<int32_t> stance;        // +416, 0..2, 2 upright
  be<float> head_height;     // +420
  be<float> head_height_speed;  // +424, of the approach to the stance's height; 0 once there

  // Body and requests.
  guest_ptr<PositionRecord> body_object;  // +428
  be<int32_t> position_enabled;  // +432, 0 while the body leads the character step
  be<float> footprint[8];    // +436, four (x, z) corners
  be<uint32_t> use_request;  // +468
  be<uint32_t> x_request;    // +472
  guest_ptr<AnimatedModel> body_model;  // +476, 0 = none

  // Death, health and hit effects.
  be<int32_t> death_state;      // +480: 0 alive, 1 died, 2 death view running
  be<float> health;             // +484
  be<float> armour;             // +488
  be<float> health_before;      // +492
  be<float> armour_before;      // +496
  be<float> shown_health;       // +500
  be<float> shown_armour;       // +504
  be<float> hit_tint_timer;     // +508
  be<float> hit_display_timer;  // +512
  uint8_t unknown516[8];

  // Look and aim.
  be<uint32_t> auto_centre;          // +524
  uint8_t unknown528[4];
  be<uint32_t> manual_look;          // +532
  be<uint32_t> auto_centre_blocker;  // +536
  be<uint32_t> look_ahead;           // +540
  be<uint32_t> centre_on_move[2];    // +544 options A and B
  be<uint32_t> moved_since_look;     // +552
  be<uint32_t> aim_flag;             // +556
  be<int32_t> vignette_level;        // +560, the aim vignette's fade
  be<uint32_t> vertical_aim_enable;    // +564
  be<float> vertical_aim_target;       // +568
  be<uint32_t> vertical_aim_present;   // +572, the target position, 0 none
  be<int32_t> vertical_aim_hold;       // +576, ticks before another target is taken
  be<uint32_t> horizontal_aim_enable;  // +580
  be<float> horizontal_aim_target;     // +584
  be<uint32_t> horizontal_aim_present; // +588
  be<int32_t> horizontal_aim_hold;     // +592
  be<float> yaw;        // +596, degrees
  be<float> turn_rate;  // +600
  be<float> yaw_cos, yaw_sin;  // +604, the facing direction
  be<float> pitch;       // +612, degrees -90..90
  be<float> tilt_input;  // +616, the hand tilt's angle input
  be<float> pitch_rate;  // +620
  be<float> tilt_cos, tilt_sin;  // +624, of tilt_input; the cosine is the sink weight

  // Walking and strafing.
  be<float> strafe_speed;          // +632, -1..1
  be<float> strafe_ramp;           // +636
  be<float> walk_speed;            // +640
  be<float> run_multiplier;        // +644
  be<int32_t> full_forward_ticks;  // +648
  be<float> alternate_a[3];        // +652, cleared leaving the alternate mode
  be<float> edge_push[3];          // +664
  be<float> alternate_b[2];        // +676

  // Body fade of the visibility byte.
  be<float> body_fade_time;      // +684
  be<float> body_fade_duration;  // +688, below 0 when none runs
  be<float> body_fade_from;      // +692
  be<float> body_fade_to;        // +696
  be<float> speed_value;         // +700, the remote placement's inputs divide by it
  uint8_t unknown704[32];

  // In-game menu sequence.
  be<int32_t> menu_calls;       // +736
  be<int32_t> menu_ticks;       // +740
  be<int32_t> menu_state;       // +744, 0 idle, 5 menu open
  be<uint32_t> listed_node_word; // +748, copied into the view model's fourth listed node
  be<uint32_t> menu_pad_toggle; // +752
  be<float> root_target[3];     // +756, the view model's root target point
  uint8_t unknown768[32];
  be<uint32_t> menu_shown;      // +800
  be<uint32_t> menu_drawn;      // +804, the view model was drawn this frame
  be<float> menu_saved_pitch;   // +808
  be<float> tilt_pitch[2];      // +812
  be<float> tilt_time;          // +820
  be<float> tilt_length;        // +824
  be<uint32_t> tilt_state;      // +828: 0 idle, 1 forward, 2 backward, 3 finished
  be<uint32_t> open_sound_pending;  // +832
  be<uint32_t> arm_state;       // +836
  be<float> arm_position;       // +840
  be<float> arm_duration;       // +844
  be<float> arm_rate;           // +848
  AnimatedModel arm_model;      // +852
  uint8_t unknown1040[200];

  be<uint32_t> previous_buttons;  // +1240, held-button word of the last frame
  uint8_t unknown1244[4];
  be<float> placed_eye[3];        // +1248, the network placement's scaled eye
  be<float> reference_point[3];   // +1260

  // View tint (hit tint, death tint and scripted fades).
  be<int32_t> tint_colour[3];          // +1272, 0..255
  be<float> tint_alpha;                // +1284
  be<float> tint_fade_time;            // +1288
  be<float> tint_fade_duration;        // +1292, below 0 while none runs
  be<int32_t> tint_fade_colour[3][2];  // +1296, from / to per component
  be<float> tint_fade_alpha[2];        // +1320

  be<float> previous_position[3];  // +1328, before the current move
  be<float> death_yaw;             // +1340
  be<float> death_pitch;           // +1344
  be<int32_t> outfit;              // +1348, 0..8
  be<int32_t> random_view_anim;  // +1352, non-zero: start a random one-off motion animation
  be<uint32_t> death_view_finished;  // +1356
  be<uint32_t> death_fade_started;   // +1360
  uint8_t unknown1364[4];
  be<uint32_t> crosshair_mode;       // +1368: 0 follows aim, 2 look stick
  uint8_t saved_position_block[kPlayerPositionBlockBytes];  // +1372, copy of +1456..

  // Position block; a move writes floor_triangle, position x and z together.
  be<uint32_t> floor_triangle;  // +1456
  be<float> position[3];        // +1460
  be<float> facing_x;           // +1472
  be<float> facing_y;           // +1476
  be<float> facing_z;           // +1480
  be<float> view_point[3];      // +1484, x, floor height, z
  be<float> collision_radius;   // +1496
  be<float> view_eye[3];        // +1500
  be<float> view_direction[3];  // +1512
  be<float> view_up[3];         // +1524
  be<uint32_t> view_floor_triangle;  // +1536, under the view position
  be<int32_t> offset_restart;     // +1540, non-zero restarts the offset smoothing
  be<uint32_t> smoothing_restart; // +1544, non-zero restarts the vector smoothing at its input
  be<int32_t> word1548;           // +1548, cleared before each animation step
  be<int32_t> motion_anim;        // +1552, motion cycle entry; -1 a one-off animation
  be<float> view_smoothing;       // +1556, the vector smoothing's factor
  be<int32_t> moving_ticks;       // +1560, 0 while the motion model stands still
  be<float> bob_scale;            // +1564, height, vectors and root motion
  be<float> bob_scale_x;          // +1568, the forward vector's x
  be<float> root_motion[3];       // +1572, smoothed view offset: x and z the planar motion per tick
  be<float> smoothed_vectors[2][3];  // +1584, forward and up
  be<float> offset_accum[3];      // +1608, of the offset smoothing
  be<float> vector_accum[2][3];   // +1620, of the forward and up smoothing
  be<float> model_offset_copy[3]; // +1644, copy of model_offset
  be<float> base_eye_height;      // +1656
  be<float> model_offset[3];      // +1660, the view model's offset
  be<float> idle_drift_phase;     // +1672, 0..1
  be<float> idle_forward[2][3];   // +1676, idle forward targets
  be<float> idle_up[2][3];        // +1700, idle up targets
  be<int32_t> idle_target_slot;   // +1724, 0 or 1
  AnimatedModel view_anim_model;  // +1728, the death animation
  uint8_t unknown1916[132];
  be<float> motion_parts[4][16];  // +2048, the motion model's part matrices; [0] the root joint

  be<uint16_t> view_width;   // +2304
  be<uint16_t> view_height;  // +2306
  be<uint16_t> view_left;    // +2308
  be<uint16_t> view_top;     // +2310

  // Hands (the held-item code owns these words).
  be<int32_t> hand_model_state[2];     // +2312
  be<int32_t> hand_loaded_item[2];     // +2320
  be<uint32_t> hand_model_buffer[2];   // +2328
  items::HandBlock hands[2];           // +2336
  uint8_t unknown4208[8];
  be<float> sway_amplitude;            // +4216, 1 at set-up
  be<float> float4220;                 // +4220, 1 at set-up
  uint8_t hand_selection[20];          // +4224, the trigger and hand selection words
  uint8_t start_bytes[4];              // +4244, 255, 255, 255, 0 at the record's start
  be<int32_t> colour_snap;             // +4248, 1: the next hands update takes the colour at once

  be<uint32_t> aim_word;         // +4252, cleared by the end-of-frame aim step
  be<float> aim_point[2];        // +4256, screen coordinates
  be<float> crosshair[2];        // +4264, -1..1
  be<float> crosshair_smoothing;  // +4272, the factor last used
  be<float> item_screen_point[2];  // +4276, the point the held item follows
  be<float> crosshair_copy[2];   // +4284
  be<float> hand_smoothing;      // +4292, the factor last used
  uint8_t unknown4296[4];
  be<float> float4300;           // +4300
  uint8_t unknown4304[68];
  be<int32_t> charge_ticks;      // +4372, how long item 26 was charged before the throw
  be<int32_t> objective_word;    // +4376
  be<uint32_t> flag_word_a;      // +4380
  uint8_t unknown4384[4];
  be<float> hand1_phase;         // +4388, hand 1's phase offset of the sway
  be<float> phase_drift;         // +4392
  be<float> drift_timer;         // +4396
  be<int32_t> word4400;          // +4400, control points hand 0 took and hand 1 not
  be<float> rate_accumulator;    // +4404
  be<float> amplitude_accumulator;  // +4408
  be<float> item_factor[2];      // +4412, items 17 and 40
  be<int32_t> view_area_index;   // +4420, -1 until the view step sets it
  PlayerViewBlock view;          // +4424 (view field +4444, view matrix +4492)
  uint8_t unknown4556[16];
  be<uint32_t> flag_word_b;      // +4572
  uint8_t unknown4576[4];
  be<int32_t> ammo[kAmmoTypes];  // +4580
  be<int32_t> death_view_counter;  // +4700
  be<uint32_t> death_view_entry;   // +4704
  be<float> field_ramp_time;       // +4708
  be<float> field_ramp_length;     // +4712, runs while above the time
  be<float> field_ramp_value;      // +4716
  be<float> field_ramp_from;       // +4720
  be<float> field_ramp_to;         // +4724
  be<float> view_angle;            // +4728
  be<float> view_aspect;           // +4732
  be<uint32_t> flag_word_c;        // +4736, non-zero hides the HUD message
  be<int32_t> hud_message_ticks;   // +4740, -1 none

  // Inventory: circular list of 20-byte entries, smallest key first.
  be<uint32_t> inventory_head;   // +4744, 0 = empty
  be<uint32_t> inventory_pool;   // +4748
  be<int32_t> inventory_count;   // +4752
  be<uint32_t> all_items;        // +4756
  be<int32_t> selected_position; // +4760, of the item list
  be<uint32_t> keyed_head;       // +4764, records keyed by owner, linked at +32
  PlayerItemUsage item_usage[10];  // +4768
  be<int32_t> loop_sound_timer;  // +4888, ticks, negative off; the pickups read it as a reach (pickup_reach): below 0 no walk-over pickup looking down, 60 or more the far window
  be<float> sideways_aim;        // +4892
  be<float> sideways_drift[2];   // +4896, x and z the sideways aim has moved the player so far
  be<float> body_yaw_offset;     // +4904, degrees
  be<uint32_t> body_anim;        // +4908, the animation the body model plays
  be<float> body_anim_speed;     // +4912
  be<uint32_t> press_ring[20];   // +4916, the buttons of the last presses
  uint8_t press_slot;            // +4996, the ring's next slot
  uint8_t press_count;           // +4997, presses since the last code matched
  uint8_t start_byte4998;        // +4998, 0 at the record's start
  uint8_t unknown4999[1];
  // The watch menu's meshes, built as it opens and on each hit while it is open.
  uint8_t menu_armour_arc[1288];  // +5000
  uint8_t menu_health_arc[1288];  // +6288
  uint8_t menu_tab_quads[5][112];  // +7576
  uint8_t menu_bar_quad[112];     // +8136

  be<int32_t> hit_display_index;  // +8248, 0..7
  be<float> head_height_2;        // +8252
  be<float> sink_amount;          // +8256
  be<uint32_t> pause_word;        // +8260
  uint8_t unknown8264[12];
  be<int32_t> hit_tint_index;     // +8276, 0..7
  be<int32_t> deaths;             // +8280
  be<int32_t> self_kills;         // +8284
  be<int32_t> last_spawn_tried;   // +8288, the spawn pad index tried last
  be<int32_t> kill_times[4];      // +8292, frame stamps of the last four kills, newest first; -1 none
  be<int32_t> life_start;         // +8308, frame stamp at the start of the current life
  be<int32_t> kills;              // +8312, kill counter
  be<uint32_t> headroom;          // +8316
  be<int32_t> health_display_ticks;  // +8320
  be<uint16_t> body_room;         // +8324, 0xFFFF none
  uint8_t unknown8326[2];
  be<float> aim_elevation;        // +8328, radians
  be<float> aim_heading;          // +8332, radians
  uint8_t unknown8336[8];
  be<float> hand_fire_origin[2][3];  // +8344, each hand's muzzle as the other players see it
  be<int32_t> hand_fire_stamp[2];    // +8368, the frame the held object last gave that point
  be<int32_t> own_item;              // +8376, the item code 1 stands for
  be<float> health_divisor;       // +8380, a hit of damage d costs d / this health
  be<float> armour_divisor;       // +8384, armour a absorbs damage up to a times this
  be<int32_t> hand_requested_item[2];  // +8388, -1 none
  be<float> walk_ramp;                 // +8396, -1..1
  be<uint32_t> hand_lock[2];           // +8400
  uint8_t unknown8408[4];
  // The current control layout: its number, the same as a float, minus its
  // offset in the list of rows per layout, and the mark that it was set.
  be<int32_t> control_layout;        // +8412, 0..3
  be<float> control_layout_float;    // +8416
  be<int32_t> control_layout_rows;   // +8420
  be<uint32_t> control_layout_mark;  // +8424
  be<uint32_t> pending_floor_armed;    // +8428
  be<uint32_t> pending_floor;          // +8432
  uint8_t unknown8436[12];
  Matrix4x4 clamped_view;              // +8448, the combined matrix, each element clamped
  be<float> digital_pitch_rate;  // +8512
  be<float> digital_turn_rate;   // +8516
  uint8_t stance_lock;           // +8520, 1 = toggled low stance
  uint8_t unknown8521[3];
};

#define TB_PLAYER_FIELD(field, offset) static_assert(offsetof(PlayerRecord, field) == (offset), #field);
TB_PLAYER_FIELD(area_view_copy, 64)
TB_PLAYER_FIELD(view_mode_word, 128)
TB_PLAYER_FIELD(eye_view, 224)
TB_PLAYER_FIELD(eye_view_alt, 288)
TB_PLAYER_FIELD(view_matrix_table, 352)
TB_PLAYER_FIELD(clamped_view, 8448)
TB_PLAYER_FIELD(sway_amplitude, 4216)
TB_PLAYER_FIELD(view_origin_scaled, 208)
TB_PLAYER_FIELD(footprint, 436)
TB_PLAYER_FIELD(tilt_cos, 624)
TB_PLAYER_FIELD(root_target, 756)
TB_PLAYER_FIELD(view_point, 1484)
TB_PLAYER_FIELD(root_motion, 1572)
TB_PLAYER_FIELD(vector_accum, 1620)
TB_PLAYER_FIELD(model_offset, 1660)
TB_PLAYER_FIELD(idle_up, 1700)
TB_PLAYER_FIELD(motion_parts, 2048)
TB_PLAYER_FIELD(item_screen_point, 4276)
TB_PLAYER_FIELD(amplitude_accumulator, 4408)
TB_PLAYER_FIELD(health_divisor, 8380)
TB_PLAYER_FIELD(colour_snap, 4248)
TB_PLAYER_FIELD(crosshair_smoothing, 4272)
TB_PLAYER_FIELD(hand_smoothing, 4292)
TB_PLAYER_FIELD(float4300, 4300)
TB_PLAYER_FIELD(charge_ticks, hands::kPlayerChargeTicks)
TB_PLAYER_FIELD(objective_word, 4376)
TB_PLAYER_FIELD(word4400, 4400)
TB_PLAYER_FIELD(item_factor, 4412)
TB_PLAYER_FIELD(view_area_index, 4420)
TB_PLAYER_FIELD(view_angle, 4728)
TB_PLAYER_FIELD(loop_sound_timer, 4888)
TB_PLAYER_FIELD(deaths, 8280)
TB_PLAYER_FIELD(self_kills, 8284)
TB_PLAYER_FIELD(last_spawn_tried, 8288)
TB_PLAYER_FIELD(kill_times, 8292)
TB_PLAYER_FIELD(word180, 180)
TB_PLAYER_FIELD(rise_smoothing, 368)
TB_PLAYER_FIELD(vertical_speed, 384)
TB_PLAYER_FIELD(stance, 416)
TB_PLAYER_FIELD(head_height_speed, 424)
TB_PLAYER_FIELD(body_object, 428)
TB_PLAYER_FIELD(position_enabled, 432)
TB_PLAYER_FIELD(motion_anim, 1552)
TB_PLAYER_FIELD(tilt_input, 616)
TB_PLAYER_FIELD(random_view_anim, 1352)
TB_PLAYER_FIELD(view_floor_triangle, 1536)
TB_PLAYER_FIELD(moving_ticks, 1560)
TB_PLAYER_FIELD(bob_scale_x, 1568)
TB_PLAYER_FIELD(base_eye_height, 1656)
TB_PLAYER_FIELD(idle_drift_phase, 1672)
TB_PLAYER_FIELD(idle_target_slot, 1724)
TB_PLAYER_FIELD(sink_amount, 8256)
TB_PLAYER_FIELD(life_start, 8308)
TB_PLAYER_FIELD(hand_fire_origin, 8344)
TB_PLAYER_FIELD(hand_fire_stamp, 8368)
TB_PLAYER_FIELD(own_item, hands::kPlayerOwnItem)
TB_PLAYER_FIELD(armour_divisor, 8384)
TB_PLAYER_FIELD(body_yaw_offset, 4904)
TB_PLAYER_FIELD(body_anim_speed, 4912)
TB_PLAYER_FIELD(start_bytes, 4244)
TB_PLAYER_FIELD(press_ring, 4916)
TB_PLAYER_FIELD(press_slot, 4996)
TB_PLAYER_FIELD(press_count, 4997)
TB_PLAYER_FIELD(start_byte4998, 4998)
TB_PLAYER_FIELD(menu_armour_arc, 5000)
TB_PLAYER_FIELD(menu_health_arc, 6288)
TB_PLAYER_FIELD(menu_tab_quads, 7576)
TB_PLAYER_FIELD(menu_bar_quad, 8136)
TB_PLAYER_FIELD(use_request, 468)
TB_PLAYER_FIELD(death_state, 480)
TB_PLAYER_FIELD(hit_display_timer, 512)
TB_PLAYER_FIELD(auto_centre, 524)
TB_PLAYER_FIELD(aim_flag, 556)
TB_PLAYER_FIELD(vertical_aim_enable, 564)
TB_PLAYER_FIELD(horizontal_aim_present, 588)
TB_PLAYER_FIELD(vertical_aim_hold, 576)
TB_PLAYER_FIELD(horizontal_aim_hold, 592)
TB_PLAYER_FIELD(yaw, 596)
TB_PLAYER_FIELD(pitch, 612)
TB_PLAYER_FIELD(pitch_rate, 620)
TB_PLAYER_FIELD(strafe_speed, 632)
TB_PLAYER_FIELD(edge_push, 664)
TB_PLAYER_FIELD(alternate_b, 676)
TB_PLAYER_FIELD(body_fade_time, 684)
TB_PLAYER_FIELD(speed_value, 700)
TB_PLAYER_FIELD(menu_calls, 736)
TB_PLAYER_FIELD(menu_pad_toggle, 752)
TB_PLAYER_FIELD(menu_shown, 800)
TB_PLAYER_FIELD(tilt_state, 828)
TB_PLAYER_FIELD(arm_model, 852)
TB_PLAYER_FIELD(previous_buttons, 1240)
TB_PLAYER_FIELD(placed_eye, 1248)
TB_PLAYER_FIELD(reference_point, 1260)
TB_PLAYER_FIELD(tint_colour, 1272)
TB_PLAYER_FIELD(tint_fade_colour, 1296)
TB_PLAYER_FIELD(tint_fade_alpha, 1320)
TB_PLAYER_FIELD(previous_position, 1328)
TB_PLAYER_FIELD(outfit, 1348)
TB_PLAYER_FIELD(death_view_finished, 1356)
TB_PLAYER_FIELD(crosshair_mode, 1368)
TB_PLAYER_FIELD(saved_position_block, 1372)
TB_PLAYER_FIELD(floor_triangle, 1456)
TB_PLAYER_FIELD(facing_z, 1480)
TB_PLAYER_FIELD(collision_radius, 1496)
TB_PLAYER_FIELD(view_up, 1524)
TB_PLAYER_FIELD(view_anim_model, 1728)
TB_PLAYER_FIELD(view_width, 2304)
TB_PLAYER_FIELD(hand_model_state, items::kPlayerHandSlots)
TB_PLAYER_FIELD(hands, items::kPlayerHandBlocks)
TB_PLAYER_FIELD(aim_word, 4252)
TB_PLAYER_FIELD(crosshair, 4264)
TB_PLAYER_FIELD(crosshair_copy, 4284)
TB_PLAYER_FIELD(flag_word_a, 4380)
TB_PLAYER_FIELD(view, kPlayerViewBlockOffset)
TB_PLAYER_FIELD(view.field_of_view, 4444)
TB_PLAYER_FIELD(view.camera, 4492)
TB_PLAYER_FIELD(flag_word_b, 4572)
TB_PLAYER_FIELD(ammo, 4580)
TB_PLAYER_FIELD(death_view_counter, 4700)
TB_PLAYER_FIELD(field_ramp_to, 4724)
TB_PLAYER_FIELD(flag_word_c, 4736)
TB_PLAYER_FIELD(inventory_head, 4744)
TB_PLAYER_FIELD(all_items, 4756)
TB_PLAYER_FIELD(selected_position, 4760)
TB_PLAYER_FIELD(keyed_head, 4764)
TB_PLAYER_FIELD(item_usage, 4768)
TB_PLAYER_FIELD(sideways_aim, 4892)
TB_PLAYER_FIELD(sideways_drift, 4896)
TB_PLAYER_FIELD(hit_display_index, 8248)
TB_PLAYER_FIELD(pause_word, 8260)
TB_PLAYER_FIELD(hit_tint_index, 8276)
TB_PLAYER_FIELD(headroom, 8316)
TB_PLAYER_FIELD(body_room, 8324)
TB_PLAYER_FIELD(aim_heading, 8332)
TB_PLAYER_FIELD(hand_requested_item, items::kPlayerHandRequests)
TB_PLAYER_FIELD(walk_ramp, 8396)
TB_PLAYER_FIELD(hand_lock, 8400)
TB_PLAYER_FIELD(control_layout, 8412)
TB_PLAYER_FIELD(control_layout_mark, 8424)
TB_PLAYER_FIELD(pending_floor, 8432)
TB_PLAYER_FIELD(digital_pitch_rate, 8512)
TB_PLAYER_FIELD(stance_lock, 8520)
#undef TB_PLAYER_FIELD
// The span the view covers; the allocated record may be longer.
inline constexpr uint32_t kPlayerRecordViewSize = 8524;
static_assert(sizeof(PlayerRecord) == kPlayerRecordViewSize);

// The word of a player's view's left and top; 0 for the first view's player.
inline constexpr uint32_t kPlayerViewCornerWord = offsetof(PlayerRecord, view_left);
// The player of the first view, 0 when no player has it.
inline uint32_t FirstViewPlayer(const uint8_t* base) {
  for (uint32_t i = 0; i < kMaxLocalPlayers; ++i) {
    const uint32_t player = PlayerRecordWord(base, i);
    if (player == 0) continue;
    const PlayerRecord& record = View<PlayerRecord>(base, player);
    if (record.view_left == 0 && record.view_top == 0) return player;
  }
  return 0;
}
// The player the port's hooks act for: the first view's, else the current
// one, else the first entry's; 0 for none.
inline uint32_t HookedPlayer(const uint8_t* base) {
  if (const uint32_t player = FirstViewPlayer(base); player != 0) return player;
  if (const uint32_t current = Load32(base, kCurrentPlayerWord); current != 0) return current;
  return PlayerRecordWord(base, 0);
}

// The watch menu's two arcs, as their builder is handed them.
inline constexpr uint32_t kMenuArmourArc = offsetof(PlayerRecord, menu_armour_arc);
inline constexpr uint32_t kMenuHealthArc = offsetof(PlayerRecord, menu_health_arc);

// The position block (+1456) on its own, as the placement set-up is handed it.
struct PlayerPlacement {
  be<uint32_t> floor_triangle;  // +0
  be<float> position[3];        // +4
  be<float> facing[3];          // +16
  be<float> view_point[3];      // +28
  be<float> collision_radius;   // +40
  be<float> view_eye[3];        // +44
  be<float> view_direction[3];  // +56
  be<float> view_up[3];         // +68
  be<uint32_t> view_floor_triangle;  // +80
};
static_assert(sizeof(PlayerPlacement) == kPlayerPositionBlockBytes);
#define TB_PLACEMENT_FIELD(field, record_field)                                                             \
  static_assert(offsetof(PlayerPlacement, field) == offsetof(PlayerRecord, record_field) - kPlayerPlacement, \
                #field);
inline constexpr uint32_t kPlayerPlacement = offsetof(PlayerRecord, floor_triangle);
TB_PLACEMENT_FIELD(position, position)
TB_PLACEMENT_FIELD(facing, facing_x)
TB_PLACEMENT_FIELD(view_point, view_point)
TB_PLACEMENT_FIELD(collision_radius, collision_radius)
TB_PLACEMENT_FIELD(view_eye, view_eye)
TB_PLACEMENT_FIELD(view_direction, view_direction)
TB_PLACEMENT_FIELD(view_up, view_up)
TB_PLACEMENT_FIELD(view_floor_triangle, view_floor_triangle)
#undef TB_PLACEMENT_FIELD

inline uint32_t CurrentPlayerAddress(const uint8_t* base) { return Load32(base, kCurrentPlayerWord); }
inline PlayerRecord& CurrentPlayerRecord(uint8_t* base) {
  return View<PlayerRecord>(base, CurrentPlayerAddress(base));
}
// The record of local player `index` (0..3), 0 when absent.
inline uint32_t PlayerRecordAddress(const uint8_t* base, uint32_t index) { return PlayerRecordWord(base, index); }

}  // namespace tb
