#pragma once
// Guest records of the scene layer: model resource images and their run-time
// blocks, draw lists, the draw context, and the scene layer's globals.
#include <cstddef>
#include <cstdint>

#include "tb_pch.h"
#include "tb_pch/device_words.h"

namespace tb::scene {

// --- model resource images ---
inline constexpr uint32_t kResourceTextureCount = 28;
inline constexpr uint32_t kResourcePartTable = 40;
inline constexpr uint32_t kResourcePartSetBytes = 48;
inline constexpr uint32_t kResourceInstanceArea = 116;
inline constexpr uint32_t kResourceSpareSetBytes = 120;
inline constexpr uint32_t kResourceTextureWords = 124;
inline constexpr uint32_t kResourceSectionTable = 240;
inline constexpr uint32_t kResourceMaterialWords = 244;
inline constexpr uint32_t kResourceMaterialCount = 248;
inline constexpr uint32_t kResourceDeviceObjects = 256;
inline constexpr uint32_t kResourceGroupCount = 320;
inline constexpr uint32_t kResourceGroups = 324;
inline constexpr uint32_t kResourceHeaderSize = 328;

// Read as a copy (ReadRecord): a resource lies where its package puts it.
struct ModelResourceHeader {
  uint8_t unused0[28];
  be<uint32_t> texture_count;    // +28
  uint8_t unused32[8];
  be<uint32_t> part_table;       // +40, a PartTable
  uint8_t unused44[4];
  be<uint32_t> part_set_bytes;   // +48
  uint8_t unused52[64];
  be<uint32_t> instance_area;    // +116, an InstanceDescriptor
  be<uint32_t> spare_set_bytes;  // +120
  be<uint32_t> texture_words;    // +124
  uint8_t unused128[112];
  be<uint32_t> section_table;    // +240, a SectionTable
  be<uint32_t> material_words;   // +244
  be<uint32_t> material_count;   // +248
  uint8_t unused252[4];
  be<uint32_t> device_objects;   // +256, a DeviceObjectList
  uint8_t unused260[60];
  be<uint32_t> group_count;      // +320
  be<uint32_t> groups;           // +324, PartGroups
};
#define TB_RESOURCE_FIELD(field, offset) static_assert(offsetof(ModelResourceHeader, field) == (offset), #field);
TB_RESOURCE_FIELD(texture_count, kResourceTextureCount)
TB_RESOURCE_FIELD(part_table, kResourcePartTable)
TB_RESOURCE_FIELD(part_set_bytes, kResourcePartSetBytes)
TB_RESOURCE_FIELD(instance_area, kResourceInstanceArea)
TB_RESOURCE_FIELD(spare_set_bytes, kResourceSpareSetBytes)
TB_RESOURCE_FIELD(texture_words, kResourceTextureWords)
TB_RESOURCE_FIELD(section_table, kResourceSectionTable)
TB_RESOURCE_FIELD(material_words, kResourceMaterialWords)
TB_RESOURCE_FIELD(material_count, kResourceMaterialCount)
TB_RESOURCE_FIELD(device_objects, kResourceDeviceObjects)
TB_RESOURCE_FIELD(group_count, kResourceGroupCount)
TB_RESOURCE_FIELD(groups, kResourceGroups)
#undef TB_RESOURCE_FIELD
static_assert(sizeof(ModelResourceHeader) == kResourceHeaderSize);

struct SectionTable {
  be<uint32_t> entries;  // 8 bytes each: descriptor, name
  be<uint32_t> entry_count;
  be<uint32_t> relocations;  // 16 bytes each
  be<uint32_t> relocation_count;
};
static_assert(sizeof(SectionTable) == 16);
struct SectionEntry {
  be<uint32_t> descriptor;  // a SectionDescriptor
  be<uint32_t> name;
};
static_assert(sizeof(SectionEntry) == 8);

struct SectionDescriptor {
  be<uint32_t> size;
  be<uint32_t> alignment;
  be<uint32_t> stored;      // 0: the section starts as zeros
  be<uint32_t> fixup_kind;  // non-zero: fix-ups are pointers into the section
  be<int32_t> fixup_count;
  be<uint32_t> runtime_address;
};
static_assert(sizeof(SectionDescriptor) == 24);
inline constexpr uint32_t kSectionFixups = 24;  // 8 bytes each: offset, value

struct Relocation {
  be<uint32_t> holder;
  be<uint32_t> holder_offset;
  be<uint32_t> target;
  be<uint32_t> target_offset;
};
static_assert(sizeof(Relocation) == 16);

// The three section names and the model record's type name, in the image.
inline constexpr uint32_t kImageSecondSectionName = 0x82000910;
inline constexpr uint32_t kImageThirdSectionName = 0x820008FC;
inline constexpr uint32_t kImageModelTypeName = 0x8206A5C0;
inline constexpr uint32_t kModelTypeNameCompare = 14;

// Memory callbacks: three groups (main, second, third) of allocate, fill,
// copy and free.
inline constexpr uint32_t kCallbackGroupSize = 16;
inline constexpr uint32_t kCallbackAllocate = 0, kCallbackFill = 4, kCallbackCopy = 8,
                          kCallbackFree = 12;

// --- the run-time block of a loaded model ---
struct ModelBlock {
  be<uint32_t> texture_table;   // +0
  be<uint32_t> instance_area;   // +4
  be<uint32_t> enabled_set;     // +8
  be<uint32_t> visible_set;     // +12
  be<uint32_t> group_set;       // +16
  be<uint32_t> zero_set;        // +20
  be<uint32_t> spare_set;       // +24
  be<uint32_t> second_block;    // +28
  be<uint32_t> third_block;     // +32
  be<uint32_t> bone_matrices;   // +36
  be<uint32_t> material_table;  // +40
  be<uint32_t> unused44;
  be<uint32_t> stream_objects;  // +48
  be<uint32_t> index_objects;   // +52
  be<uint32_t> queries;         // +56, 20 bytes each
  be<uint32_t> group_selection; // +60
};
static_assert(offsetof(ModelBlock, group_selection) == 60);

struct DeviceObjectList {
  be<uint32_t> pixel_slots, pixel_data;
  be<int32_t> pixel_count;
  be<uint32_t> vertex_slots, vertex_data;
  be<int32_t> vertex_count;
  be<uint32_t> declaration_slots, element_lists;
  be<int32_t> declaration_count;
  be<uint32_t> vertex_buffers;  // 12 bytes each: header word, base, length
  be<uint32_t> vertex_usage;    // one byte each
  be<int32_t> vertex_buffer_count;
  be<uint32_t> index_buffers;  // 16 bytes each: header, base, length, format
  be<int32_t> index_buffer_count;
};
static_assert(sizeof(DeviceObjectList) == 56);

struct VertexBufferEntry {
  be<uint32_t> header;  // the word holding the buffer's header address
  be<uint32_t> data;    // +4
  be<uint32_t> length;  // +8
};
static_assert(sizeof(VertexBufferEntry) == 12);
// An index buffer entry; the entry itself is the buffer's header.
struct IndexBufferEntry {
  be<uint32_t> header;
  be<uint32_t> data;    // +4
  be<uint32_t> length;  // +8
  be<uint32_t> format;  // +12
};
static_assert(sizeof(IndexBufferEntry) == 16);

// The shader pairs a device reset restores.
struct ShaderPairSet {
  uint8_t unused0[32];
  be<int32_t> count;   // +32
  be<uint32_t> pairs;  // +36, ShaderPairs
};
static_assert(offsetof(ShaderPairSet, pairs) == 36);
struct ShaderPair {
  be<uint32_t> pixel;          // a PixelShaderRecord
  uint8_t unused4[4];
  be<uint32_t> vertex_data;    // +8
  be<uint32_t> vertex_shader;  // +12
};
static_assert(sizeof(ShaderPair) == 16);
struct PixelShaderRecord {
  uint8_t unused0[4];
  be<uint32_t> data;    // +4
  uint8_t unused8[4];
  be<uint32_t> shader;  // +12
};
static_assert(offsetof(PixelShaderRecord, shader) == 12);

// The draw header of a model record.
inline constexpr uint32_t kHeaderTypeName = 12;
inline constexpr uint32_t kHeaderFactorRegister = 136;
inline constexpr uint32_t kHeaderColourRegister = 140;
inline constexpr uint32_t kHeaderWvpRegister = 144;
inline constexpr uint32_t kHeaderDrawList = 236;
inline constexpr uint32_t kHeaderDeviceObjects = 252;
inline constexpr uint32_t kHeaderJointSet = 260;
inline constexpr uint32_t kJointSetCount = 26;     // u16
inline constexpr uint32_t kJointSetRecords = 52;   // 52 bytes each
inline constexpr uint32_t kJointRecordSize = 52;
inline constexpr uint32_t kJointPivot = 12;

// A model header lies in its package, at whatever address the package gives
// it: read as a copy (ReadRecord), as the guest's loads read the bytes.
struct ModelHeader {
  uint8_t unused0[12];
  char type_name[124];             // +12
  be<uint32_t> factor_register;    // +136
  be<uint32_t> colour_register;    // +140
  be<uint32_t> wvp_register;       // +144
  uint8_t unused148[88];
  be<uint32_t> draw_list;          // +236
  uint8_t unused240[12];
  be<uint32_t> device_objects;     // +252
  uint8_t unused256[4];
  be<uint32_t> joint_set;          // +260
};
static_assert(offsetof(ModelHeader, type_name) == kHeaderTypeName &&
              offsetof(ModelHeader, factor_register) == kHeaderFactorRegister &&
              offsetof(ModelHeader, colour_register) == kHeaderColourRegister &&
              offsetof(ModelHeader, wvp_register) == kHeaderWvpRegister &&
              offsetof(ModelHeader, draw_list) == kHeaderDrawList &&
              offsetof(ModelHeader, device_objects) == kHeaderDeviceObjects &&
              offsetof(ModelHeader, joint_set) == kHeaderJointSet);

struct JointSet {
  uint8_t unused0[26];
  be<uint16_t> count;    // +26
  uint8_t unused28[24];
  be<uint32_t> records;  // +52, kJointRecordSize bytes each
};
static_assert(offsetof(JointSet, count) == kJointSetCount && offsetof(JointSet, records) == kJointSetRecords);

// Parts.
inline constexpr uint32_t kPartRecordSize = 80;
inline constexpr uint32_t kPartName = 4, kPartBit = 8, kPartStartsHidden = 76;
inline constexpr uint32_t kGroupRecordSize = 20;
inline constexpr uint32_t kMemberListSize = 12;

struct PartTable {
  be<uint32_t> count;
  be<uint32_t> records;  // +4, PartRecords
};
struct PartRecord {
  uint8_t unused0[4];
  be<uint32_t> name;       // +4
  be<uint32_t> bit;        // +8, in the block's bit sets
  uint8_t unused12[64];
  uint8_t starts_hidden;   // +76
  uint8_t unused77[3];
};
static_assert(offsetof(PartRecord, name) == kPartName && offsetof(PartRecord, bit) == kPartBit &&
              offsetof(PartRecord, starts_hidden) == kPartStartsHidden && sizeof(PartRecord) == kPartRecordSize);
// A part group: its member lists but one (k - 1 of them).
struct PartGroup {
  be<uint32_t> lists_plus_one;
  be<uint32_t> lists;  // +4, PartMemberLists
  uint8_t unused8[12];
};
static_assert(sizeof(PartGroup) == kGroupRecordSize);
struct PartMemberList {
  be<uint32_t> unused0;
  be<uint32_t> count;  // +4
  be<uint32_t> parts;  // +8, PartRecord pointers
};
static_assert(sizeof(PartMemberList) == kMemberListSize);

// --- draw lists ---
struct DrawListRecord {
  be<uint32_t> first_command;   // +0
  be<uint32_t> sampler_blocks;  // +4
  be<uint32_t> name_table;      // +8
  be<uint32_t> instance_data;   // +12
  be<uint32_t> callbacks;       // +16, 20 bytes each
  uint8_t unused20[12];
  uint8_t branch_flags;          // +32
  uint8_t branch_index;          // +33
  be<uint16_t> callback_count;   // +34
};
static_assert(offsetof(DrawListRecord, callback_count) == 34);

struct DrawCallbackEntry {
  be<uint32_t> name;
  be<uint32_t> context_callback;
  be<uint32_t> plain_callback;
  be<uint32_t> argument;
  be<uint16_t> first;
  be<uint16_t> second;
};
static_assert(sizeof(DrawCallbackEntry) == 20);

inline constexpr uint32_t kQueryRecordSize = 20;
inline constexpr uint32_t kQueryReady = 1, kQueryBegun = 2, kQueryEnded = 3;
inline constexpr uint32_t kDrawMaskQueries = 0x8000;
inline constexpr uint32_t kStreamObjectBuffer = 32, kStreamObjectStride = 44;
inline constexpr uint32_t kIndexObjectBuffer = 32, kIndexObjectCount = 40,
                          kIndexObjectPrimitive = 48;

struct OcclusionQuery {
  be<uint32_t> query;
  be<uint32_t> state;  // +4: kQueryReady, kQueryBegun, kQueryEnded
  uint8_t unused8[8];
  be<uint32_t> depth;  // +16, the transformed point's depth word
};
static_assert(offsetof(OcclusionQuery, depth) == 16 && sizeof(OcclusionQuery) == kQueryRecordSize);

struct StreamObject {
  uint8_t unused0[32];
  be<uint32_t> buffer;  // +32
  uint8_t unused36[8];
  be<uint32_t> stride;  // +44
};
static_assert(offsetof(StreamObject, buffer) == kStreamObjectBuffer &&
              offsetof(StreamObject, stride) == kStreamObjectStride);

struct IndexObject {
  uint8_t unused0[32];
  be<uint32_t> buffer;     // +32
  uint8_t unused36[4];
  be<uint32_t> count;      // +40
  uint8_t unused44[4];
  be<uint32_t> primitive;  // +48
};
static_assert(offsetof(IndexObject, buffer) == kIndexObjectBuffer && offsetof(IndexObject, count) == kIndexObjectCount &&
              offsetof(IndexObject, primitive) == kIndexObjectPrimitive);

// A stream record of a draw list.
struct StreamRecord {
  be<uint32_t> stride;
  be<uint32_t> buffer;  // +4
  uint8_t unused8[8];
};
static_assert(sizeof(StreamRecord) == 16);

// Draw-list commands. Each starts with its length and opcode; the operands
// that follow are laid out per opcode.
struct DrawCommand {
  be<uint16_t> length;  // +0, bytes to the next command
  uint8_t op;           // +2
  uint8_t unused3;
  be<uint32_t> word4;   // +4
  be<uint32_t> word8;   // +8
  be<uint32_t> word12;  // +12
  be<uint32_t> word16;  // +16
};
static_assert(offsetof(DrawCommand, op) == 2 && offsetof(DrawCommand, word16) == 16);

// The indexed draws (1, 43, 48, 49): primitive type, index count, index
// buffer; 43: the passes that tessellate, one bit each; 48, 49: the bit
// that enables the draw.
struct IndexedDrawCommand {
  uint8_t head[4];
  be<uint32_t> type;     // +4
  be<uint32_t> count;    // +8
  be<uint32_t> indices;  // +12
  be<uint32_t> bit;      // +16
};
static_assert(offsetof(IndexedDrawCommand, bit) == 16);

// Stream records chosen by index bytes (10, 46; 46 then binds a vertex
// declaration and shader).
struct StreamRecordsCommand {
  uint8_t head[4];
  be<uint32_t> indexes;     // +4, one byte per stream
  be<uint32_t> records;     // +8, StreamRecords
  be<uint16_t> count;       // +12
  uint8_t unused14[2];
  be<uint32_t> declaration;  // +16
  be<uint32_t> shader;       // +20
};
static_assert(offsetof(StreamRecordsCommand, count) == 12 && offsetof(StreamRecordsCommand, shader) == 20);

// The state commands (2 .. 15, 42, 44, 45, 51, 53).
struct StateCommand {
  be<uint16_t> length;  // +0
  uint8_t op;           // +2
  uint8_t unused3;
  union {
    be<uint32_t> word4;  // +4
    struct {
      be<uint16_t> block, sampler;
    } sampler_block;  // op 15
  };
  union {
    be<uint32_t> word8;  // +8
    struct {
      be<uint16_t> first, count;
    } registers;  // constant uploads; 45: the two texture counts
  };
  be<uint16_t> sampler;  // +12
  uint8_t unused14[2];
};
static_assert(offsetof(StateCommand, sampler_block) == 4 && offsetof(StateCommand, registers) == 8 &&
              offsetof(StateCommand, sampler) == 12 && sizeof(StateCommand) == 16);

// One texture of a texture-set command (45), from +12.
struct TextureSetEntry {
  be<uint32_t> index;
  be<uint16_t> sampler;  // +4
  be<uint16_t> block;    // +6
};
static_assert(sizeof(TextureSetEntry) == 8);

// 33: a node transform, from the block's record or the command's own matrix.
struct NodeTransformCommand {
  uint8_t head[4];
  be<uint32_t> record_offset;  // +4, inside the block
  be<uint32_t> skinned;        // +8
  uint8_t accumulate;          // +12
  uint8_t unused13[3];
  be<float> matrix[16];        // +16
};
static_assert(offsetof(NodeTransformCommand, accumulate) == 12 && offsetof(NodeTransformCommand, matrix) == 16);
// The block's record of a node transform: its matrix, then a flag byte.
struct NodeTransformRecord {
  be<float> matrix[16];
  uint8_t flags;  // +64, bit 0: the record's matrix holds
};
static_assert(offsetof(NodeTransformRecord, flags) == 64);

// 19: the skin palette upload.
struct PaletteCommand {
  uint8_t head[4];
  be<uint32_t> map;    // +4, one byte per register triple
  be<uint16_t> count;  // +8
  uint8_t once;        // +10, non-zero: skip when uploaded already
};
static_assert(offsetof(PaletteCommand, count) == 8 && offsetof(PaletteCommand, once) == 10);

// 11, 47, 55: the morph stream bindings.
struct MorphCommand {
  uint8_t head[4];
  be<uint32_t> target_map;      // +4
  be<uint32_t> records;         // +8
  be<uint32_t> stream_map;      // +12
  be<uint32_t> slot_map;        // +16
  be<uint32_t> weights;         // +20, inside the block
  be<uint16_t> streams;         // +24
  be<uint16_t> chosen;          // +26, the targets to choose
  be<uint16_t> targets;         // +28
  be<uint16_t> register_first;  // +30
  be<uint32_t> declaration;     // +32
  be<uint32_t> shader;          // +36
};
static_assert(offsetof(MorphCommand, streams) == 24 && offsetof(MorphCommand, register_first) == 30 &&
              offsetof(MorphCommand, shader) == 36);

// Draw-list opcodes the binding and the interpreter single out.
inline constexpr uint8_t kOpEnd = 29;
inline constexpr uint8_t kOpCallback = 32;

// Limits of this implementation: a list runs at most this many commands,
// and a morph block chooses among at most this many targets.
inline constexpr uint32_t kMaxDrawCommands = 1u << 16;
inline constexpr uint32_t kMaxMorphTargets = 128;

// --- the draw context ---
inline constexpr uint32_t kDrawContext = 0x830B8730;
inline constexpr uint32_t kSmallDrawContext = 0x830B86A0;
inline constexpr uint32_t kDrawContextSize = 18848;
inline constexpr uint32_t kTransformStackDepthLimit = 128;
inline constexpr uint32_t kTransformEntrySize = 144;


inline constexpr uint32_t kCtxDevice = 0;
inline constexpr uint32_t kCtxSamplerBlocks = 4;
inline constexpr uint32_t kCtxDynamicTextures = 8;
inline constexpr uint32_t kCtxSamplerCache = 12;
inline constexpr uint32_t kCtxWord36 = 36;
inline constexpr uint32_t kCtxTextureRecords = 92;
inline constexpr uint32_t kCtxWord96 = 96;
inline constexpr uint32_t kCtxPreMatrix = 112;
inline constexpr uint32_t kCtxModelMatrix = 176;
inline constexpr uint32_t kCtxViewProjection = 240;
inline constexpr uint32_t kCtxBoneMatrices = 304;
inline constexpr uint32_t kCtxJoints = 308;
inline constexpr uint32_t kCtxJointCount = 312;
inline constexpr uint32_t kCtxSkinList = 316;
inline constexpr uint32_t kCtxSkinCount = 320;
inline constexpr uint32_t kCtxPaletteMap = 324;
inline constexpr uint32_t kCtxPaletteMapCount = 328;
inline constexpr uint32_t kCtxViewProjectionRegister = 332;
inline constexpr uint32_t kCtxWorldRegister = 336;
inline constexpr uint32_t kCtxPaletteRegister = 340;
inline constexpr uint32_t kCtxPassIndex = 368;
inline constexpr uint32_t kCtxPaletteUploaded = 376;
inline constexpr uint32_t kCtxSpareSet = 380;
inline constexpr uint32_t kCtxEnabledSet = 384;
inline constexpr uint32_t kCtxWvpRegister = 388;
inline constexpr uint32_t kCtxDrawVariant = 392;
inline constexpr uint32_t kCtxTransformStack = 400;
inline constexpr uint32_t kCtxStackDepth = 18832;
inline constexpr uint32_t kCtxPaletteBuffer = 18836;
inline constexpr uint32_t kCtxPaletteWord = 18840;
inline constexpr uint32_t kCtxModelBlock = 18844;
inline constexpr uint32_t kEntryM1 = 0, kEntryM2 = 64, kEntryPalette = 128;
inline constexpr uint32_t kNoRegister = 0xFFFF;
inline constexpr uint32_t kDrawVariantNormal = 100;

// One entry of the context's transform stack.
struct TransformEntry {
  be<float> m1[16];      // +0
  be<float> m2[16];      // +64
  be<uint32_t> palette;  // +128
  uint8_t unused132[12];
};
static_assert(offsetof(TransformEntry, m2) == kEntryM2 && offsetof(TransformEntry, palette) == kEntryPalette &&
              sizeof(TransformEntry) == kTransformEntrySize);

struct DrawContext {
  be<uint32_t> device;
  be<uint32_t> sampler_blocks;
  be<uint32_t> dynamic_textures;
  be<uint32_t> sampler_cache[20];  // the sampler block last applied per sampler
  be<uint32_t> texture_records;
  be<uint32_t> word96;
  uint8_t unused100[12];
  be<float> pre_matrix[16];
  be<float> model_matrix[16];
  be<float> view_projection[16];
  be<uint32_t> bone_matrices;
  be<uint32_t> joints;
  be<uint32_t> joint_count;
  be<uint32_t> skin_list;
  be<uint32_t> skin_count;
  be<uint32_t> palette_map;
  be<uint32_t> palette_map_count;
  be<uint32_t> view_projection_register;
  be<uint32_t> world_register;
  be<uint32_t> palette_register;
  uint8_t unused344[24];
  be<uint32_t> pass_index;
  uint8_t unused372[4];
  be<uint32_t> palette_uploaded;
  be<uint32_t> spare_set;
  be<uint32_t> enabled_set;
  be<uint32_t> wvp_register;
  be<uint32_t> draw_variant;
  uint8_t unused396[4];
  TransformEntry transform_stack[kTransformStackDepthLimit];
  be<uint32_t> stack_depth;
  be<uint32_t> palette_buffer;
  be<uint32_t> palette_word;
  be<uint32_t> model_block;
};
#define TB_DRAW_CONTEXT_FIELD(field, offset) static_assert(offsetof(DrawContext, field) == (offset), #field);
TB_DRAW_CONTEXT_FIELD(device, kCtxDevice)
TB_DRAW_CONTEXT_FIELD(sampler_blocks, kCtxSamplerBlocks)
TB_DRAW_CONTEXT_FIELD(dynamic_textures, kCtxDynamicTextures)
TB_DRAW_CONTEXT_FIELD(sampler_cache, kCtxSamplerCache)
TB_DRAW_CONTEXT_FIELD(texture_records, kCtxTextureRecords)
TB_DRAW_CONTEXT_FIELD(word96, kCtxWord96)
TB_DRAW_CONTEXT_FIELD(pre_matrix, kCtxPreMatrix)
TB_DRAW_CONTEXT_FIELD(model_matrix, kCtxModelMatrix)
TB_DRAW_CONTEXT_FIELD(view_projection, kCtxViewProjection)
TB_DRAW_CONTEXT_FIELD(bone_matrices, kCtxBoneMatrices)
TB_DRAW_CONTEXT_FIELD(joints, kCtxJoints)
TB_DRAW_CONTEXT_FIELD(joint_count, kCtxJointCount)
TB_DRAW_CONTEXT_FIELD(skin_list, kCtxSkinList)
TB_DRAW_CONTEXT_FIELD(skin_count, kCtxSkinCount)
TB_DRAW_CONTEXT_FIELD(palette_map, kCtxPaletteMap)
TB_DRAW_CONTEXT_FIELD(palette_map_count, kCtxPaletteMapCount)
TB_DRAW_CONTEXT_FIELD(view_projection_register, kCtxViewProjectionRegister)
TB_DRAW_CONTEXT_FIELD(world_register, kCtxWorldRegister)
TB_DRAW_CONTEXT_FIELD(palette_register, kCtxPaletteRegister)
TB_DRAW_CONTEXT_FIELD(pass_index, kCtxPassIndex)
TB_DRAW_CONTEXT_FIELD(palette_uploaded, kCtxPaletteUploaded)
TB_DRAW_CONTEXT_FIELD(spare_set, kCtxSpareSet)
TB_DRAW_CONTEXT_FIELD(enabled_set, kCtxEnabledSet)
TB_DRAW_CONTEXT_FIELD(wvp_register, kCtxWvpRegister)
TB_DRAW_CONTEXT_FIELD(draw_variant, kCtxDrawVariant)
TB_DRAW_CONTEXT_FIELD(transform_stack, kCtxTransformStack)
TB_DRAW_CONTEXT_FIELD(stack_depth, kCtxStackDepth)
TB_DRAW_CONTEXT_FIELD(palette_buffer, kCtxPaletteBuffer)
TB_DRAW_CONTEXT_FIELD(palette_word, kCtxPaletteWord)
TB_DRAW_CONTEXT_FIELD(model_block, kCtxModelBlock)
#undef TB_DRAW_CONTEXT_FIELD
static_assert(sizeof(DrawContext) == kDrawContextSize);

// The device record's words that the scene layer writes directly; the
// console library's stand-in takes the same offsets from device_words.h.
inline constexpr uint32_t kDeviceVertexPending = device_words::kVertexPending;
inline constexpr uint32_t kDevicePixelPending = device_words::kPixelPending;
inline constexpr uint32_t kDeviceFetchPending = device_words::kFetchPending;
inline constexpr uint32_t kDeviceRenderStateSetters = device_words::kRenderStateSetters;
inline constexpr uint32_t kDeviceSamplerStateSetters = device_words::kSamplerStateSetters;
inline constexpr uint32_t kDeviceFetchConstants = device_words::kFetchConstants;
inline constexpr uint32_t kDeviceVertexConstants = device_words::kVertexConstants;
inline constexpr uint32_t kDeviceSceneVector = device_words::kSceneVector;
inline constexpr uint32_t kDevicePixelConstants = device_words::kPixelConstants;
inline constexpr uint32_t kDeviceConstantGroups = device_words::kConstantGroups;

// --- the scene layer's globals ---
inline constexpr uint32_t kDynamicTextureCallback = 0x830B8704;
inline constexpr uint32_t kMissingTexture = 0x830B8708;
inline constexpr uint32_t kClearTexture = 0x830B870C;
inline constexpr uint32_t kWhiteTexture = 0x830B8710;
inline constexpr uint32_t kPreDrawCallback = 0x830B8714;
inline constexpr uint32_t kCommandResolver = 0x830B8718;
inline constexpr uint32_t kCallbackResolver = 0x830B871C;
inline constexpr uint32_t kCommandResolverAlt = 0x830B8720;
inline constexpr uint32_t kCallbackResolverAlt = 0x830B8724;
inline constexpr uint32_t kPreDrawCallbackAlt = 0x830B8728;
inline constexpr uint32_t kKeyedTextureList = 0x830C5758;
inline constexpr uint32_t kColourWriteMaskWord = 0x830C821C;

// Strings and tables of the image.
inline constexpr uint32_t kImageEmptyCallbackName = 0x8206A6D0;
inline constexpr uint32_t kImageVariantCallbackName = 0x8206A6C0;
inline constexpr uint32_t kImageDrawWordCallbackName = 0x8206A598;
inline constexpr uint32_t kImageTessellationTable = 0x820007C0;  // two words per type
inline constexpr uint32_t kImageBitMaskTable = 0x82F0C8E8;
inline constexpr uint32_t kImageSceneKE2 = 0x8206A720;

// Default textures.
inline constexpr uint32_t kDefaultTextureFormat = 0x18280186;
inline constexpr uint32_t kMissingTexel = 0xFFFF00FF;

// Texture records.
inline constexpr uint32_t kTextureKind = 28, kTextureObject = 52;
inline constexpr uint32_t kTextureKindFrames = 4, kTextureKindNone = 6;

// --- materials ---
struct SamplerBlock {
  be<uint32_t> entries;  // 8 bytes each: state identifier, value
  be<uint32_t> count;
};
static_assert(sizeof(SamplerBlock) == 8);

// One pass of a material.
struct MaterialPass {
  be<uint32_t> shader;         // its blend mode word first
  be<uint32_t> stage;          // a MaterialStage
  be<uint32_t> unused8;
  be<uint32_t> vertex_shader;  // +12
};
static_assert(sizeof(MaterialPass) == 16);

struct MaterialRecord {
  uint8_t unused0[36];
  be<uint32_t> passes;          // +36, MaterialPasses
  be<uint32_t> texture_table;   // +40
  be<uint32_t> word44;          // +44, non-zero: the own table is used
};
static_assert(offsetof(MaterialRecord, passes) == 36 && offsetof(MaterialRecord, word44) == 44);

struct MaterialShader {
  be<uint32_t> blend_mode;
  uint8_t unused4[8];
  be<uint32_t> pixel_shader;  // +12
};
static_assert(offsetof(MaterialShader, pixel_shader) == 12);

struct MaterialStage {
  be<uint32_t> constants;  // PixelConstantEntries
  be<uint32_t> samplers;   // SamplerStages
  be<uint16_t> constant_count;  // +8
  be<uint16_t> sampler_count;   // +10
};
static_assert(sizeof(MaterialStage) == 12);

struct PixelConstantEntry {
  be<uint32_t> value[4];
  be<uint32_t> reg;  // +16
};
static_assert(sizeof(PixelConstantEntry) == 20);

struct SamplerStage {
  be<uint32_t> texture_index;  // 0xFFFF and above: a dynamic texture
  uint8_t unused4[8];
  be<uint32_t> lod_bias;       // +12
  uint8_t unused16[10];
  uint8_t address_u, address_v, address_w;  // +26
  uint8_t unused29;
  uint8_t filter;              // +30
  uint8_t mip_filter;          // +31
  uint8_t max_anisotropy;      // +32
  uint8_t unused33[3];
};
static_assert(offsetof(SamplerStage, address_u) == 26 && offsetof(SamplerStage, filter) == 30 &&
              offsetof(SamplerStage, max_anisotropy) == 32 && sizeof(SamplerStage) == 36);

// The group-mask bits of `count` constant registers from `first`: one bit
// per group of four, the most significant for registers 0 to 3.
inline uint64_t ConstantGroupMask(uint32_t first, uint32_t count) {
  if (count == 0) return 0;
  uint64_t mask = 0;
  for (uint32_t g = first / 4; g <= (first + count - 1) / 4 && g < kDeviceConstantGroups; ++g)
    mask |= uint64_t{1} << (63 - g);
  return mask;
}
// The fetch-constant mask of a texture sampler (0 past the mask's bits).
inline uint64_t SamplerMask(uint32_t sampler) {
  return 32 + sampler < 64 ? uint64_t{1} << (63 - (32 + sampler)) : 0;
}
// The fetch-constant mask of a vertex stream: three streams share a bit.
inline uint64_t StreamMask(uint32_t stream) {
  const uint32_t shift = 32 + (95 - stream) / 3;
  return shift < 64 ? uint64_t{0x8000000000000000} >> shift : 0;
}

// --- instance areas ---
// The name a plain (not sectioned) instance descriptor or shape record
// carries, in the image.
inline constexpr uint32_t kImagePlainAreaName = 0x8206A6E8;
// The octree being initialised: its node array and state bytes per node.
inline constexpr uint32_t kOctreeNodes = 0x830C8254;
inline constexpr uint32_t kOctreeStateBytes = 0x830C8250;
inline constexpr uint32_t kOctreeNodeSize = 44;
inline constexpr uint32_t kStaticDescriptor = 0x830C8638;
inline constexpr uint32_t kStaticDescriptorData = 0x8206A930;

// The descriptor of a model's instance area, of a group (kind 0) or of one
// object (kind 1); a plain one carries kImagePlainAreaName at +11.
struct InstanceDescriptor {
  uint8_t unused0[11];
  char name[17];               // +11
  be<uint32_t> kind;           // +28
  be<uint32_t> header;         // +32, plain: the header size; else its template
  be<uint32_t> item;           // +36, plain: the item size; else its template
  be<uint32_t> item_count;     // +40
  uint8_t unused44[8];
  be<uint32_t> links;          // +52, InstanceLinks
  be<uint16_t> link_count;     // +56
  uint8_t unused58[2];
  be<uint16_t> matrix_count;   // +60
  uint8_t unused62[2];
  be<uint32_t> members;        // +64, InstanceMembers
  be<uint16_t> member_count;   // +68
  uint8_t unused70[10];
  be<uint32_t> word80;         // +80, the item state's first word
  be<uint32_t> word84;         // +84, the header state's word +144
  be<uint32_t> tail_bytes;     // +88
  uint8_t unused92[4];
  be<uint32_t> state_bytes;    // +96
  be<uint32_t> header_state;   // +100, the header state's offset
  be<uint32_t> item_state;     // +104, the item state's offset
};
static_assert(offsetof(InstanceDescriptor, kind) == 28 && offsetof(InstanceDescriptor, links) == 52 &&
              offsetof(InstanceDescriptor, matrix_count) == 60 && offsetof(InstanceDescriptor, members) == 64 &&
              offsetof(InstanceDescriptor, word80) == 80 && offsetof(InstanceDescriptor, item_state) == 104);

// An object's descriptor: the group's head, read with its own words.
struct ObjectDescriptor {
  uint8_t unused0[52];
  be<uint32_t> octree_nodes;   // +52
  uint8_t unused56[12];
  be<uint32_t> shape;          // +68, the shape record
  uint8_t unused72[8];
  be<uint32_t> header_state;   // +80
  be<uint32_t> item_state;     // +84
};
static_assert(offsetof(ObjectDescriptor, octree_nodes) == 52 && offsetof(ObjectDescriptor, shape) == 68 &&
              offsetof(ObjectDescriptor, item_state) == 84);

// A group's member and the link between two members.
struct InstanceMember {
  uint8_t unused0[64];
  be<uint32_t> object;        // +64, its ObjectDescriptor
  uint8_t unused68[12];
  be<uint32_t> header_state;  // +80
};
static_assert(offsetof(InstanceMember, object) == 64 && offsetof(InstanceMember, header_state) == 80);
struct InstanceLink {
  uint8_t unused0[52];
  be<uint32_t> members[2];    // +52
  uint8_t unused60[4];
  be<uint32_t> header_state;  // +64
  be<uint32_t> item_state;    // +68
};
static_assert(offsetof(InstanceLink, members) == 52 && offsetof(InstanceLink, item_state) == 68);
// An object's shape record: its two kinds of state blocks and the octree
// nodes' state bytes; a plain one carries kImagePlainAreaName at +11.
struct InstanceShape {
  uint8_t unused0[52];
  be<uint32_t> item_blocks;       // +52, ItemBlockEntries
  be<uint16_t> item_block_count;  // +56
  uint8_t unused58[2];
  be<uint32_t> blocks;            // +60, StateBlockEntries
  be<uint16_t> block_count;       // +64
  uint8_t unused66[2];
  be<uint32_t> state_bytes;       // +68, per octree node
  uint8_t unused72[12];
  be<uint32_t> head_state;        // +84, the item's head state offset
};
static_assert(offsetof(InstanceShape, item_blocks) == 52 && offsetof(InstanceShape, blocks) == 60 &&
              offsetof(InstanceShape, state_bytes) == 68 && offsetof(InstanceShape, head_state) == 84);

// A state block kept in the header and in every item.
struct StateBlockEntry {
  be<uint32_t> word0;
  be<uint32_t> flags;          // +4, 52 bytes each, the state byte's offset at +48
  be<uint16_t> flag_count;     // +8
  be<uint16_t> vector_count;   // +10, the item's vectors but two
  be<uint32_t> header_state;   // +12
  be<uint32_t> item_state;     // +16
};
static_assert(sizeof(StateBlockEntry) == 20);
// A state block kept in every item only.
struct ItemBlockEntry {
  uint8_t unused0[8];
  be<uint16_t> vector_count;  // +8, its vectors but two
  uint8_t unused10[30];
  be<uint32_t> item_state;    // +40
};
static_assert(offsetof(ItemBlockEntry, item_state) == 40 && sizeof(ItemBlockEntry) == 44);

// A state block's header state, and its state in an item.
struct HeaderBlockState {
  be<uint32_t> word0;
  be<uint32_t> data;          // +4
  be<uint16_t> vector_count;  // +8
  uint8_t unused10[2];
  be<float> vector_a[3];      // +12
  be<float> value24;          // +24
  be<float> vector_b[3];      // +28
  be<uint32_t> word40;        // +40
  // +44: the data of a plain record
};
static_assert(offsetof(HeaderBlockState, value24) == 24 && offsetof(HeaderBlockState, word40) == 40);
struct ItemBlockState {
  be<float> value0;
  be<uint32_t> vectors;       // +4, 16 bytes each
  be<uint16_t> vector_count;  // +8
  uint8_t unused10[2];
  // +12: the vectors of a plain record
};
static_assert(offsetof(ItemBlockState, vector_count) == 8);

// The descriptor GetStaticDescriptor makes once.
struct StaticDescriptorRecord {
  be<uint32_t> data;
  be<uint32_t> word4;
  be<uint32_t> word8;
  be<uint32_t> guard;  // +12, bit 0: made
};
static_assert(sizeof(StaticDescriptorRecord) == 16);

// The head of an instance area: its items and the one selected.
struct InstanceArea {
  be<uint32_t> item_count;
  be<uint32_t> current_index;  // +4
  be<uint32_t> current_item;   // +8
};
static_assert(sizeof(InstanceArea) == 12);

// A group's header state.
struct GroupHeaderState {
  uint8_t unused0[16];
  be<float> matrix_a[16];   // +16
  be<float> matrix_b[16];   // +80
  be<uint32_t> word144;     // +144
  be<uint32_t> word148;     // +148
  uint8_t byte152, byte153;  // +152
  uint8_t unused154[2];
  be<uint32_t> matrices;    // +156, 12 bytes each
  be<uint32_t> vectors;     // +160, 16 bytes each and one more
  be<uint32_t> pairs;       // +164, 8 bytes each and one more
  be<uint32_t> tail;        // +168
  be<uint32_t> end;         // +172
  // +176: the arrays
};
static_assert(offsetof(GroupHeaderState, word144) == 144 && offsetof(GroupHeaderState, matrices) == 156 &&
              offsetof(GroupHeaderState, end) == 172);

// A group's item state.
struct GroupItemState {
  be<uint32_t> word0;
  be<float> vector_a[3];    // +4
  be<uint32_t> word16;      // +16
  be<float> vector_b[3];    // +20
  be<float> vector_c[3];    // +32
  be<uint32_t> state;       // +44, its state bytes
  // +48: the bytes of a plain descriptor
};
static_assert(offsetof(GroupItemState, word16) == 16 && offsetof(GroupItemState, state) == 44);

// An object's header state.
struct ObjectHeaderState {
  uint8_t unused0[16];
  be<float> matrix[16];  // +16
  be<uint32_t> word80;   // +80
  be<uint32_t> state;    // +84
  // +96: the bytes of a plain descriptor
};
static_assert(offsetof(ObjectHeaderState, word80) == 80 && offsetof(ObjectHeaderState, state) == 84);


// --- the scene node tree ---
// The registry record that owns one tree.
struct AttachTableNode;
struct MeshSection;

struct SceneTreeRecord {
  char type_name[5];         // +0, picks the type handler
  char format_name[15];      // +5, the tree's format
  guest_ptr<AttachTableNode> root;  // +20
  be<uint32_t> surfaces;     // +24, the surface table
  be<uint16_t> surface_size; // +28
  be<uint16_t> surface_ids;  // +30
  be<float> scale;           // +32
};
static_assert(offsetof(SceneTreeRecord, root) == 20 && sizeof(SceneTreeRecord) == 36);

struct SceneNode {
  be<uint32_t> unused0;
  guest_ptr<SceneNode> first_child;   // +4
  be<uint32_t> unused8;
  guest_ptr<SceneNode> next_sibling;  // +12
  be<uint32_t> type;          // +16
  be<uint32_t> data_offset;   // +20, inside the instance block
};
static_assert(sizeof(SceneNode) == 24);

enum SceneNodeType : uint32_t {
  kNodeGroup = 0,
  kNodeMesh = 6,
  kNodeTransform = 7,
  kNodeAttach = 9,
  kNodeTransformAlt = 10,
  kNodeAttachTable = 11,
  kNodeSkin = 12,
  kNodeSwitch = 13,
};

struct MeshNode {
  SceneNode node;
  be<uint32_t> section_count;  // +24
  guest_ptr<MeshSection> sections;  // +28, section_count of them
  be<uint32_t> kd_format;      // +32, non-zero: no stamps
};
static_assert(offsetof(MeshNode, kd_format) == 32);

struct MeshSection {
  be<uint32_t> vertices;        // +0
  uint8_t format;               // +4
  uint8_t shift;                // +5
  be<uint16_t> stride_a;        // +6, the stride is a + b
  be<uint16_t> stride_b;        // +8
  uint8_t unused10[2];
  be<uint32_t> triangles;       // +12, 8 bytes each
  be<uint32_t> triangle_count;  // +16
  be<uint32_t> kd_root;         // +20
  be<float> box_min[3];         // +24
  be<float> box_max[3];         // +36
  uint8_t unused48[24];
};
static_assert(offsetof(MeshSection, box_max) == 36 && sizeof(MeshSection) == 72);

struct AttachTableNode {
  SceneNode node;
  be<uint32_t> unused24;
  be<uint32_t> attach_count;  // +28
  be<uint32_t> transforms;    // +32, node pointers by transform index
  be<uint32_t> attaches;      // +36, node pointers by attach index
};
static_assert(offsetof(AttachTableNode, attaches) == 36);

// Transform (7, 10) and attach (9) nodes.
inline constexpr uint32_t kNodeMatrix = 96;
inline constexpr uint32_t kNodeTableIndex = 160;
inline constexpr uint32_t kAttachOffset = 200;  // three floats
inline constexpr uint32_t kAttachCopyIndex = 234;  // u16
inline constexpr uint32_t kAttachNodeSize = 240;

// The tree's globals.
inline constexpr uint32_t kNodeStack = 0x830BD0E0;  // 32 words
inline constexpr uint32_t kNodeStackCapacity = 32;
inline constexpr uint32_t kNodeStackDepth = 0x830BD160;
inline constexpr uint32_t kCurrentAttachTable = 0x830BD164;
inline constexpr uint32_t kCurrentScene = 0x830BD168;
inline constexpr uint32_t kModelMatrix = 0x830BD170;
// The scene matrices, back to back: A, C, B.
inline constexpr uint32_t kSceneMatrixA = 0x830C51D0;
inline constexpr uint32_t kSceneMatrixC = 0x830C5210;
inline constexpr uint32_t kSceneMatrixB = 0x830C5250;

// --- tree drawing ---
struct DebugBoxEntry {
  be<float> matrix[16];
  be<float> corner_b[3];  // +64
  be<float> corner_a[3];  // +76
  uint8_t red, green, blue;  // +88
  uint8_t unused91[5];
};
static_assert(offsetof(DebugBoxEntry, red) == 88 && sizeof(DebugBoxEntry) == 96);
inline constexpr uint32_t kDebugBoxes = 0x830BD1B0;
inline constexpr uint32_t kDebugBoxCapacity = 256;
inline constexpr uint32_t kDebugBoxCount = 0x830C31B0;
// Switches of other parts of the game.
inline constexpr uint32_t kMeshOutlineMode = 0x82F049F0;
inline constexpr uint32_t kMeshPassFlagA = 0x830C31B8;
inline constexpr uint32_t kMeshPassFlagB = 0x830C31B4;
inline constexpr uint32_t kQueryBoxTrace = 0x82F049EC;

// --- the vertex chunk cache ---
struct VertexChunk {
  be<uint32_t> buffer;
  be<uint32_t> primitives;  // +4
  be<uint32_t> primitive_type;  // +8: 4 triangles, 2 lines
  be<uint32_t> cursor;      // +12
  be<uint32_t> start;       // +16
  uint8_t locked;           // +20
  uint8_t unused21[3];
  be<uint32_t> key;         // +24
  be<uint32_t> size;        // +28
};
static_assert(offsetof(VertexChunk, key) == 24 && sizeof(VertexChunk) == 32);
inline constexpr uint32_t kVertexChunks = 0x830C31C0;
inline constexpr uint32_t kVertexChunkCapacity = 256;
inline constexpr uint32_t kVertexChunkCount = 0x830C5290;
inline constexpr uint32_t kFirstLockedChunk = 0x82F049F8;  // entry index byte, 255 none
inline constexpr uint32_t kChunkColour = 0x830C51C0;
inline constexpr uint32_t kVertexChunkBytes = 0x600000;
inline constexpr uint32_t kImagePrimitiveTable = 0x82000750;  // multiplier, addend per type
inline constexpr uint32_t kTriangleRecordBytes = 48;
inline constexpr uint32_t kOutlineRecordBytes = 96;

// --- node drawers ---
inline constexpr uint32_t kShapeDrawState = 0x830CC0BC;  // an immediate batch state
inline constexpr uint32_t kShapeColour = 0x830CC0DC;
inline constexpr uint32_t kImageOctahedron = 0x82F0C8F4;  // six points, 12 bytes apart
// From this sphere level on the batch's byte count passes 32 bits.
inline constexpr uint32_t kSphereLevelLimit = 11;

}  // namespace tb::scene
