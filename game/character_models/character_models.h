#pragma once
// Character models: loading a model's files into its record.
#include "tb_pch.h"
#include "tb_pch/guest_signature.h"

TB_DECLARE_GUEST_SIGNED(ResetModelPoolWords, 0x82118908, void())
// (model record, kind) -> the first node of that kind after the first node, or 0.
TB_DECLARE_GUEST_SIGNED(ModelFirstNodeOfKind, 0x8211CBC8, uint32_t(uint32_t, uint32_t))  // also known as ModelNodeDrawQuery

// Model nodes.
// (model record, node) -> the node's run-time state.
TB_DECLARE_GUEST_SIGNED(ModelNodeState, 0x82118D48, uint32_t(uint32_t, uint32_t))
// (model record, root node, address of three floats): the root position.
TB_DECLARE_GUEST_SIGNED(ModelRootPosition, 0x82118EA8, void(uint32_t, uint32_t, uint32_t))
// (model record): the selector steps run over the whole tree.
TB_DECLARE_GUEST_SIGNED(ModelRefreshSelectors, 0x8211D028, void(uint32_t))  // also known as ModelNodeTreeWalkB
// (node, detail) -> the part number of the part node at or above it, -1 for none.
TB_DECLARE_GUEST_SIGNED(ModelFindPartNumber, 0x82118AC8, uint64_t(uint32_t, uint32_t))

// Animation frame data.
// (animation, channel, frame bit position) -> the channel's 16-bit value.
TB_DECLARE_GUEST_SIGNED(AnimDecodeFrameBits, 0x821194B8, uint32_t(uint32_t, uint32_t, uint32_t))
// (bone, mirror flag, bone map, animation, frame, out three u16) -> the fourth value.
TB_DECLARE_GUEST_SIGNED(AnimChannelValue, 0x821195F0,
                        uint32_t(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (bytes, bit count, bit offset) -> the field, left-aligned to 16 bits.
TB_DECLARE_GUEST_SIGNED(ReadPackedBits, 0x8211A0F8, uint32_t(uint32_t, uint32_t, uint32_t))
// (joint, variant, joint map, animation, key frame, out three floats).
TB_DECLARE_GUEST_SIGNED(DecodeJointAngles3, 0x8211A1C8, void(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))
// (joint, variant, joint map, animation, key frame) -> f1 the angle.
TB_DECLARE_GUEST_SIGNED(DecodeJointAngle1, 0x8211A758, double(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t))

namespace tb {
// Angle per packed unit, in the game image.
}  // namespace tb

// Model record pools.
namespace tb {
inline constexpr uint32_t kAnimatedModelPool = 0x830612B4;       // g_AnimatedModelPool
inline constexpr uint32_t kModelRecordPool = 0x830612B8;         // g_ModelRecordPool
inline constexpr uint32_t kAnimatedModelPoolCount = 0x830612BC;  // g_AnimatedModelPoolCount
inline constexpr uint32_t kModelRecordPoolCount = 0x830612C0;    // g_ModelRecordPoolCount
inline constexpr uint32_t kModelSetupPhase = 0x830612C4;         // g_ModelSetupPhase
inline constexpr uint32_t kModelRecordStride = 32;
inline constexpr uint32_t kAnimatedModelStride = 188;
inline constexpr uint32_t kAnimatedModelSize = 192;  // as allocated
inline constexpr uint32_t kModelRecordReserve = 30;  // entries with 20-word buffers
inline constexpr uint32_t kAnimatedModelReserve = 10;  // entries with 140-word buffers
}  // namespace tb

// (set-up count): the model record pool, count + 30 entries.
TB_DECLARE_GUEST_SIGNED(AllocModelRecordPool, 0x82118930, void(uint32_t))
// (set-up count): the animated model pool, count + 10 entries.
TB_DECLARE_GUEST_SIGNED(AllocAnimatedModelPool, 0x821189E8, void(uint32_t))
// (model header) -> a record for it, 0 when none fits.
TB_DECLARE_GUEST_SIGNED(AllocModelRecord, 0x82118550, uint32_t(uint32_t))
// (model header) -> an animated model for it, 0 when none fits.
TB_DECLARE_GUEST_SIGNED(AllocAnimatedModel, 0x821186E0, uint32_t(uint32_t))
// (record): gives a pool entry back.
TB_DECLARE_GUEST_SIGNED(ModelRecordClearHeader, 0x821188F8, void(uint32_t))
// (record, header, state buffer or 0).
TB_DECLARE_GUEST_SIGNED(ModelRecordInit, 0x8211C930, void(uint32_t, uint32_t, uint32_t))
// (animated model, header, state buffer).
TB_DECLARE_GUEST_SIGNED(AnimatedModelInit, 0x8211C960, void(uint32_t, uint32_t, uint32_t))
// (record, header) -> 1 when the record's state buffer holds the model.
TB_DECLARE_GUEST_SIGNED(ModelRecordFits, 0x82118510, uint32_t(uint32_t, uint32_t))
// (header) -> state words of the model, also written to header +20.
TB_DECLARE_GUEST_SIGNED(ModelPrepareStates, 0x8211C6C8, uint32_t(uint32_t))
// (value): non-zero while a stage is set up (the set-up word that stage
// set-up sets around its steps, also called SetCharacterSetupWord).
TB_DECLARE_GUEST_SIGNED(SetModelSetupPhase, 0x82118920, void(uint32_t))
// (first node) -> state words laid out over the tree.
TB_DECLARE_GUEST_SIGNED(ModelLayoutNodeStates, 0x8211C4E0, uint32_t(uint32_t))
// (record, first node or 0): default node states.
TB_DECLARE_GUEST_SIGNED(ModelInitNodeStates, 0x8211C700, void(uint32_t, uint32_t))

// Node tree and node states.
// (kind-9 node, selector): its child list rebuilt from its two lists.
TB_DECLARE_GUEST(ModelOrderChildLists, 0x8211AC80)
// (record, record's header, kind-23 node, sub-model header): attaches the sub-model.
TB_DECLARE_GUEST_SIGNED(ModelAttachSubModel, 0x8211CA20, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (record, kind-18 node): first child from its state.
TB_DECLARE_GUEST_SIGNED(NodeStateByKind6316, 0x8211ABD8, void(uint32_t, uint32_t))  // also known as ModelToggleNodeStep
// (record, kind-23 node): links the record's sub-model below the node.
TB_DECLARE_GUEST_SIGNED(NodeStateByKind4031, 0x8211AC30, void(uint32_t, uint32_t))  // also known as ModelSubModelNodeStep

// Animation playback: starting, advancing, frames, ramps and the cross-fade.
// The records are in character_models/animated_model.h.
// (model, f1 frame): key frames, fraction and frame of the current slot.
TB_DECLARE_GUEST_SIGNED(AnimSetFrame, 0x8211B338, void(uint32_t, float))  // also known as AnimKeyValue
// (model, f1 end frame): the end frame, -1 for the last frame.
TB_DECLARE_GUEST_SIGNED(AnimSetEndFrame, 0x8211D758, void(uint32_t, float))
// (model, f1 target, f2 duration): speed ramp, or the speed at once.
TB_DECLARE_GUEST_SIGNED(AnimRampSpeed, 0x8211B240, void(uint32_t, double, double))
// (model, f1 target, f2 duration): time-rate ramp, or the rate at once; also
// known as AnimRampValue164 and AnimRampBlendValue (the start-up sequence's
// pose).
TB_DECLARE_GUEST_SIGNED(AnimRampTimeRate, 0x8211B2F8, void(uint32_t, double, double))
// (model, routine): run with the model each time a looping restart happens.
TB_DECLARE_GUEST_SIGNED(AnimSetEndCallback, 0x8211B238, void(uint32_t, uint32_t))  // also known as AnimatedModelSetWord152
// AnimStart (declared below with the queries the characters use).
// As AnimStart, with r9 = 0 keeping the blend source as it is.
TB_DECLARE_GUEST_SIGNED(AnimStartWithCaptureFlag, 0x8211D6C0,
                        void(uint32_t, uint32_t, uint32_t, float, float, float, uint32_t))
// (model, f1 blend ticks): the current slot becomes the blend source.
TB_DECLARE_GUEST_SIGNED(AnimCaptureBlendSource, 0x8211B120, void(uint32_t, float))
// (model, animation, mirror, f1 start, f2 speed, f3 blend ticks).
TB_DECLARE_GUEST(AnimBeginPlayback, 0x8211D430)
// (model, ticks, root-motion flag).
TB_DECLARE_GUEST_SIGNED(AnimAdvance, 0x8211D7C0, void(uint32_t, int32_t, uint32_t))
// (model, f1 current frame, f2 previous slot's frame).
TB_DECLARE_GUEST_SIGNED(AnimSetFrames, 0x8211B4A0, void(uint32_t, float, float))  // also known as AnimDecodeFrame
// (model, f1 target frame, f2 duration): a speed ramp that reaches the frame (also known as
// AnimPlayToFrame).
TB_DECLARE_GUEST_SIGNED(AnimRampSpeedToFrame, 0x8211B278, void(uint32_t, float, float))

// Root motion.
namespace tb {
inline constexpr uint32_t kRootMotionBlend = 0x82C86818;  // g_RootMotionBlend
}  // namespace tb
// (channel group, mirror, joint map, animation, key frame, out three floats)
// -> f1 the heading change.
TB_DECLARE_GUEST(AnimRootChannelAtFrame, 0x821196C0)
// (model, f1 from, f2 to, f3 previous from, f4 previous to).
TB_DECLARE_GUEST_SIGNED(AnimAdvanceRootMotion, 0x8211B638, void(uint32_t, float, float, float, float))
// (f1 a, f2 b, f3 t) -> f1, the shorter way round.
TB_DECLARE_GUEST_SIGNED(AngleLerpShortest, 0x82119348, float(float, float, float))  // also known as AnimNodeValueHelper
// (three angles in and out, three targets, f1 t).
TB_DECLARE_GUEST_SIGNED(AngleLerpShortest3, 0x821193A8, void(uint32_t, uint32_t, double))
TB_DECLARE_GUEST_SIGNED(SetRootMotionBlend, 0x8211B618, void(uint32_t))
TB_DECLARE_GUEST_SIGNED(GetRootMotionBlend, 0x8211B628, uint32_t())  // also known as SetGlobalWord82c86818

// Room positions.
namespace tb {
inline constexpr uint32_t kRoomTable = 0x82F6539C;         // g_RoomTable
inline constexpr uint32_t kRoomEntrySize = 24;
inline constexpr uint32_t kStageInverseScale = 0x82857F44;  // float, 1 / stage scale
}  // namespace tb
// (room) -> address of the room's position.
TB_DECLARE_GUEST_SIGNED(RoomPositionAddress, 0x821184A0, uint32_t(uint32_t))  // also known as IndexedRecordTail
// (room, out three floats): the position times the stage's inverse scale.
TB_DECLARE_GUEST_SIGNED(RoomPositionScaled, 0x821184C0, void(uint32_t, uint32_t))

// Animation playback: answers and settings.
// (key frame index, animation, f1 end frame) -> the index to use.
TB_DECLARE_GUEST_SIGNED(AnimWrapFrameIndex, 0x8211B010, uint64_t(int32_t, uint32_t, double))
// (model, f1 restart frame, f2 loop blend duration).
TB_DECLARE_GUEST_SIGNED(AnimSetLoop, 0x8211B220, void(uint32_t, double, double))  // also known as AnimSetPair144
TB_DECLARE_GUEST_SIGNED(AnimCurrentFrame, 0x8211AF98, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(AnimEndFrame, 0x8211AFA0, float(uint32_t))
TB_DECLARE_GUEST_SIGNED(AnimSpeed, 0x8211AFE8, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(AnimSpeedMagnitude, 0x8211AFF0, double(uint32_t))
TB_DECLARE_GUEST_SIGNED(AnimMirrored, 0x8211AF88, uint64_t(uint32_t))
TB_DECLARE_GUEST_SIGNED(AnimSetRootScale, 0x82119210, void(uint32_t, double))  // also known as AnimatedModelSetParam184
TB_DECLARE_GUEST_SIGNED(AnimSetRootCallback, 0x8211B330, void(uint32_t, uint32_t))
// Animation queries the characters use.
// (model) -> the root angle.
TB_DECLARE_GUEST_SIGNED(ModelRootStateValue, 0x82119128, float(uint32_t))
// (model, animation, mirror, f1 start, f2, f3): starts an animation.
TB_DECLARE_GUEST_SIGNED(AnimStart, 0x8211D710, void(uint32_t, uint32_t, uint32_t, float, float, float))

// Part matrices, node steps and the matrix pass.
namespace tb {
// Word: routine called with (main part number, matrix) after a three-axis
// joint's main matrix is placed under its parent; 0 for none.
inline constexpr uint32_t kJointMatrixHook = 0x830612CC;  // g_JointMatrixHook
// Word: a record whose +8 the matrix pass sets from its +4 (and clears +0).
inline constexpr uint32_t kMatrixPassRecord = 0x830612D0;
// Image floats of the joint builders.
inline constexpr uint32_t kImageBendLimit = 0x82006E00;  // largest folded angle stretched
// The view selector's two cell scales (float, radians -> cell) and its cell
// table (g_ViewCellTable: 12-byte rows of base, value, shift per elevation
// cell). Where the image keeps them is not known yet: these addresses are
// placeholders in an unused stretch of the constant region.
inline constexpr uint32_t kImageViewElevationScale = kUnplacedBase + 0x6C40;
inline constexpr uint32_t kImageViewAzimuthScale = kUnplacedBase + 0x6C44;
inline constexpr uint32_t kViewCellTable = kUnplacedBase + 0x6C80;
inline constexpr uint32_t kViewCellRowSize = 12;
struct ViewCellRow {
  be<int32_t> first_cell;
  be<int32_t> value;   // +4
  be<uint32_t> shift;  // +8
};
static_assert(sizeof(ViewCellRow) == kViewCellRowSize && offsetof(ViewCellRow, shift) == 8);
}  // namespace tb

// (record, node, variant) -> the part matrix of the nearest positioned node, or 0.
TB_DECLARE_GUEST_SIGNED(ModelPartMatrix, 0x82118BC8, uint32_t(uint32_t, uint32_t, uint32_t))
// (record) -> the first node's part matrix when it is positioned, else 0.
TB_DECLARE_GUEST_SIGNED(ModelRootMatrix, 0x82118C20, uint32_t(uint32_t))
// (record, address of 3 floats): ModelRootPosition of the first node.
TB_DECLARE_GUEST_SIGNED(ModelGetRootPosition, 0x82119108, void(uint32_t, uint32_t))
// (record, node, address of 3 floats): moves the node.
TB_DECLARE_GUEST_SIGNED(ModelSetNodePosition, 0x82118FB0, void(uint32_t, uint32_t, uint32_t))
// (record, address of 3 floats): ModelSetNodePosition of the first node.
TB_DECLARE_GUEST_SIGNED(ModelSetRootPosition, 0x82119118, void(uint32_t, uint32_t))
// (record, f1 angle): turns the kind-1 root and its key headings; also known
// as ModelAdjustRootState.
TB_DECLARE_GUEST_SIGNED(ModelSetRootAngle, 0x82119178, void(uint32_t, float))
// (animated model): the root-motion step when the first node is of kind 1.
TB_DECLARE_GUEST_SIGNED(ModelUpdateRootNode, 0x82119948, void(uint32_t))
// (context, record, kind-21 node): its part matrix.
TB_DECLARE_GUEST(ModelPartNodeStep, 0x8211A9A8)
// (record, address of 3 floats): direction from the root toward the view origin.
TB_DECLARE_GUEST_SIGNED(ModelEyeDirection, 0x8211CC28, void(uint32_t, uint32_t))

// (context, record, kind-1 node): the placement's part matrix.
TB_DECLARE_GUEST(ModelPlacementMatrix, 0x82119970)  // also known as ModelRootNodeStep
// (animated model, first node): the kind-1 position and angle between key frames.
TB_DECLARE_GUEST_SIGNED(ModelRootMotionStep, 0x82119768, void(uint32_t, uint32_t))  // also known as ModelRootStep
// (context, animated model, kind-2 node): angles decoded, blended, matrices built.
TB_DECLARE_GUEST_SIGNED(ModelBoneStep, 0x8211A338, void(uint32_t, uint32_t, uint32_t))  // also known as ModelJointNodeStep
// (context, record, kind-2 node, address of 3 angles): main, twist and bend matrices.
TB_DECLARE_GUEST_SIGNED(ModelBoneMatrices, 0, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (context, animated model, kind-3 node): the hinge angle, then its matrices.
TB_DECLARE_GUEST(ModelHingeStep, 0x8211A810)  // also known as ModelHingeNodeStep
// (record, kind-7 node): the frame picked by the viewing direction.
TB_DECLARE_GUEST_SIGNED(ModelViewSelectStep, 0x8211CCD8, void(uint32_t, uint32_t))  // also known as ModelEyeNodeStep
// (record, kind-8 node): switch by the sign of the instance scale.
TB_DECLARE_GUEST(ModelScaleSignSwitchStep, 0x8211AAF0)  // also known as ModelSwitchNodeStep
// (context, record, kind-2 node, address of a quaternion w x y z).
TB_DECLARE_GUEST_SIGNED(BuildJointMatricesFromQuaternion, 0x82119E40, void(uint32_t, uint32_t, uint32_t, uint32_t))
// (context, record, kind-3 node, f1 angle about Y).
TB_DECLARE_GUEST_SIGNED(BuildJointMatricesFromAngle, 0x8211A4D0, void(uint32_t, uint32_t, uint32_t, double))

// (context, animated model): key frame records, a fresh part block, the node pass.
TB_DECLARE_GUEST_SIGNED(AnimUpdateMatrices, 0x8211D328, void(uint32_t, uint32_t))
// (context, record): every node's step, in pre-order.
TB_DECLARE_GUEST_SIGNED(ModelUpdateNodeTree, 0x8211D170, void(uint32_t, uint32_t))
// (record, node) -> f1 the nearest length-carrying node's length times the scale.
TB_DECLARE_GUEST_SIGNED(ModelNodeScaledLength, 0x82119218, double(uint32_t, uint32_t))
// (context, record): a fresh part block from the context, then the node pass.
TB_DECLARE_GUEST_SIGNED(ModelTakePartMatrices, 0x8211D300, void(uint32_t, uint32_t))

// Tree queries.
// (record, part number) -> the node after the first that carries it, or 0.
TB_DECLARE_GUEST_SIGNED(ModelFindNodeByPart, 0x8211CAA8, uint32_t(uint32_t, int32_t))  // also known as ModelFindNodeOfKind
// (record) -> f1 instance scale times the model's base scale.
TB_DECLARE_GUEST_SIGNED(ModelEffectiveScale, 0x82119330, double(uint32_t))
// (record, kind-8 node): first child from the stored switch state.
TB_DECLARE_GUEST_SIGNED(NodeStateByKind412, 0x8211AB80, void(uint32_t, uint32_t))  // also known as ModelSwitchDrawStep
// (record) -> f1 minus the root matrix's z translation, 0.0 without one.
TB_DECLARE_GUEST_SIGNED(ModelRootNegatedZ, 0x82118D00, double(uint32_t))  // also known as ModelRootViewDepth
// (index): the current player's view index.
TB_DECLARE_GUEST_SIGNED(SetCurrentPlayerViewIndex, 0, void(uint32_t))

// Selector steps and walks of the draw and refresh passes.
// (record, kind-9 node): plane side of the view origin, state word, child order.
TB_DECLARE_GUEST(ModelOrderNodeStep, 0x8211AD38)
// (context, record, node): the draw-time step of the node's kind.
TB_DECLARE_GUEST_SIGNED(ModelDrawNodeStep, 0x8211C340, void(uint32_t, uint32_t, uint32_t))
// (context, record): ModelDrawNodeStep over the whole tree.
TB_DECLARE_GUEST_SIGNED(ModelWalkNodes, 0x8211C460, void(uint32_t, uint32_t))
// (record, node): the selector steps below the node. Also known as
// ModelNodeTreeWalkA.
TB_DECLARE_GUEST_SIGNED(ModelRefreshSubtreeSelectors, 0x8211CEF0, void(uint32_t, uint32_t))
// (context, record, kind-12 node): draws the node's flash.
TB_DECLARE_GUEST_SIGNED(DrawModelNodeKind12, 0x8211BD68, void(uint32_t, uint32_t, uint32_t))

// (f1 factor): the part scale factor of the matrix pass.
TB_DECLARE_GUEST_SIGNED(SetPartScaleFactor, 0x82118AB8, void(double))
namespace tb {
inline constexpr uint32_t kPartScaleFactor = 0x82C86694;  // f32
}  // namespace tb
// (model) -> the animation record it plays, 0 when none.
TB_DECLARE_GUEST_SIGNED(AnimCurrentAnimation, 0, uint32_t(uint32_t))

