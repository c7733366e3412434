#pragma once
// The run-time record of a placed object: the object's entry of the stage's
// set-up list, kept in place for the whole stage. Every kind shares the first
// 128 bytes; doors and the kind-8 items carry fields of their own after them.
#include "world_records/world_records.h"
#include "character_models/animated_model.h"
#include "stage_objects/query_records.h"
#include "tb_pch.h"

namespace tb {

struct ObjectRecord {
  be<uint16_t> extra_scale;  // +0 times the image's extra-scale float
  uint8_t flag_byte;         // +2 kObjByte* bits; 0x80 destroyed
  uint8_t kind;              // +3 set-up kind, 1..47
  be<int16_t> model_number;  // +4 index into the asset table
  be<int16_t> pad;           // +6 pad, bound pad + 10000, carrier id
  be<uint32_t> flags;        // +8
  be<uint32_t> exclusion;    // +12 difficulty and player-count mask, more bits by kind
  guest_ptr<PositionRecord> position;  // +16, 0 while not created
  guest_ptr<ModelRecord> model;        // +20
  be<float> matrix[16];      // +24 orientation and scale
  be<float> place[3];        // +88 x, y, z
  be<uint32_t> state;        // +100 state word of the frame update
  be<uint32_t> outline;      // +104 80-byte outline, 0 none
  be<uint32_t> linked;       // +108 attachment slot (state 0x40) or release record (0x80)
  be<float> damage;          // +112 taken so far
  be<float> strength;        // +116 the damage at which it breaks
  uint8_t colour[4];         // +120 in use
  uint8_t target_colour[4];  // +124 faded into
};
static_assert(offsetof(ObjectRecord, pad) == 6 && offsetof(ObjectRecord, exclusion) == 12 &&
              offsetof(ObjectRecord, model) == 20 && offsetof(ObjectRecord, matrix) == 24 &&
              offsetof(ObjectRecord, place) == 88 && offsetof(ObjectRecord, state) == 100 &&
              offsetof(ObjectRecord, linked) == 108 && offsetof(ObjectRecord, strength) == 116 &&
              offsetof(ObjectRecord, colour) == 120 && offsetof(ObjectRecord, target_colour) == 124 &&
              sizeof(ObjectRecord) == 128);

// The motion record of an object in flight (its record's `linked` while in
// flight): the velocity, and the acceleration the flight adds to it each tick.
struct ObjectMotionRecord {
  be<uint32_t> flags;         // +0
  be<float> velocity[3];      // +4
  be<float> acceleration[3];  // +16, y the fall
  uint8_t unknown28[112];
  be<float> restitution;      // +140, of a bounce
  be<int32_t> bounces;        // +144
  be<float> friction;         // +148, of a slide
  be<uint32_t> sounds[2];     // +152, the flight's sound handles, 0 none
  uint8_t unknown160[16];
  be<float> rise_target;      // +176
  be<float> rise_speed;       // +180
  uint8_t unknown184[4];
  be<int32_t> countdown;      // +188, ticks
};
static_assert(offsetof(ObjectMotionRecord, acceleration) == 16 && offsetof(ObjectMotionRecord, restitution) == 140 &&
              offsetof(ObjectMotionRecord, sounds) == 152 && offsetof(ObjectMotionRecord, rise_target) == 176 &&
              offsetof(ObjectMotionRecord, countdown) == 188);

// An attachment slot (g_AttachmentSlots, 40 of them): the attached object's
// place on its parent and the motion record waiting for it.
struct AttachmentSlot {
  be<uint32_t> free;                // 1 free, 0 in use
  Matrix4x4 matrix;                 // +4 relative to the parent's attachment point
  guest_ptr<ReleaseRecord> motion;  // +68 0 once taken
};
static_assert(offsetof(AttachmentSlot, matrix) == 4 && offsetof(AttachmentSlot, motion) == 68 &&
              sizeof(AttachmentSlot) == 72);

// An object's 80-byte collision block (+104): the outline in the ground
// plane and the height range it fills.
struct ObjectOutline {
  be<uint32_t> count;
  OutlinePoint points[8];  // +4
  be<float> top;           // +68
  be<float> bottom;        // +72
  be<uint32_t> word76;
};
static_assert(offsetof(ObjectOutline, points) == 4 && offsetof(ObjectOutline, top) == 68 &&
              offsetof(ObjectOutline, bottom) == 72 && sizeof(ObjectOutline) == 80);

// The set-up data holds some float fields as integers; set-up turns each into
// a float in place, times a unit or as it is.
inline int32_t SetupInteger(const be<float>& field) {
  be<int32_t> held;
  std::memcpy(&held, &field, sizeof held);
  return held.get();
}
inline void SetupIntegerToFloat(be<float>& field, float unit) {
  field = static_cast<float>(SetupInteger(field)) * unit;
}
inline void SetupIntegerToFloat(be<float>& field) { field = static_cast<float>(SetupInteger(field)); }

// Object record fields as offsets, for the code that forms their addresses.
inline constexpr uint32_t kObjFlagsByte = offsetof(ObjectRecord, flag_byte);
inline constexpr uint32_t kObjKind = offsetof(ObjectRecord, kind);
inline constexpr uint32_t kObjModel = offsetof(ObjectRecord, model_number);
inline constexpr uint32_t kObjPad = offsetof(ObjectRecord, pad);
inline constexpr uint32_t kObjFlags = offsetof(ObjectRecord, flags);
inline constexpr uint32_t kObjExclusion = offsetof(ObjectRecord, exclusion);
inline constexpr uint32_t kObjPosition = offsetof(ObjectRecord, position);
inline constexpr uint32_t kObjModelRecord = offsetof(ObjectRecord, model);
inline constexpr uint32_t kObjMatrix = offsetof(ObjectRecord, matrix);
inline constexpr uint32_t kObjPlace = offsetof(ObjectRecord, place);
inline constexpr uint32_t kObjState = offsetof(ObjectRecord, state);
inline constexpr uint32_t kObjOutline = offsetof(ObjectRecord, outline);
inline constexpr uint32_t kObjLinked = offsetof(ObjectRecord, linked);
inline constexpr uint32_t kObjDamage = offsetof(ObjectRecord, damage);
inline constexpr uint32_t kObjStrength = offsetof(ObjectRecord, strength);
inline constexpr uint32_t kObjColour = offsetof(ObjectRecord, colour);
inline constexpr uint32_t kObjTargetColour = offsetof(ObjectRecord, target_colour);

// A door (kind 1), 63 words.
struct DoorRecord {
  ObjectRecord object;
  be<int32_t> group_index;   // +128 set-up list distance to the next door of the group
  be<float> full_open;       // +132 open amount of a fully open door
  be<float> pass_amount;     // +136 from this open amount on the door has no shape
  be<float> acceleration;    // +140 of the open amount, per tick
  be<float> deceleration;    // +144
  be<float> top_speed;       // +148
  be<uint16_t> door_flags;   // +152
  be<uint16_t> type;         // +154 4 and 8 slide along the look axis, 5 and 9 swing
  be<uint32_t> key_mask;     // +156 keys that open it
  be<int32_t> close_delay;   // +160 ticks open before the automatic close
  be<int32_t> sound_kind;    // +164 1..17
  be<float> slide[3];        // +168 offset at an open amount of 1
  be<float> open;            // +180 0 shut
  be<float> speed;           // +184 of the open amount
  uint8_t state;             // +188 0 at rest, 1 opening, 2 closing, 3 waiting to open
  uint8_t window_hits;       // +189
  be<uint16_t> distance_level;  // +190 of the current player
  be<int32_t> hide_near;     // +192 distances of the room hiding
  be<int32_t> hide_far;      // +196
  be<uint32_t> next;         // +200 next door of the ring, 0 alone
  be<uint32_t> bounds_head;  // +204 copy of the model's bounds node data:
  be<float> bounds[6];       // +208 x, y, z minimum and maximum
  be<int32_t> opened_at;     // +232 game time the last opening finished, 0 after a close
  be<int32_t> portal;        // +236 room-portal entry it covers, negative none
  be<uint32_t> sounds[2];    // +240 sound slots, 0 none
  // +248 the game time of the ring's last group step; during the step the
  // open amount's bits before the move.
  be<uint32_t> group_stamp;
};
static_assert(offsetof(DoorRecord, group_index) == 128 && offsetof(DoorRecord, door_flags) == 152 &&
              offsetof(DoorRecord, key_mask) == 156 &&
              offsetof(DoorRecord, close_delay) == 160 && offsetof(DoorRecord, slide) == 168 &&
              offsetof(DoorRecord, open) == 180 && offsetof(DoorRecord, state) == 188 &&
              offsetof(DoorRecord, distance_level) == 190 && offsetof(DoorRecord, next) == 200 &&
              offsetof(DoorRecord, bounds) == 208 && offsetof(DoorRecord, opened_at) == 232 &&
              offsetof(DoorRecord, sounds) == 240 && offsetof(DoorRecord, group_stamp) == 248 &&
              sizeof(DoorRecord) == 252);

// The other doors of `door`'s ring, in ring order. A ring is a circle
// through `next`; one that ends in 0, or has not come back after
// kDoorRingLimit doors (a loop that misses `door`), is broken and the walk
// stops there.
inline constexpr uint32_t kDoorRingLimit = 256;
template <typename F>
void ForEachDoorPartner(const uint8_t* base, uint32_t door, F&& f) {
  uint32_t p = View<DoorRecord>(base, door).next;
  for (uint32_t n = 0; p != 0 && p != door && n < kDoorRingLimit; ++n, p = View<DoorRecord>(base, p).next) f(p);
}

// Door fields whose addresses the game hands to its routines.
inline constexpr uint32_t kDoorOpenAmount = offsetof(DoorRecord, open);
inline constexpr uint32_t kDoorOpenSpeed = offsetof(DoorRecord, speed);
inline constexpr uint32_t kDoorBoundsCopy = offsetof(DoorRecord, bounds_head);
inline constexpr uint32_t kDoorSoundHandles = offsetof(DoorRecord, sounds);

// An alarm camera (kind 6): a head sweeping between two angles.
struct CameraRecord {
  ObjectRecord object;
  be<int32_t> target_pad;      // +128 set-up: the pad the camera faces, negative none
  be<float> head_matrix[16];   // +132 base matrix of the head
  be<float> base_yaw;          // +196
  be<float> sweep;             // +200 angle from the base yaw
  be<float> sweep_targets[2];  // +204 used while sweep_side is 1, then 0
  be<int32_t> sweep_side;      // +212
  be<float> sweep_speed;       // +216
  be<float> top_sweep_speed;   // +220
  be<int32_t> seen_ticks;      // +224 the player seen since the last alarm
  be<uint32_t> converted;      // +228 set-up: non-zero once the integers below are floats
  be<float> range;             // +232 0 or less: unlimited
};
static_assert(offsetof(CameraRecord, head_matrix) == 132 && offsetof(CameraRecord, base_yaw) == 196 &&
              offsetof(CameraRecord, sweep_side) == 212 && offsetof(CameraRecord, seen_ticks) == 224 &&
              offsetof(CameraRecord, range) == 232 && sizeof(CameraRecord) == 236);
inline constexpr uint32_t kCameraHeadMatrix = offsetof(CameraRecord, head_matrix);

// An automatic gun (kind 13): a yawing and pitching head with a spinning barrel.
struct GunRecord {
  ObjectRecord object;
  be<uint32_t> barrel;        // +128 barrel model record
  be<float> base_yaw;         // +132 in look-around mode the target yaw
  be<float> yaw_upper;        // +136 yaw window about the base yaw
  be<float> yaw_lower;        // +140
  be<float> yaw;              // +144
  be<float> yaw_speed;        // +148
  be<float> target_pitch;     // +152 look-around mode
  be<float> pitch;            // +156
  be<float> pitch_speed;      // +160
  be<float> top_aim_speed;    // +164 while tracking
  be<float> range;            // +168 horizontal distance
  be<uint32_t> shots;         // +172
  be<float> spin;             // +176 barrel spin speed
  be<float> barrel_angle;     // +180
  be<int32_t> last_seen;      // +184 game time, negative never
  be<uint32_t> tight_aim_at;  // +188 game time of the last tight aim: the player can be hit then only
  be<int32_t> next_sound_at;  // +192 game time
  be<uint32_t> sounds[2];     // +196 firing sound slots
  be<uint32_t> tracer;        // +204 tracer record
  be<uint32_t> on_target;     // +208
  be<float> hits;             // +212 accumulated toward the next hit
};
static_assert(offsetof(GunRecord, yaw) == 144 && offsetof(GunRecord, pitch) == 156 &&
              offsetof(GunRecord, shots) == 172 && offsetof(GunRecord, last_seen) == 184 &&
              offsetof(GunRecord, sounds) == 196 && offsetof(GunRecord, hits) == 212 && sizeof(GunRecord) == 216);
inline constexpr uint32_t kGunYaw = offsetof(GunRecord, yaw), kGunYawSpeed = offsetof(GunRecord, yaw_speed);
inline constexpr uint32_t kGunPitch = offsetof(GunRecord, pitch), kGunPitchSpeed = offsetof(GunRecord, pitch_speed);
inline constexpr uint32_t kGunSounds = offsetof(GunRecord, sounds);

// A vehicle (kind 39) driven by its own AI command list.
struct VehicleRecord {
  ObjectRecord object;
  be<uint32_t> ai_list;       // +128 set-up: the list id
  be<uint16_t> ai_offset;     // +132 of the next command
  be<int16_t> ai_return;      // +134 list id to return to, -1 none
  be<float> speed;            // +136
  be<float> wheel_spin[4];    // +140
  be<float> steering;         // +156 of the front wheels
  be<float> target_speed;     // +160
  be<float> ramp_left;        // +164 time left of the speed ramp, negative none
  be<float> turn_speed;       // +168 of the heading
  be<float> heading;          // +172
  be<uint32_t> path;          // +176 s32 entries ended by a negative one, 0 none
  be<uint32_t> path_index;    // +180
  be<uint32_t> engine_sound;  // +184
  be<float> contacts[4][3];   // +188 the wheels' previous contact points
};
static_assert(offsetof(VehicleRecord, speed) == 136 && offsetof(VehicleRecord, steering) == 156 &&
              offsetof(VehicleRecord, heading) == 172 && offsetof(VehicleRecord, engine_sound) == 184 &&
              offsetof(VehicleRecord, contacts) == 188 && sizeof(VehicleRecord) == 236);
inline constexpr uint32_t kVehicleHeading = offsetof(VehicleRecord, heading);
inline constexpr uint32_t kVehicleTurnSpeed = offsetof(VehicleRecord, turn_speed);
inline constexpr uint32_t kVehicleEngineSound = offsetof(VehicleRecord, engine_sound);
inline constexpr uint32_t kVehicleContacts = offsetof(VehicleRecord, contacts);

// An animated object with a rotor (kind 40) driven by its own AI command list.
struct RotorRecord {
  ObjectRecord object;
  be<uint32_t> ai_list;       // +128 also the model whose part carries the last part matrix
  be<uint16_t> ai_offset;     // +132 of the next command
  be<int16_t> ai_return;      // +134 list id to return to, -1 none
  be<float> rotor_angle;      // +136
  be<float> rotor_speed;      // +140 angle per step
  be<float> rotor_target;     // +144
  be<float> rotor_ramp_left;  // +148 negative none
  be<float> value;            // +152 a second ramped value
  be<float> value_target;     // +156
  be<float> value_ramp_left;  // +160
  be<float> word164;          // +164 set to the default at set-up
  be<uint32_t> word168[2];    // +168 cleared at set-up
  be<uint32_t> engine_sound;  // +176
};
static_assert(offsetof(RotorRecord, ai_return) == 134 && offsetof(RotorRecord, word164) == 164 &&
              offsetof(VehicleRecord, ai_return) == 134 && offsetof(VehicleRecord, path) == 176 &&
              offsetof(RotorRecord, rotor_angle) == 136 && offsetof(RotorRecord, value) == 152 &&
              offsetof(RotorRecord, engine_sound) == 176 && sizeof(RotorRecord) == 180);
inline constexpr uint32_t kRotorSpeed = offsetof(RotorRecord, rotor_speed);
inline constexpr uint32_t kRotorValue = offsetof(RotorRecord, value);
inline constexpr uint32_t kRotorEngineSound = offsetof(RotorRecord, engine_sound);

// A mounted object (kind 10) with its sequence block; a negative pad hangs it
// on a node of another object's model.
struct MountedObjectRecord {
  ObjectRecord object;
  uint8_t sequence[116];         // +128 a SequenceBlock
  be<int32_t> carrier_index;     // +244 set-up list distance to the carrier
  be<int32_t> carrier_node;      // +248 entry 0..2 of the carrier's node table, else 3
  be<uint32_t> first_sequence;   // +252 built-in sequence it starts with
};
static_assert(offsetof(MountedObjectRecord, carrier_index) == 244 &&
              offsetof(MountedObjectRecord, first_sequence) == 252);
// An object with four sequence blocks (kind 11).
struct PanelObjectRecord {
  ObjectRecord object;
  uint8_t sequences[4][116];   // +128 SequenceBlocks
  uint8_t first_sequences[4];  // +592
};
static_assert(offsetof(PanelObjectRecord, first_sequences) == 592);
inline constexpr uint32_t kObjSequences = offsetof(PanelObjectRecord, sequences);

// An ammunition box (kind 20): 13 pairs, the pair of type n at n - 1.
struct AmmoBoxRecord {
  ObjectRecord object;
  struct Pair {
    be<int16_t> asset;    // -1 none
    be<uint16_t> count;
  } pairs[13];            // +128
};
static_assert(offsetof(AmmoBoxRecord, pairs) == 128 && sizeof(AmmoBoxRecord) == 180);

// A key (kind 4): the keys it is, as bits of a door's key mask.
struct KeyObjectRecord {
  ObjectRecord object;
  be<uint32_t> keys;  // +128
};
static_assert(offsetof(KeyObjectRecord, keys) == 128);

// Ammunition or a prop that may go off (kind 7).
struct AmmoObjectRecord {
  ObjectRecord object;
  be<int32_t> ammo_type;  // +128 also the prop's subtype
};
static_assert(offsetof(AmmoObjectRecord, ammo_type) == 128);

// Armour (kind 21): the set-up amount and what is left of it.
struct ArmourRecord {
  ObjectRecord object;
  be<float> full_amount;  // +128 set-up: an integer
  be<float> amount;       // +132
};
static_assert(offsetof(ArmourRecord, amount) == 132);

// An object facing along its matrix's third row (kind 45).
struct FacingObjectRecord {
  ObjectRecord object;
  uint8_t pad128[68];
  be<uint32_t> node_state;  // +196 a node state in the low half; cleared when the player lets go
  be<float> tilt;          // +200 of the operated mount; starts at the default
  be<float> swivel;        // +204
  be<float> floor_mark;    // +208 the floor height times the image's height factor
  be<float> floor_height;  // +212 under the set-up place
  be<uint32_t> ammunition;  // +216 rounds the mount holds while nobody operates it
  be<float> yaw;           // +220 a full turn less the facing's angle
};
static_assert(offsetof(FacingObjectRecord, node_state) == 196 && offsetof(FacingObjectRecord, ammunition) == 216 &&
              offsetof(FacingObjectRecord, tilt) == 200 && offsetof(FacingObjectRecord, swivel) == 204 && offsetof(FacingObjectRecord, floor_height) == 212 &&
              offsetof(FacingObjectRecord, yaw) == 220);

// An object a bound pad may place (kind 47).
struct BoundPadObjectRecord {
  ObjectRecord object;
  be<int32_t> near_distance;   // +128 of the player's distance level
  be<int32_t> far_distance;    // +132
  be<uint32_t> distance_level;  // +136
  be<int32_t> portal;         // +140 the portal its bound pad's segment crosses, -1 none
  be<float> placement_value;  // +144 set-up: an integer, times the set-up unit
};
static_assert(offsetof(BoundPadObjectRecord, distance_level) == 136 && offsetof(BoundPadObjectRecord, portal) == 140 &&
              offsetof(BoundPadObjectRecord, placement_value) == 144);

// A kind-8 item: its code and the partner it pairs with.
struct ItemObjectRecord {
  ObjectRecord object;
  int8_t code;             // +128
  int8_t partner_code;     // +129
  be<int16_t> timer;       // +130
  be<uint32_t> partner;    // +132 ObjectRecord
  be<uint32_t> hold;       // +136 non-zero: a placed item waits and does not go off
};
static_assert(offsetof(ItemObjectRecord, code) == 128 && offsetof(ItemObjectRecord, timer) == 130 &&
              offsetof(ItemObjectRecord, partner) == 132 && offsetof(ItemObjectRecord, hold) == 136);

// Makes two items each other's partner, each taking the other's code.
inline void PairItems(uint8_t* base, uint32_t a, uint32_t b) {
  auto& first = View<ItemObjectRecord>(base, a);
  auto& second = View<ItemObjectRecord>(base, b);
  first.partner = b;
  first.partner_code = second.code;
  second.partner_code = first.code;
  second.partner = a;
}

}  // namespace tb
