#include "support/start_up_bench.h"

#include "active_objects/active_objects.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_drawing.h"
#include "stage_objects/setup_records.h"
#include "console_d3d/console_d3d.h"
#include "core_matrix/matrix.h"
#include "core_matrix4/matrix4.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "core_view/view.h"
#include "front_end_lobby/front_end_lobby.h"
#include "players/profile_progress.h"
#include "front_end_setup/front_end_screens.h"
#include "front_end_setup/front_end_widgets.h"
#include "front_end_setup/front_end_words.h"
#include "stage_words/stage_words.h"
#include "players/player_slots.h"
#include "game_menus/game_menus.h"
#include "game_menus/modifiers.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "players/player_options.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_device/render_device.h"
#include "render_draw/render_draw.h"
#include "render_front/render_front.h"
#include "render_immediate/render_immediate.h"
#include "render_models/render_models.h"
#include "stage_objects/stage_objects.h"
#include "support/scripted_draws.h"
#include "image_constants.h"

namespace tb::test {
namespace {

constexpr uint32_t kDevice = 0x43300000;
constexpr uint32_t kNamedBlock = 0x43040000;
// ModelPartMatrix's double answers this address whichever part is asked for; SetUp writes no
// matrix there.
constexpr uint32_t kAttachMatrix = 0x43005000;

struct Value {
  uint32_t address;
  float value;
};
// Game data of the sequence with small round values: the lead disc runs
// from x 0 in steps of 10 past 100, the opening comes back from 200 in steps
// of 50 to rest at 50.
constexpr Value kData[] = {
    {kDiscStart, 0.0f},      {kDiscStart + 4, 40.0f}, {kDiscStart + 8, 60.0f}, {kDiscStart + 12, -30.0f},
    {kLeadStep, 10.0f},      {kTrailGap, 25.0f},      {kLeadLimit, 100.0f},    {kOpeningStartX, 200.0f},
    {kOpeningStep, 50.0f},   {kOpeningRestX, 50.0f},  {kWobbleAmplitude, 2.0f}, {kFadeAlphaScale, 1.0f / 255},
    {kOpeningStartDepth, 30.5f}, {kOpeningStartAngle, 0.25f}, {kOpeningTurnScale, 2.0f}, {kOpeningTurnStep, 0.5f},
    {kOverlayRed, 0.6f},     {kOverlayAlpha, 0.5f},   {kCharacterScale, 0.8f}, {kCharacterRootZ, -40.0f},
    {kTurnDistance, 5.0f},   {kTurnStartFrame, 3.0f}, {kCastTurnSpeed, 1.5f},      {kTurnBlend, 4.0f},
    {kDefaultActionFrame, 150.0f}, {kFinalSpeed, 0.5f}, {kFinalSpeed + 4, 10.0f}, {kPartScales, 2.0f},
    {kPartScales + 4, 1.5f}, {kPartScales + 8, 1.25f}, {kPoseRamp, 0.75f}, {kPoseRamp + 4, 0.75f},
};

}  // namespace

// The state byte is read before each draw, so the result is 0 when the screen is not in `from` to
// begin with. A result equal to `limit` can mean that the state never changed, which keeps a stuck
// sequence from hanging the test.
int StartUpBench::FramesIn(uint8_t from, int limit) {
  int n = 0;
  while (StateByte() == from && n < limit) {
    Call(slots::ModelDisplayDraw);
    ++n;
  }
  return n;
}

void StartUpBench::SetUp() {
  FrontEndBench::SetUp();
  RecordDrawing();
  for (const Value& v : kData) WriteF32(v.address, v.value);
  ModelDisplaySettings& k = settings();
  k.eye[2] = 10.0f;
  k.disc_depth = 0.5f;
  k.opening_lift = 3.0f;
  k.gradient_width = 64.0f;
  k.turn_step = 0.25f;
  k.camera_blend = 0.75f;
  k.drop_acceleration = 0.5f;
  k.wobble_step = 0.125f;
  // Entry 0 takes the defaults (body 0, head 1) and entry 1 is body 2 with head 3, so the count
  // becomes 2; the rows after them are filled with defaults too.
  Cast({{}, {2, 3}});
  // No text is written at these two addresses: OpenNamedResource's double tells the opening models
  // apart by the name's address alone, so it must keep matching the first of them.
  WriteU32(kOpeningModelNames, 0x43050000);
  WriteU32(kOpeningModelNames + 4, 0x43050100);
  WriteU32(kWalkAnimationRecord, kWalk);
  // The half-word at 4 is an animation's frame count, so the walk lasts 100 frames.
  WriteU16(kWalk + 4, 100);
  WriteU32(kTurnAnimationRecord, kTurn);
  // The entries lie 16 bytes apart and their textures are numbered from 0x5000, so a recorded
  // texture of 0x5007 identifies frame 7.
  for (uint32_t i = 0; i < kBloodFrameCount; ++i) WriteU32(kBloodFrameTextures + 16 * i, 0x5000 + i);

  // The cast character, its prop and their node tables in the bench's nodes.
  WriteU32(kCastModel + 8, kCastHeader);
  // The node table follows its header at 64 bytes; the half-words at 12 and 14 are the node and
  // part counts. The table's length has to agree with the node count, here six pointers.
  WriteU32(kCastHeader + 8, kCastHeader + 64);
  WriteU16(kCastHeader + 12, 6);
  WriteU16(kCastHeader + 14, 4);
  // The cast character takes the bench's nodes 10 to 15 and the prop 16 to 18, at 32 bytes a node.
  // The ranges must stay apart, or a change to one model's node would show in the other.
  for (uint32_t i = 0; i < 6; ++i) WriteU32(kCastHeader + 64 + 4 * i, kNodes + 32 * (10 + i));
  WriteU32(kPropModel + 8, kPropHeader);
  WriteU32(kPropHeader + 8, kPropHeader + 64);
  WriteU16(kPropHeader + 12, 3);
  WriteU16(kPropHeader + 14, 2);
  for (uint32_t i = 0; i < 3; ++i) WriteU32(kPropHeader + 64 + 4 * i, kNodes + 32 * (16 + i));
  // Row 300 is the prop_asset a CastSpec has by default, so a cast entry that names no other asset
  // finds the prop's header here.
  WriteU32(kAssetTable + 16 * 300, kPropHeader);
  WriteU32(kCurrentPlayerWord, kPlayer);
  WriteU32(kRenderDeviceWord, kDevice);
  WriteU32(kImmediate, 0);
  WriteU32(kJumpScreen, static_cast<uint32_t>(-1));  // the front end's first change, already made

  // These routines need no scripted answer, so they are recorded without a body of their own; the
  // ones below have to return or store something for the screens to go on.
  for (rex::GuestFunctionSlot* s :
       SlotList{&slots::Matrix4Translation, &slots::Matrix4Scaling, &slots::Matrix4MultiplySimd, &slots::Matrix4Orthographic,
        &slots::Matrix4Perspective, &slots::Matrix4LookAt, &slots::Matrix4RotationAxis, &slots::MatrixLookAt,
        &slots::DrawMenuBatch, &slots::DrawModelParts, &slots::DrawQuadPreset,
        &slots::D3DDevice_SetRenderState_StencilEnable, &slots::D3DDevice_SetRenderState_StencilPass,
        &slots::D3DDevice_SetRenderState_StencilFunc, &slots::D3DDevice_SetRenderState_StencilRef,
        &slots::ImmediateBatchEnd, &slots::ViewportSetWord36, &slots::AnimSetRootScale,
        &slots::ApplyModifier, &slots::RevertModifier, &slots::AnimRampSpeed, &slots::AnimSetFrame, &slots::AnimAdvance,
        &slots::SetModelDisplayFlag, &slots::ModelUpdateRootNode,
        &slots::AnimUpdateMatrices, &slots::ModelTakePartMatrices, &slots::DrawModelWithBuffers, &slots::ModelWalkNodes,
        &slots::BindSurfaceTexture, &slots::ViewportSetFloat8, &slots::ViewportSetFloat12, &slots::ViewportSetRange,
        &slots::ViewportSetExtent, &slots::ViewportSetOrigin, &slots::SetPlayerViewportSize,
        &slots::SetPlayerViewportOrigin, &slots::SetModelDrawFlag, &slots::MenuGridEntry, &slots::LayoutMenuItems,
        &slots::PlaceCursorOnMenuPoint, &slots::TwoPassObjectStep, &slots::MatrixTranslation,
        &slots::MatrixMultiplyInPlaceAlt, &slots::MatrixCopy, &slots::MenuStickInput})
    Record(*s);
  Record(slots::ImmediateDrawStateAddress, [](PPCContext& c, uint8_t*) { c.r3.u64 = kImmediate; });
  // The caller's batch record gets the address where vertices go, 64 bytes into the immediate
  // block and so clear of the draw state at its start.
  Record(slots::ImmediateBatchBegin, [](PPCContext& c, uint8_t* b) { rex::Store32(b, c.r3.u32, kImmediate + 64); });
  Record(slots::CreateCharacterModelPlain, [](PPCContext& c, uint8_t*) { c.r3.u64 = kCastModel; });
  Record(slots::AllocModelRecord, [](PPCContext& c, uint8_t*) { c.r3.u64 = kPropModel; });
  // Keeps the started animation's address in the word at 32 of the object it was started on, where
  // it can be read back afterwards.
  Record(slots::AnimStart, [](PPCContext& c, uint8_t* b) { rex::Store32(b, c.r3.u32 + 32, c.r4.u32); });
  Record(slots::ModelGetRootPosition, [this](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, c.r4.u32, 0.0f);
    rex::StoreF32(b, c.r4.u32 + 4, 0.0f);
    rex::StoreF32(b, c.r4.u32 + 8, root_z_);
  });
  Record(slots::ModelRootStateValue, [this](PPCContext& c, uint8_t*) { c.f1.f64 = facing_; });
  // Writes the member that ModelRootStateValue's double answers from, so a turn made in one frame
  // is seen by the next. A test can also set facing_ directly to choose where a turn starts.
  Record(slots::ModelSetRootAngle, [this](PPCContext& c, uint8_t*) { facing_ = static_cast<float>(c.f1.f64); });
  Record(slots::ModelPartMatrix, [](PPCContext& c, uint8_t*) { c.r3.u64 = kAttachMatrix; });
  // A bump allocator that frees nothing. The size is saved first because r3 carries both the
  // argument and the result. Sizes round up to 16 bytes: a request for 20 moves the next block on
  // by 32, which keeps the blocks aligned.
  Record(slots::CurrentPoolAlloc, [this](PPCContext& c, uint8_t*) {
    const uint32_t size = c.r3.u32;
    c.r3.u64 = pool_next_;
    pool_next_ += (size + 15) & ~15u;
  });
  // Only modifier 12 follows the member; a query for another modifier answers 0.
  Record(slots::IsModifierActiveForCurrentPlayer,
         [this](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 12 ? modifier12_ : 0; });
  Record(slots::MatrixScale3x3, [this](PPCContext& c, uint8_t*) { scaled_.push_back(static_cast<float>(c.f1.f64)); });
  Record(slots::DisplayAspectFactor, [](PPCContext& c, uint8_t*) { c.f1.f64 = 1.0; });
  Record(slots::GetPrimaryOption13, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Record(slots::FrameFlagByte, [this](PPCContext& c, uint8_t*) { c.r3.u64 = paused_; });
  Record(slots::StageSwitchInProgress, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Record(slots::RandomInt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = NextScriptedDraw(draws_); });
  Record(slots::AnyUserFinishedStage17, [this](PPCContext& c, uint8_t*) { c.r3.u64 = completed_; });
  Record(slots::AnyUserFinishedStage18, [this](PPCContext& c, uint8_t*) { c.r3.u64 = progress_a_; });
  Record(slots::AnyUserFinishedStage19, [this](PPCContext& c, uint8_t*) { c.r3.u64 = progress_b_; });
  // The failures come first and count down: with alloc_fails_ at 2, two calls answer 0 and the
  // third succeeds. Successful calls share one block, so a later user overwrites what an earlier
  // one left.
  Record(slots::GameAlloc, [this](PPCContext& c, uint8_t*) {
    if (alloc_fails_ > 0) {
      --alloc_fails_;
      c.r3.u64 = 0;
    } else {
      c.r3.u64 = kNamedBlock;
    }
  });
  Record(slots::OpenNamedResource, [](PPCContext& c, uint8_t*) {
    c.r3.u64 = c.r4.u32 == 0x43050000 ? kOpeningModelA : kOpeningModelB;
  });
  // The first point, at r6, is (100, 150) and the second, at r7, is (200, 50), so y falls from the
  // first to the second while x rises.
  Record(slots::ProjectExtentToScreen, [](PPCContext& c, uint8_t* b) {
    // The model's box on screen: 100..200 across, 50..150 down.
    rex::StoreF32(b, c.r6.u32, 100.0f);
    rex::StoreF32(b, c.r6.u32 + 4, 150.0f);
    rex::StoreF32(b, c.r7.u32, 200.0f);
    rex::StoreF32(b, c.r7.u32 + 4, 50.0f);
  });
}

// Rewrites the whole table, so nothing of an earlier cast remains. A negative count means the
// number of entries given; an explicit one, 0 included, is stored as it is and lets a test make
// the count differ from the rows it filled.
void StartUpBench::Cast(const std::vector<CastSpec>& entries, int32_t count) {
  ModelDisplaySettings& k = settings();
  for (uint32_t i = 0; i < kCastEntries; ++i) {
    const CastSpec e = i < entries.size() ? entries[i] : CastSpec{};
    CastEntry& c = k.cast[i];
    c.body = e.body;
    c.head = e.head;
    c.action_animation = e.action_animation;
    c.final_facing = e.final_facing;
    c.action_frame = e.action_frame;
    c.action_seek_frame = e.action_seek_frame;
    c.action_shot = e.action_shot;
    c.alternate_pose = e.alternate_pose;
    c.modifier = e.modifier;
    c.prop_asset = e.prop_asset;
  }
  k.cast_count = count >= 0 ? count : static_cast<int32_t>(entries.size());
}

// Unlike Cast, this writes only the rows given and stores no count; later rows keep what they
// held.
void StartUpBench::Presentation(const std::vector<PresentationSpec>& entries) {
  for (uint32_t i = 0; i < entries.size(); ++i) {
    PresentationEntry& e = PresentationAt(base(), i);
    e.character = entries[i].character;
    e.after_mission_only = entries[i].after_mission_only;
  }
}

// From here on completed_, progress_a_ and progress_b_ have no effect, as the real tests look at
// the slot's stored times instead. Only user 1 has a slot, and both readers of open stages answer
// 0.
void StartUpBench::UseRealProgressTests() {
  Double(slots::AnyUserFinishedStage17, tb::AnyUserFinishedStage17);
  Double(slots::AnyUserFinishedStage18, tb::AnyUserFinishedStage18);
  Double(slots::AnyUserFinishedStage19, tb::AnyUserFinishedStage19);
  Double(slots::FindPlayerSlot, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 1 ? kUserSlot : 0; });
  Double(slots::MarkPlayerSettingsChanged);
  Double(slots::ReadStagesOpenAtDifficulty0, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::ReadStagesOpenAtAllDifficulties, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
}

// Stores a time of 60 through the game's own routine, in the slot that FindPlayerSlot's double
// gives for user 1. The stage-finished answers follow it only once UseRealProgressTests has run.
void StartUpBench::FinishStage(uint32_t stage, uint32_t difficulty) {
  Call(slots::StoreStageTime, {kUserSlot, stage, difficulty, 60});
}

}  // namespace tb::test
