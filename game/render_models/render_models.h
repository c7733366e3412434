#pragma once
// Model instances and model drawing, the per-frame scene pass and the clear
// of the players' viewports.
#include <cstddef>
#include <cstdint>

#include "game_state.h"
#include "render_draw/draw_mode_words.h"
#include "render_front/render_front.h"
#include "tb_pch.h"
#include "record_reads.h"
#include "tb_pch/guest_signature.h"
// The words of the model pass that the draw passes, the render start-up and
// the loaders read stand with them: the graphics mode, the model scene
// override, the special models and the clear flags in the draw pass's words,
// the scene parameter word in the render front, the game's memory callbacks
// in the scene layer.

namespace tb {

// --- model instances ---

// A named model resource with its own block of node states; embedded by its
// owner, which may keep the model's name right behind it.
struct ModelInstance {
  be<uint32_t> vtable;      // +0
  be<uint32_t> resource;    // +4
  be<uint32_t> model_data;  // +8, 0 when the name was not found
  be<uint32_t> block;       // +12, node states (64-byte node matrices when drawn)
};
static_assert(sizeof(ModelInstance) == 16);

inline constexpr uint32_t kModelInstanceVtable = 0x82002F48;
inline constexpr uint32_t kOwnerModelNameOffset = 16;
inline constexpr uint32_t kOwnerModelNameMax = 256;
inline constexpr uint32_t kPartNameMax = 20;
inline constexpr uint32_t kMissingPartMessageMax = 500;
// 16-bit format text of the missing-part message: model name, part name.
inline constexpr uint32_t kImageMissingPartFormat = 0x82003078;

// Model data fields.
inline constexpr uint32_t kModelKindOffset = 4;
inline constexpr uint32_t kModelPrimaryPartsOffset = 32;
inline constexpr uint32_t kModelAlternativePartsOffset = 40;
inline constexpr uint32_t kModelNodeCountOffset = 48;
// Part list fields.
inline constexpr uint32_t kPartListSceneRootOffset = 8;
inline constexpr uint32_t kPartListSceneDataOffset = 12;
inline constexpr uint32_t kSceneDataPaletteOffset = 36;

// Model data: the node-tree record (word +28 the node count) and the
// node-transform list (u16 count +26, array of 52-byte entries at +52).
inline constexpr uint32_t kModelNodeTreeOffset = 20;
inline constexpr uint32_t kNodeTreeCountOffset = 28;
inline constexpr uint32_t kModelTransformListOffset = 260;
inline constexpr uint32_t kTransformListCountOffset = 26;
inline constexpr uint32_t kTransformListArrayOffset = 52;

// A model's data and its part lists come from its package and may lie at any
// address: they are read as copies (ReadRecord), never bound in place.
struct ModelData {
  uint8_t unused0[4];
  be<uint32_t> kind;               // +4
  uint8_t unused8[12];
  be<uint32_t> node_tree;          // +20, a ModelNodeTree
  uint8_t unused24[8];
  be<uint32_t> primary_parts;      // +32, a ModelPartList
  uint8_t unused36[4];
  be<uint32_t> alternative_parts;  // +40
  uint8_t unused44[4];
  be<int32_t> node_count;          // +48
  uint8_t unused52[208];
  be<uint32_t> transform_list;     // +260, a scene::JointSet
};
static_assert(offsetof(ModelData, kind) == kModelKindOffset && offsetof(ModelData, node_tree) == kModelNodeTreeOffset &&
              offsetof(ModelData, primary_parts) == kModelPrimaryPartsOffset &&
              offsetof(ModelData, alternative_parts) == kModelAlternativePartsOffset &&
              offsetof(ModelData, node_count) == kModelNodeCountOffset &&
              offsetof(ModelData, transform_list) == kModelTransformListOffset);

struct ModelPartList {
  uint8_t unused0[8];
  be<uint32_t> scene_root;  // +8
  be<uint32_t> scene_data;  // +12, a ModelSceneData
};
static_assert(offsetof(ModelPartList, scene_root) == kPartListSceneRootOffset &&
              offsetof(ModelPartList, scene_data) == kPartListSceneDataOffset);
struct ModelSceneData {
  uint8_t unused0[36];
  be<uint32_t> palette;  // +36
};
static_assert(offsetof(ModelSceneData, palette) == kSceneDataPaletteOffset);

struct ModelNodeTree {
  uint8_t unused0[28];
  be<int32_t> node_count;  // +28
};
static_assert(offsetof(ModelNodeTree, node_count) == kNodeTreeCountOffset);

// --- model drawing ---

inline constexpr uint32_t kNodeMatrixBuffer = 0x82F0DF20;    // 33 x 64 bytes
inline constexpr uint32_t kNodeMatrixLimit = 33;
inline constexpr uint32_t kNodeMarkerDisplay = 0x82F0CB99;   // u8
inline constexpr uint32_t kTranslucentPasses = 0x8242023A;   // u8
inline constexpr uint32_t kWorldPassSwitches = 0x82420235;   // four u8
inline constexpr uint32_t kModelDrawColour = 0x82420378;     // four f32

inline constexpr uint16_t kPassOpaqueFirst = 0x4001;
inline constexpr uint16_t kPassOpaqueSecond = 0x4002;
inline constexpr uint16_t kPassTranslucentFirst = 0x2001;
inline constexpr uint16_t kPassTranslucentSecond = 0x2002;

// DrawModel flags.
inline constexpr uint32_t kDrawFlagDrawMode = 0x01;
inline constexpr uint32_t kDrawFlagCullOne = 0x02;
inline constexpr uint32_t kDrawFlagCullTwo = 0x04;
inline constexpr uint32_t kDrawFlagOverrideParts = 0x08;
inline constexpr uint32_t kDrawFlagNodeSprite = 0x10;
inline constexpr uint32_t kDrawFlagKeepColour = 0x40;

// The scene layer's draw-state record.
inline constexpr uint32_t kSceneBaseMatrixOffset = 176;
inline constexpr uint32_t kSceneProjectionOffset = 240;
inline constexpr uint32_t kSceneCullModeOffset = 368;
inline constexpr uint32_t kSceneDrawModeOffset = 392;
inline constexpr uint32_t kSceneDrawModeNormal = 100;

// The render device's colour and its dirty mask.
inline constexpr uint32_t kDeviceColourOffset = 6128;
inline constexpr uint32_t kDeviceDirtyMaskOffset = 8;
inline constexpr uint64_t kDeviceColourDirty = uint64_t{1} << 62;

// --- scene pass ---

inline constexpr int32_t kFrontEndStage = 90;
inline constexpr uint32_t kPlayerViewMode = 128;
inline constexpr uint32_t kPlayerViewWidth = 2304;   // u16 each, screen units
inline constexpr uint32_t kPlayerViewHeight = 2306;
inline constexpr uint32_t kPlayerViewLeft = 2308;
inline constexpr uint32_t kPlayerViewTop = 2310;
inline constexpr uint32_t kPlayerFieldOfView = 4728;  // f32
inline constexpr uint32_t kPlayerAspectRatio = 4732;  // f32
inline constexpr uint32_t kPlayerHeldItemState = 4228;
inline constexpr uint32_t kDrawListSwitch = 0x82F0CBA2;  // u8
inline constexpr uint32_t kEnvironmentSwitch = 0x82F0CBA1;  // u8
inline constexpr uint32_t kEnvironmentPassWord = 0xFFFF8040;
inline constexpr uint32_t kAllAmmoModifier = 11;
inline constexpr uint32_t kAmmoKeepingHandItem = 23;

// --- ray tests ---

// The network clock word the last ray test saw.
inline constexpr uint32_t kRayQueryCacheWord = 0x82F0E7E0;
inline constexpr uint32_t kRayHitRecordSize = 44;
inline constexpr uint32_t kRayHitEntrySize = 160;

// --- animated quad node ---

inline constexpr uint8_t kAnimatedQuadNodeKind = 24;
inline constexpr uint32_t kAnimatedQuadStateSize = 116;
// Script steps one call runs at most: the scripts wait or end within a few.
inline constexpr unsigned kAnimatedQuadStepCap = 256;
// Image numbers 0..99 pick a front-end texture entry; larger words are the
// address of one.
inline constexpr uint32_t kQuadImageNumbers = 99;

}  // namespace tb

// --- model drawing ---
// (model record, pass byte, stencil reference, matrix-path byte, left matrix
// or 0, right matrix or 0, flags).
TB_DECLARE_GUEST_SIGNED(DrawModel, 0x8209AB98,
                        void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (scene resource, node matrices or 0, matrix, camera matrix, pass id, flags).
TB_DECLARE_GUEST(DrawModelParts, 0x8209D250)
// (scene resource, element name or 0, value): the named element of the
// resource's scene instance switched on (1) or off (0).
TB_DECLARE_GUEST_SIGNED(SelectShaderTechnique, 0x8209D4E8, void(uint32_t, uint32_t, uint8_t))
// (model instance) -> its node-transform array (52 bytes each), or 0.
TB_DECLARE_GUEST_SIGNED(ModelSceneTransforms, 0x8209D488, uint32_t(uint32_t))
// (model instance, walk matrix, scene matrix A).
TB_DECLARE_GUEST_SIGNED(BindModelScene, 0x8209C450, void(uint32_t, uint32_t, uint32_t))

// (model record, matrix buffer, entries to preset, left matrix or 0, right
// matrix or 0): one matrix per model part.
TB_DECLARE_GUEST_SIGNED(ComputeModelNodeMatrices, 0x8209A600, void(uint32_t, uint32_t, int32_t, uint32_t, uint32_t))
// (model record, scene resource): scene elements on or off from the switch nodes.
TB_DECLARE_GUEST_SIGNED(ApplyModelNodeSwitches, 0x820997E0, void(uint32_t, uint32_t))
// (owner record, model record, matrix buffer, entries to preset).
TB_DECLARE_GUEST_SIGNED(UpdateModelMatrices, 0x8209B548, void(uint32_t, uint32_t, uint32_t, int32_t))

// Draw wrappers: (model or record, pass byte, stencil reference, flags).
TB_DECLARE_GUEST_SIGNED(DrawModelWithBuffers, 0x8209B200, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(DrawModelDefault, 0x8209B220, void(uint32_t, uint32_t, uint32_t, uint32_t))
TB_DECLARE_GUEST_SIGNED(DrawModelIndirect, 0x8209B5F0,
                        void(uint32_t, uint32_t, uint32_t, uint32_t))  // also known as DrawModelWithBuffersChecked
// (record, DrawModel's arguments 2..6): the character at record +8.
TB_DECLARE_GUEST_SIGNED(DrawModelInstancePasses, 0x8209B5E8,
                        void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (character record, DrawModel's arguments 2..6): lights, then one or two draws.
TB_DECLARE_GUEST_SIGNED(DrawCharacterModelPasses, 0x8209AE30,
                        void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (byte) -> the byte, kept as the front end's graphics mode.
TB_DECLARE_GUEST_SIGNED(SetModelDrawFlag, 0x820997D0, uint32_t(uint32_t))
// (scene resource) -> it, kept as the model scene override.
TB_DECLARE_GUEST_SIGNED(SetModelDrawParameter, 0x8209AB88, void(uint32_t))

// (instance, name) -> r3 the instance.
TB_DECLARE_GUEST_SIGNED(ModelInstanceCreate, 0x8209BE48, uint32_t(uint32_t, uint32_t))
// (instance, part name) -> r3 the part's word, or -1.
TB_DECLARE_GUEST_SIGNED(AttachModelByName, 0x8209D3B0, uint32_t(uint32_t, uint32_t))
// (kind byte, instance) -> r3 1 or 0.
TB_DECLARE_GUEST_SIGNED(IsSpecialModelData, 0x8209A590, uint32_t(uint32_t, uint32_t))
// BindModelScene, ModelSceneTransforms (above) and:
// (instance, node matrices, count, walk matrix, scene matrix A).
TB_DECLARE_GUEST(BindModelSceneNodes, 0x8209C4B0)
// (instance) -> r3 the node count, 0 without model data.
TB_DECLARE_GUEST_SIGNED(ModelDataWord28, 0x8209C558, uint32_t(uint32_t))
// (instance) -> r3 1 when the model data word is set.
TB_DECLARE_GUEST_SIGNED(ModelHasData, 0x8209C578, uint32_t(uint32_t))
// (instance) -> r3 the node-transform count, 0 without model data or list.
TB_DECLARE_GUEST_SIGNED(ModelSceneTransformCount, 0x8209D4D0, uint32_t(uint32_t))  // also known as ModelPartListCount
// (instance, flags: bit 0 frees its storage) -> r3 the instance.
TB_DECLARE_GUEST_SIGNED(ModelInstanceDestroy, 0x8209C590, uint32_t(uint32_t, uint32_t))
// (named-resource object, flags) -> r3 the object.
TB_DECLARE_GUEST_SIGNED(NamedResourceDestroy, 0x8209D568, uint32_t(uint32_t, uint32_t))

// Ray tests against one instance; result 1 on a hit, 0 otherwise (then no
// output is written). Optional outputs may be 0.
// (instance, start, end, point out, normal out, second point out, part out,
// attribute out): start and end in model space.
TB_DECLARE_GUEST_SIGNED(RayTestModelLocal, 0x8209BED8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (instance, start, end, world matrix, point out, normal out, model-space
// point out, part out): start and end in world space.
TB_DECLARE_GUEST_SIGNED(RayTestModel, 0x8209C610, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (instance, start, end, f1 parameter, point out, normal out, second point
// out, part out, stack 9 attribute out): the directed query.
TB_DECLARE_GUEST_SIGNED(RayTestModelSegment, 0x8209C058, uint32_t(uint32_t, uint32_t, uint32_t, double, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (instance, start, end, node matrices, their count, point out, normal out,
// part-space point out, stack 9 part out, stack 10 attribute out).
TB_DECLARE_GUEST_SIGNED(RayTestModelParts, 0x8209C1E8, uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, int32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

// (model record, node, animated quad state, pass word: 8 depth-biased); a
// fifth word that some callers pass is not read. Also known as
// RunModelDisplayList.
TB_DECLARE_GUEST_SIGNED(RunAnimatedQuadNode, 0x820D8D20, void(uint32_t, uint32_t, uint32_t, uint32_t))

// (position record, opaque-mode word, translucent-pass byte): one placed
// object in one pass.
TB_DECLARE_GUEST_SIGNED(DrawPlacedObject, 0x820D9F30, void(uint32_t, uint32_t, uint32_t))
// (position record) -> the fade level, 255 fully shown.
TB_DECLARE_GUEST_SIGNED(PlacedObjectFadeLevel, 0x820D9EA8, uint32_t(uint32_t))
// (position record) -> 1 when the object's health gives a non-zero level.
TB_DECLARE_GUEST_SIGNED(ObjectHealthTest, 0x820D96D8, uint32_t(uint32_t))  // also known as PositionDamageTintTest
// (position record, walk parameters, opaque-mode word, fade level, 64).
TB_DECLARE_GUEST_SIGNED(DrawPositionModel, 0x820D9778, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

