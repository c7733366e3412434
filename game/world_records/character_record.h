#pragma once
// The character record: one slot of the character array, with the overlay
// views of its per-action area. The world, the objects, the pads and the
// players read it as well as the character code, so it stands with the
// world's records, with the body model table its body number indexes; the
// routines that work on it are declared apart.
#include "world_records/world_records.h"
#include "tb_pch.h"

namespace tb {

struct AnimatedModel;

inline constexpr uint32_t kChrSlotsWord = 0x830612F4;      // g_ChrSlots: first record of the slot array
inline constexpr uint32_t kChrSlotCountWord = 0x830612F8;  // g_ChrSlotCount: number of slots
inline constexpr uint32_t kCharacterRecordSize = 676;

// Flag bit of +18 that leaves a character out of collision tests.
inline constexpr uint16_t kCharNotCollidable = 0x0100;

// The steering state of a walk along a route (patrol and go-to), handed to
// CharacterAdjustRoot and CharacterMoveStep as one block.
struct RouteMoveState {
  uint8_t mode;           // +0, 6 moving straight at a point
  int8_t attempts;        // +1 detour attempts at the current blocking edge
  uint8_t detour_set;     // +2, 1 when point holds a detour
  uint8_t steer_set;      // +3, 1 when steer was set apart from point
  be<float> point[3];     // +4 the point walked to
  be<float> edge_a[3];    // +16 ends of the edge that blocked the corridor
  be<float> edge_b[3];    // +28
  be<uint32_t> counter;   // +40 steps of the handler, a random start
  be<float> steer[3];     // +44 the point the facing turns to
  be<float> walked;       // +56 distance along the straight move
  be<float> length;       // +60 its length
};
static_assert(sizeof(RouteMoveState) == 64 && offsetof(RouteMoveState, counter) == 40 &&
              offsetof(RouteMoveState, steer) == 44 && offsetof(RouteMoveState, length) == 60);

// The per-action area of a character record (+44..+155): one overlay per
// action kind over the same bytes, offsets here from +44.
// Action 1, standing: a turn toward a target, looking around.
struct StandArea {
  be<uint32_t> settling;        // +44, non-zero while a rise plays to its end
  be<uint32_t> target_flags;    // +48 of ActionTargetHeading, 0x10 a fixed heading
  be<uint32_t> target_value;    // +52
  be<uint32_t> turning;         // +56, 1 while a turn animation plays
  be<uint32_t> turn_state;      // +60 of CharacterTurnTowardTarget
  be<uint32_t> look_around;     // +64, 1 when the character may look around
  be<uint32_t> look_countdown;  // +68 ticks before it does
};
// Action 3, an animation of an AI list: its option bits.
struct PlayAnimationArea {
  be<uint32_t> option_02;   // +44
  be<uint32_t> hold_at_end;  // +48, 0 returns to standing when the animation ends
  be<uint32_t> finished;    // +52, option 0x08: the action counts as finished
  be<uint32_t> delays_ai;   // +56, option 0x10: the AI delay runs again
  be<uint32_t> in_place;    // +60, option 0x40: the animation plays in place
};
// Actions 4 and 6, falls and flinches.
struct FallArea {
  be<uint32_t> watcher_index;  // +44 where the witnesses' scan resumes
  be<float> impact_frame[2];   // +48, +52 frames of the two impact sounds, below 0 played
  be<float> slide_duration;    // +56 of the knock-back slide, 0 none
  be<float> slide_elapsed;     // +60
  be<float> slide_velocity[3];  // +64
};
struct FlinchArea {
  be<uint32_t> watcher_index;  // +44
  be<uint32_t> start_tick;     // +48
};
// Action 5, dead: the fade ticks, below 0 none.
struct DeathArea {
  be<int32_t> fade_ticks;  // +44
};
// Action 7, a hit reaction deferred to the next tick.
struct DeferredHitArea {
  be<float> direction[3];  // +44
  be<float> bearing;       // +56
  be<uint32_t> kind;       // +60
  be<uint32_t> item;       // +64
};
// Actions 8 and 10, the attack and the attack to a side: an entry of 72
// bytes, the hands and the burst.
struct AttackArea {
  be<uint32_t> entry;         // +44
  uint8_t phase;              // +48: 1 started, 2 aimed in
  uint8_t shot_taken;         // +49 the single shot of this cycle went
  uint8_t next_hand;          // +50
  uint8_t shots_fired;        // +51
  uint8_t burst_shots;        // +52
  uint8_t armed;              // +53, 1 the armed entries: the sequence steps on and may stop early
  uint8_t closing;            // +54 the burst closes on the loop frame
  uint8_t end_at_fire_window;  // +55, 0 ends on the fire window's end
  uint8_t hand_fires[2];      // +56
  uint8_t single_shots[2];    // +58
  uint8_t special[2];         // +60 launchers
  uint8_t unknown62[2];
  be<uint32_t> ramped;        // +64 ticks of speeding up
  be<uint32_t> fire_tick;     // +68 of the last fire request
  be<uint32_t> shot_tick;     // +72 of the last shot at the target
  be<uint32_t> target_flags;  // +76, 1 the player, 0x20 aim first, 0x40 aimed in
  be<uint32_t> target_value;  // +80
  be<uint32_t> origin;        // +84, 0 restarts through CharacterStartAttackB
  be<uint32_t> state;         // +88: 0 running, 1 re-aim, 2 restart wait
};
// Action 9, the attack in place.
struct AttackInPlaceArea {
  uint8_t unknown44[4];
  be<uint32_t> elapsed;       // +48 ticks
  be<uint32_t> give_up;       // +52 ticks before it stands
  be<uint32_t> facing;        // +56, 1 once turned to the player
  be<uint32_t> entry;         // +60
  be<uint32_t> next_burst;    // +64 tick
  be<uint32_t> burst_hand;    // +68 whose turn it is
  uint8_t hand_fires[2];      // +72
  uint8_t bursts[2];          // +74
  uint8_t long_gaps[2];       // +76
  uint8_t unknown78[6];
  be<float> turn_rate;        // +84
};
// Action 13, the walk to a point beside the character.
struct MoveToPointArea {
  be<float> point[3];     // +44
  be<float> reach;        // +56 within it the point counts as passed; grows with each step
  be<uint32_t> ticks_left;  // +60
  be<float> turn_rate;    // +64
};
// Action 14, the patrol along a path of pads.
struct PatrolArea {
  be<uint32_t> path;        // +44
  be<uint32_t> index;       // +48
  be<uint32_t> direction;   // +52
  RouteMoveState route;     // +56
  be<uint32_t> give_up;     // +120 tick of the last blocked approach
  be<float> turn_rate;      // +124
};
// Action 15, the go-to along a planned route.
struct GoToArea {
  be<float> final_target[3];  // +44
  be<uint32_t> target_room;   // +56
  be<uint32_t> destination;   // +60
  be<uint32_t> route[6];      // +64 waypoints, 0 ends
  uint8_t route_index;        // +88
  uint8_t gait;               // +89
  be<uint16_t> replan_timer;  // +90
  RouteMoveState route_state;  // +92
};
// Action 25, a player's body: the pose it follows.
struct PlayerBodyArea {
  be<uint32_t> pose;  // +44
};

struct CharacterRecord {
  be<int16_t> id;
  uint8_t byte2;
  int8_t rating;  // +3 percent, the skill level
  uint8_t shot_count[2];  // +4, +5 hands 0 and 1
  uint8_t head;    // +6, 0xFF none
  int8_t action;   // +7, 0 not started, 1..24, 26 a stage-script runner
  int8_t ai_delay;  // +8 ticks before the AI list and the handler run again
  uint8_t move_result;  // +9 of the last move resolution: 0 free, 1 refused, 2 slid
  int8_t state_byte;     // +10
  int8_t hit_counter;    // +11
  uint8_t draw_alpha;  // +12, 0xFF at creation, run down by a fade
  uint8_t byte13;
  int8_t aim_blend;  // +14
  uint8_t body;  // +15
  uint8_t throw_chance;  // +16 out of 255
  int8_t alert;          // +17
  be<uint16_t> flags18;
  be<uint32_t> flags20;
  guest_ptr<PositionRecord> position;  // +24
  guest_ptr<AnimatedModel> model;      // +28, 0 marks a free slot
  be<uint32_t> held_block;  // +32 handed to the held-item model placement
  be<float> radius;       // +36
  be<float> height_ref;   // +40
  union {  // +44..+155, laid out by the current action
    uint8_t action_area[112];
    StandArea stand;
    PlayAnimationArea play_animation;
    FallArea fall;
    FlinchArea flinch;
    DeathArea death;
    DeferredHitArea deferred_hit;
    AttackArea attack;
    AttackInPlaceArea attack_in_place;
    MoveToPointArea move_to_point;
    PatrolArea patrol;
    GoToArea go_to;
    PlayerBodyArea player_body;
  };
  be<int32_t> blocked_stamp;  // +156 tick a walk last ended a segment blocked
  be<float> turn_rate;         // +160 of the walk callers but action 14
  be<float> vertical[2];       // +164 vertical state
  be<float> ground_height;     // +172
  be<float> velocity[3];       // +176
  be<float> previous_root[3];  // +188 where the move started
  be<int32_t> stamp200;
  be<int32_t> stamp204;
  be<float> sight_range;     // +208
  be<int32_t> player_note;   // +212 ticks when the player was last noted
  be<float> noted_player[3];  // +216 the player body's place at that sighting
  be<uint32_t> noted_rooms;    // +228 its room word
  be<int32_t> clear_line;      // +232 tick of the last clear line to the player
  be<float> hearing_range;   // +236
  be<int32_t> stamp240;
  uint8_t light_colour[4];         // +244 in use
  uint8_t target_light_colour[4];  // +248 at the position
  be<float> damage;  // +252
  be<float> amount256;  // health: the damage at which the character falls
  be<uint32_t> ai_list;
  be<uint16_t> ai_offset;
  be<uint16_t> return_list;  // +266
  uint8_t counter_a;         // +268
  uint8_t counter_b;         // +269
  uint8_t ai_flags;          // +270
  uint8_t random_byte;       // +271
  be<int32_t> timer;         // +272 ticks, runs while flags18 has kTimerRuns
  be<int16_t> own_pad;       // +276, pad operand 9000; negative none
  be<int16_t> target_id;     // +278, special id 0xFC
  be<int16_t> noticed[2];  // +280, +282
  be<float> outline[8];        // +284 collision outline
  be<float> hit_accumulator;   // +316
  be<float> aim[4];            // +320 current aim; +324, +328 pitch parts, +332 yaw on the body
  be<float> aim_target[4];     // +336
  be<uint32_t> held[2];  // +352
  be<uint32_t> sound[2][2];  // +360 + 8 hand + 4 k
  be<int32_t> next_sound[2];  // +376
  uint8_t tracer[2][44];  // +384 + 44 x hand, the tracer effect record of each hand
  be<uint32_t> attached;  // +472
  be<int32_t> mark_count;
  be<float> mark_position[7][3];  // +480
  be<float> mark_colour[7][4];    // +564
};
static_assert(offsetof(CharacterRecord, flags18) == 18 && offsetof(CharacterRecord, model) == 28 &&
              offsetof(CharacterRecord, action_area) == 44 && offsetof(CharacterRecord, stamp200) == 200 &&
              offsetof(CharacterRecord, damage) == 252 && offsetof(CharacterRecord, noticed) == 280 &&
              offsetof(CharacterRecord, held) == 352 && offsetof(CharacterRecord, next_sound) == 376 &&
              offsetof(CharacterRecord, attached) == 472 && offsetof(CharacterRecord, mark_colour) == 564);
static_assert(offsetof(CharacterRecord, outline) == 284 && offsetof(CharacterRecord, hit_accumulator) == 316 &&
              offsetof(CharacterRecord, aim) == 320 && offsetof(CharacterRecord, aim_target) == 336 &&
              offsetof(CharacterRecord, tracer) == 384);
static_assert(offsetof(CharacterRecord, shot_count) == 4 && offsetof(CharacterRecord, draw_alpha) == 12 &&
              offsetof(CharacterRecord, aim_blend) == 14 && offsetof(CharacterRecord, body) == 15);
static_assert(offsetof(CharacterRecord, head) == 6 && offsetof(CharacterRecord, throw_chance) == 16 &&
              offsetof(CharacterRecord, sight_range) == 208 && offsetof(CharacterRecord, player_note) == 212 &&
              offsetof(CharacterRecord, hearing_range) == 236 && offsetof(CharacterRecord, stamp240) == 240 &&
              offsetof(CharacterRecord, ai_list) == 260 && offsetof(CharacterRecord, return_list) == 266 &&
              offsetof(CharacterRecord, timer) == 272 && offsetof(CharacterRecord, target_id) == 278);
static_assert(offsetof(CharacterRecord, blocked_stamp) == 156 && offsetof(CharacterRecord, velocity) == 176 &&
              offsetof(CharacterRecord, previous_root) == 188 && offsetof(CharacterRecord, noted_player) == 216 &&
              offsetof(CharacterRecord, clear_line) == 232 && offsetof(CharacterRecord, light_colour) == 244);
static_assert(sizeof(CharacterRecord) == kCharacterRecordSize);
#define TB_CHR_FIELD(field, offset) static_assert(offsetof(CharacterRecord, field) == (offset), #field);
TB_CHR_FIELD(stand.look_around, 64)
TB_CHR_FIELD(stand.look_countdown, 68)
TB_CHR_FIELD(play_animation.in_place, 60)
TB_CHR_FIELD(fall.impact_frame[1], 52)
TB_CHR_FIELD(fall.slide_velocity, 64)
TB_CHR_FIELD(flinch.start_tick, 48)
TB_CHR_FIELD(deferred_hit.item, 64)
TB_CHR_FIELD(attack.phase, 48)
TB_CHR_FIELD(attack.closing, 54)
TB_CHR_FIELD(attack.hand_fires, 56)
TB_CHR_FIELD(attack.special, 60)
TB_CHR_FIELD(attack.ramped, 64)
TB_CHR_FIELD(attack.target_flags, 76)
TB_CHR_FIELD(attack.state, 88)
TB_CHR_FIELD(attack_in_place.elapsed, 48)
TB_CHR_FIELD(attack_in_place.hand_fires, 72)
TB_CHR_FIELD(attack_in_place.long_gaps, 76)
TB_CHR_FIELD(attack_in_place.turn_rate, 84)
TB_CHR_FIELD(move_to_point.turn_rate, 64)
TB_CHR_FIELD(patrol.route, 56)
TB_CHR_FIELD(patrol.route.point, 60)
TB_CHR_FIELD(patrol.route.walked, 112)
TB_CHR_FIELD(patrol.give_up, 120)
TB_CHR_FIELD(patrol.turn_rate, 124)
TB_CHR_FIELD(go_to.target_room, 56)
TB_CHR_FIELD(go_to.route, 64)
TB_CHR_FIELD(go_to.route_index, 88)
TB_CHR_FIELD(go_to.gait, 89)
TB_CHR_FIELD(go_to.replan_timer, 90)
TB_CHR_FIELD(go_to.route_state, 92)
TB_CHR_FIELD(go_to.route_state.point, 96)
TB_CHR_FIELD(go_to.route_state.counter, 132)
TB_CHR_FIELD(go_to.route_state.length, 152)
TB_CHR_FIELD(player_body.pose, 44)
TB_CHR_FIELD(blocked_stamp, 156)

// Record offsets of per-action fields whose address is handed to a call.
inline constexpr uint32_t kRouteFinalTarget = offsetof(CharacterRecord, go_to.final_target);
inline constexpr uint32_t kRouteDestination = offsetof(CharacterRecord, go_to.destination);
inline constexpr uint32_t kRouteEntries = offsetof(CharacterRecord, go_to.route);
inline constexpr uint32_t kRouteIndex = offsetof(CharacterRecord, go_to.route_index);
inline constexpr uint32_t kRouteTarget = offsetof(CharacterRecord, go_to.route_state.point);
inline constexpr uint32_t kPatrolPath = offsetof(CharacterRecord, patrol.path);
inline constexpr uint32_t kPatrolDirection = offsetof(CharacterRecord, patrol.direction);
inline constexpr uint32_t kPatrolTargetPoint = offsetof(CharacterRecord, patrol.route.point);
inline constexpr uint32_t kActionAnimEntry = offsetof(CharacterRecord, attack.entry);
inline constexpr uint32_t kActionMayStopEarly = offsetof(CharacterRecord, attack.armed);

// A character reference from outside the character code (a remote message):
// a record whose position is a character's or a player body's and names the
// record as its owner.
inline bool CharacterReferenceValid(const uint8_t* base, uint32_t chr) {
  if (chr == 0) return false;
  const uint32_t pos = View<CharacterRecord>(base, chr).position;
  if (pos == 0) return false;
  const auto& p = View<PositionRecord>(base, pos);
  return (p.type == kThingCharacter || p.type == kThingPlayerBody) && p.owner == chr;
}

inline uint32_t CharacterSlotAddress(const uint8_t* base, int32_t index) {
  return Load32(base, kChrSlotsWord) + kCharacterRecordSize * static_cast<uint32_t>(index);
}

// The body model table of the game data.
inline constexpr uint32_t kBodyModelTable = 0x82729020;  // g_BodyModelTable
inline constexpr uint32_t kBodyModelEntrySize = 36;
// An entry of the body model table.
struct BodyModelEntry {
  be<uint32_t> header;      // +0 the model header, 0 none
  be<uint32_t> name;        // +4 file name
  be<uint32_t> header8;     // +8 goes to the header's +8 when the files load
  be<uint32_t> header0;     // +12 goes to the header's +0
  be<float> scale;          // +16 times the body scale constant
  be<float> root_scale;     // +20
  uint8_t cycling_heads;    // +24, non-zero: heads come from the cycling list
  uint8_t no_head;          // +25, non-zero: no head is attached
  uint8_t unknown26[10];
};
static_assert(sizeof(BodyModelEntry) == kBodyModelEntrySize && offsetof(BodyModelEntry, no_head) == 25);

}  // namespace tb
