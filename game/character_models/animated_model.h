#pragma once
// The records of a drawn model in guest memory: the model data's header and
// node tree, the model record of one drawn copy, and the animated model (a
// model record followed by two playback slots, the current animation and the
// blend source of a cross-fade, and the cross-fade, loop and time-rate
// fields). The kind-1 root's state words are model_tree::RootState
// (node_tree.h).
#include "tb_pch.h"

namespace tb {

// A value moving from `start` to `target` over `duration` ticks of its
// clock; a duration of 0 means no ramp runs.
struct Ramp {
  be<float> target, start, duration, elapsed;
};

struct AnimationHead;

// A node of a model's tree, shared by every drawn copy of the model.
struct ModelNode {
  uint8_t flags;  // 0x01 a second part matrix, 0x02 a third
  uint8_t kind;   // 1..24
  uint8_t pad2[2];
  be<uint32_t> data;                  // +4 the kind's data block
  guest_ptr<ModelNode> parent;        // +8, 0 for a top node
  guest_ptr<ModelNode> next_sibling;  // +12, 0 ends the list
  guest_ptr<ModelNode> previous_sibling;  // +16
  guest_ptr<ModelNode> first_child;   // +20, 0 none; rewritten at run time below some kinds
};
static_assert(offsetof(ModelNode, data) == 4 && offsetof(ModelNode, first_child) == 20 && sizeof(ModelNode) == 24);

// The data block of a model's box node: the box along the model's axes.
struct ModelBounds {
  be<uint32_t> head;
  be<float> x_min, x_max;  // +4
  be<float> y_min, y_max;  // +12
  be<float> z_min, z_max;  // +20
};
static_assert(offsetof(ModelBounds, x_min) == 4 && offsetof(ModelBounds, y_min) == 12 &&
              offsetof(ModelBounds, z_max) == 24 && sizeof(ModelBounds) == 28);

// The header of a model's data.
struct ModelHeader {
  guest_ptr<ModelNode> first_node;  // +0, 0 while the model files are not loaded
  be<uint32_t> joints;              // +4 the joint record
  be<uint32_t> special_nodes;       // +8
  be<int16_t> optional_parts;       // +12 of a head
  be<uint16_t> part_matrix_count;   // +14, 64 bytes each
  be<float> base_scale;             // +16
  be<int16_t> state_words;          // +20
  uint8_t pad22[2];
  be<float> scale24;                // +24
  be<uint32_t> switch_names;        // +28
  // Written when a character model's files load: the resource records of
  // files A and C, the model instances of files B and D.
  be<uint32_t> resource_a;          // +32
  be<uint32_t> instance_b;          // +36
  be<uint32_t> resource_c;          // +40
  be<uint32_t> instance_d;          // +44
  be<uint32_t> extra_part_count;    // +48
  be<uint32_t> extra_parts[2];      // +52 handles in the resources of A and of C
};
static_assert(offsetof(ModelHeader, part_matrix_count) == 14 && offsetof(ModelHeader, state_words) == 20 &&
              offsetof(ModelHeader, scale24) == 24 && offsetof(ModelHeader, resource_a) == 32 &&
              offsetof(ModelHeader, instance_d) == 44 && offsetof(ModelHeader, extra_part_count) == 48 &&
              offsetof(ModelHeader, extra_parts) == 52 && sizeof(ModelHeader) == 60);

// The joint record of a model header (+4).
struct ModelJoints {
  be<uint32_t> word0;
  be<uint32_t> channel_groups;    // +4 six bytes per joint index
  be<uint32_t> word8;
  be<uint32_t> extra_part_names;  // +12 a list of names, 0 ends it; 0 none
};
static_assert(offsetof(ModelJoints, channel_groups) == 4 && offsetof(ModelJoints, extra_part_names) == 12);

// The special-node list of a model header (+8): node addresses by use.
struct ModelSpecialNodes {
  union {
    be<uint32_t> optional_part;  // +0 of a head: the optional part's toggle
    be<uint32_t> muzzle;         // of a held object: the node holding its muzzle point
  };
  union {
    be<uint32_t> worn_toggle;      // +4 of a head: switched by worn objects
    be<uint32_t> muzzle_fallback;  // of a held object: its matrix places the muzzle without a muzzle node
  };
  be<uint32_t> word8, word12;
  be<uint32_t> head_attachment;  // +16 of a body: where the head hangs
};
static_assert(offsetof(ModelSpecialNodes, worn_toggle) == 4 && offsetof(ModelSpecialNodes, head_attachment) == 16);

// A drawn copy of a model: its header, this evaluation's part matrices (64
// bytes a part) and the node-state buffer; an object's model (+20) is one,
// and every AnimatedModel begins with one.
struct ModelRecord {
  be<uint16_t> word0, capacity;  // +2 state words the buffer holds
  be<uint32_t> word4;
  guest_ptr<ModelHeader> header;  // +8, 0 marks a free pool entry
  be<uint32_t> part_matrices;  // +12
  be<uint32_t> states;         // +16
  be<float> scale;             // +20
  guest_ptr<ModelRecord> parent_model;  // +24 the model it hangs on, 0 none
  be<uint32_t> parent_node;             // +28 the node of that model it hangs at
};
static_assert(sizeof(ModelRecord) == 32 && offsetof(ModelRecord, scale) == 20);

// The playback state of one animation.
struct AnimationSlot {
  be<float> frame;     // wrapped into the animation
  be<float> fraction;  // from key frame A toward B
  be<uint16_t> key_a, key_b;
  be<uint32_t> record_a, record_b;  // key frame records, set by the matrix pass
  be<float> end_frame;              // below 0: the last frame
  be<float> speed;                  // key frames per tick; below 0 plays backward
  Ramp speed_ramp;
};
static_assert(sizeof(AnimationSlot) == 44);

struct AnimatedModel {
  be<uint16_t> word0, capacity;
  be<uint32_t> word4;
  guest_ptr<ModelHeader> header;
  be<uint32_t> part_matrices;
  be<uint32_t> states;
  be<float> scale;
  be<uint32_t> word24, word28;
  guest_ptr<AnimationHead> anim;  // 0 = none
  uint8_t mirror, previous_mirror;
  uint8_t loop;  // restart at the end point
  uint8_t byte39;
  AnimationSlot current;
  guest_ptr<AnimationHead> previous_anim;  // blend source, 0 = no cross-fade
  AnimationSlot previous;
  be<float> blend_weight, blend_duration, blend_elapsed;
  be<float> loop_restart, loop_blend;
  be<uint32_t> loop_callback;
  be<uint32_t> word156;
  be<uint32_t> root_callback;
  be<float> time_rate;
  Ramp rate_ramp;
  be<float> root_scale;
};
static_assert(sizeof(AnimatedModel) == 188);
static_assert(offsetof(AnimatedModel, current) == 40 && offsetof(AnimatedModel, previous) == 88);
// Its first 32 bytes are a ModelRecord.
static_assert(offsetof(AnimatedModel, header) == offsetof(ModelRecord, header) &&
              offsetof(AnimatedModel, states) == offsetof(ModelRecord, states) &&
              offsetof(AnimatedModel, scale) == offsetof(ModelRecord, scale) &&
              offsetof(AnimatedModel, anim) == sizeof(ModelRecord));
static_assert(offsetof(AnimatedModel, blend_weight) == 132 &&
              offsetof(AnimatedModel, loop_callback) == 152 &&
              offsetof(AnimatedModel, time_rate) == 164 && offsetof(AnimatedModel, root_scale) == 184);

// The 12-word block a model's node walk and matrix pass take (on the
// caller's stack): the base matrix, the pass and the part matrices handed out.
struct ObjectDrawParams {
  be<uint32_t> base_matrix;  // +0 a top node's parent matrix
  be<uint32_t> shown;        // +4
  be<uint32_t> pass;         // +8 1 or 2 opaque, 3 translucent or the matrix pass
  be<uint32_t> word12;
  be<uint32_t> part_block;   // +16 the next free part matrices, 64 bytes each
  be<uint32_t> word20, word24, word28;
  be<uint32_t> fade_mode;    // +32
  be<uint32_t> fade_value;   // +36
  be<uint32_t> word40, word44;
};
static_assert(offsetof(ObjectDrawParams, part_block) == 16 && offsetof(ObjectDrawParams, fade_value) == 36 &&
              sizeof(ObjectDrawParams) == 48);

// An animation of the game data.
struct AnimationHead {
  be<uint32_t> key_records;
  be<uint16_t> frame_count;
  uint8_t angle_bits;
  uint8_t flags;  // bit 0: loops
  be<uint32_t> channels;          // +8 AnimationChannel entries
  be<uint16_t> frame_bits;        // +12 bits of one key frame in the stream
  be<uint16_t> key_record_size;   // +14 used shifted right by 3
  be<uint32_t> bit_stream;        // +16
};
static_assert(offsetof(AnimationHead, angle_bits) == 6 && offsetof(AnimationHead, channels) == 8 &&
              offsetof(AnimationHead, frame_bits) == 12 && offsetof(AnimationHead, key_record_size) == 14 &&
              offsetof(AnimationHead, bit_stream) == 16 && sizeof(AnimationHead) == 20);

// A channel of an animation's key frames: where its bits lie in a frame.
struct AnimationChannel {
  be<uint16_t> bit_offset;
  uint8_t bits;  // +2, 0: the base value alone
  uint8_t unused3;
  be<uint16_t> base_value;  // +4
};
static_assert(offsetof(AnimationChannel, bits) == 2 && offsetof(AnimationChannel, base_value) == 4 &&
              sizeof(AnimationChannel) == 6);

// The channel group of a joint (ModelJoints +4): its first channel, plain and mirrored.
struct JointChannelGroup {
  be<uint16_t> word0;
  be<uint16_t> plain;     // +2
  be<uint16_t> mirrored;  // +4
};
static_assert(offsetof(JointChannelGroup, mirrored) == 4 && sizeof(JointChannelGroup) == 6);

// The caller's record handed through the matrix and draw walks, built on the
// stack (48 bytes, cleared first).
struct ModelDrawContext {
  be<uint32_t> base_matrix;  // top-level nodes are placed by it, 0 none
  be<uint32_t> word4;        // 1 outside the view model's walk
  be<uint32_t> flags;        // +8
  be<uint32_t> word12;
  be<uint32_t> part_matrices;  // +16 running address of the next free 64-byte part matrix
  be<uint32_t> word20[3];
  be<uint32_t> light_kind;  // +32
  be<uint32_t> light;       // +36
  be<uint32_t> word40[2];
};
static_assert(offsetof(ModelDrawContext, flags) == 8 && offsetof(ModelDrawContext, part_matrices) == 16 &&
              offsetof(ModelDrawContext, light_kind) == 32 && offsetof(ModelDrawContext, light) == 36 &&
              sizeof(ModelDrawContext) == 48);

}  // namespace tb
