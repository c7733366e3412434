// The synthetic game's solo stage through the game's own stage switch: the
// front end asks for the stage, the runner unloads the front end and starts
// the stage (rooms, tiles, set-up, objects, the guard and the player), then
// the game's frames run on it: the logic frame and the world walk of placed
// things that each player's scene pass runs (the drawing itself needs the
// renderer's start-up).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>

#include "world_records/world_records.h"
#include "active_objects/active_objects.h"
#include "active_objects/active_things_update.h"
#include "active_objects/hand_firing.h"
#include "active_objects/thing_draw_list.h"
#include "active_objects/position_queries.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/hit_reactions.h"
#include "characters/characters.h"
#include "characters/ai_support.h"
#include "game_items/items.h"
#include "core_random/core_random.h"
#include "game_main/game_main.h"
#include "stage_objects/stage_objects.h"
#include "game_pools/pools.h"
#include "players/player_slots.h"
#include "players/present_players.h"
#include "player_control/inventory.h"
#include "player_control/player_control.h"
#include "player_support/player_support.h"
#include "player_support/held_item_draw.h"
#include "player_control/player_life.h"
#include "player_control/view_setup.h"
#include "players/player_record.h"
#include "players/record_accessors.h"
#include "render_text/render_text.h"
#include "stage_objects/object_records.h"
#include "stage_objects/setup_records.h"
#include "stage_objects/objectives.h"
#include "support/guest_bench.h"
#include "support/in_game_menu_values.h"
#include "support/scratch_folder.h"
#include "support/synthetic_models.h"
#include "support/stage_drawing.h"
#include "support/synthetic_stage.h"
#include "tb_hooks/screen_boxes.h"
#include "tb_hooks/state_log.h"
#include "game_menus/in_game_menu.h"
#include "tb_hooks/input_script.h"
#include "tb_hooks/extra_pads.h"
#include "tb_hooks/host_tick.h"
#include "game_items/hand_block.h"
#include "game_pads/pads.h"
#include "players/pad_layer.h"
#include "tb_hooks/game_words.h"
#include "character_models/animated_model.h"
#include "consolelib/file_io.h"
#include "core_resources/core_resources.h"
#include "core_view/view.h"
#include "game_resource_startup/resource_startup.h"
#include "guest_image.h"
#include "render_models/render_models.h"
#include "scene/scene_records.h"
#include "world_geometry/collision_tiles.h"
#include "world_geometry/room_data.h"
#include "game_state.h"
#include "image_constants.h"
#include "unplaced_values/built_in_block.h"
#include "game_menus/player_table.h"
#include "game_menus/pause_menu.h"

namespace {

using namespace tb;
namespace gm = tb::game_main;

class SyntheticStageTest : public test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    InstallFunctionTable();
    for (const auto& [at, value] : test::SyntheticImageFloats()) WriteF32(at, value);
    // The table ends the synthetic image holds for the first stage start.
    for (uint32_t list : {kHitAnimTable, kRandomBodyList, kCyclingHeadList, kFixedHeadList}) WriteU32(list, 0xFFFFFFFF);
    test::WriteSyntheticGameTables(base());
    stage_ = test::WriteSyntheticStage(base());
    // The program's own values of the port's block, as it starts with them.
    ApplyBuiltInBlock(base());
    for (const auto& [at, value] : test::InGameMenuImageFloats()) WriteF32(at, value);
    menu_model_ = test::WriteInGameMenuModel(base());
    WriteU32(gm::kCurrentStage, static_cast<uint32_t>(gm::kFrontEndStage));
    WriteU32(gm::kNextStage, 0xFFFFFFFF);
  }
  // What the program runs before the first frame that the stage relies on;
  // with model files, the resource system too.
  test::CallResult StartUp() {
    for (const rex::GuestFunctionSlot* step : std::initializer_list<const rex::GuestFunctionSlot*>{&slots::InitRandom, &slots::InitGamePools, &slots::ResourceSystemStartup,
                                               &slots::FirstStageStart, &slots::InitPlayerSlots}) {
      if (step == &slots::ResourceSystemStartup && !with_files_) continue;
      const test::CallResult r = Call(*step);
      if (r.stopped) return r;
    }
    return {};
  }
  // The front end asks for the stage; the runner switches after its delay.
  void SwitchToTheStage() {
    ASSERT_FALSE(StartUp().stopped);
    Call(slots::SetNextStage, {static_cast<uint32_t>(test::kSyntheticStage)});
    for (int i = 0; i < 10 && static_cast<int32_t>(ReadU32(gm::kCurrentStage)) != test::kSyntheticStage; ++i)
      ASSERT_FALSE(Frame().stopped) << "frame " << i;
    ASSERT_EQ(static_cast<int32_t>(ReadU32(gm::kCurrentStage)), test::kSyntheticStage);
  }
  test::CallResult Frame() {
    ctx().r3.u64 = 1;
    return Call(slots::FrameUpdateRunner, {1}, {1.0 / 60.0});
  }
  // The stage's model files in a game data folder, found through the
  // resource system as the program finds them.
  void WithModelFiles() {
    with_files_ = true;
    const char* allocators[5] = {synth::kDefaultAllocator, synth::kPhysicalAllocator, "aux", "gpu2", "tmp"};
    for (int i = 0; i < 5; ++i) WriteString(kAllocatorNames[i], allocators[i]);
    for (int i = 0; i < 6; ++i) WriteString(kTypeNameStrings[i], synth::kTypeNames[i]);
    WriteString(kConst91E, "");
    WriteString(kPackageMagic, synth::kPackageMagicText);
    rex::WriteBytes(base(), kPackageSignature, synth::kPackageSignatureText, 13);
    test::ModelPackageNames names;
    names.magic = synth::kPackageMagicText;
    names.signature = synth::kPackageSignatureText;
    names.main_allocator = synth::kDefaultAllocator;
    names.physical_allocator = synth::kPhysicalAllocator;
    for (const auto& f : test::SyntheticModelFiles(names, test::kSyntheticStage))
      folder_.Write(f.name, std::string_view(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size()));
    fileio::SetGameDataRoot(folder_.path());
  }
  void TearDown() override {
    if (with_files_) fileio::SetGameDataRoot({});
    GuestBench::TearDown();
  }
  test::SyntheticStageLayout stage_;
  uint32_t menu_model_ = 0;
  bool with_files_ = false;
  test::ScratchFolder folder_;
};

// The stage with its model files.
class SyntheticStageModelsTest : public SyntheticStageTest {
 protected:
  void SetUp() override {
    SyntheticStageTest::SetUp();
    WithModelFiles();
  }
  // The loaded model block of a resource record, with its first texture's
  // header made.
  void ExpectMesh(uint32_t record, const std::string& what) {
    ASSERT_NE(record, 0u) << what;
    const uint32_t block = View<NamedResourceRecord>(base(), record).scene;
    ASSERT_NE(block, 0u) << what;
    const uint32_t texture = ReadU32(View<scene::ModelBlock>(base(), block).texture_table);
    ASSERT_NE(texture, 0u) << what;
    EXPECT_NE(ReadU32(texture + scene::kTextureObject), 0u) << what;
  }
};

TEST_F(SyntheticStageTest, TheStageLoadsItsRoomsObjectsGuardAndPlayer) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  EXPECT_EQ(View<gm::GameStateBlock>(base(), kGameStateBlock).loaded_stage, test::kSyntheticStage);

  // Rooms 1..3 and the two portals between them.
  EXPECT_EQ(ReadU32(kCurrentStageIndex), 0u);
  EXPECT_EQ(ReadU32(kRoomCount), static_cast<uint32_t>(stage_.rooms + 1));
  for (int32_t p = 0; p < stage_.portals; ++p) {
    const PortalEntry& portal = Portal(base(), static_cast<uint32_t>(p));
    EXPECT_EQ(std::minmax(portal.room1, portal.room2), std::minmax<uint8_t>(p + 1, p + 2)) << "portal " << p;
  }
  EXPECT_EQ(Portal(base(), static_cast<uint32_t>(stage_.portals)).polygon, 0u);
  EXPECT_EQ(Room(base(), 2).portal_count, 2u);
  EXPECT_NE(ReadU32(kCollisionHeaderWord), 0u);

  // The door, the pickup and the guard are objects of the world.
  const uint32_t list = ReadU32(kSetupListWord);
  ASSERT_NE(list, 0u);
  const auto record = [&](int32_t index) {
    return Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(index)}).u32();
  };
  const auto& door = View<DoorRecord>(base(), record(stage_.door_record));
  EXPECT_EQ(door.object.kind, 1);
  ASSERT_NE(door.object.position, 0u);
  EXPECT_EQ(View<PositionRecord>(base(), door.object.position).type, kThingDoor);
  EXPECT_EQ(door.portal, stage_.portals - 1) << "the door covers the portal into room 3";
  const auto& pickup = View<ObjectRecord>(base(), record(stage_.pickup_record));
  EXPECT_EQ(pickup.kind, 8);
  ASSERT_NE(pickup.position, 0u);
  EXPECT_EQ(Load8(base(), record(stage_.pickup_record) + 128), stage_.pickup_code);
  const uint32_t guard = Load32(base(), record(stage_.guard_record) + 24);
  ASSERT_NE(guard, 0u) << "the guard's record names its character";
  const auto& chr = View<CharacterRecord>(base(), guard);
  EXPECT_NE(chr.model, 0u);
  ASSERT_NE(chr.position, 0u);
  EXPECT_EQ(chr.ai_list, stage_.ai_list);
  EXPECT_EQ(Call(slots::FindCharacterSlotById, {static_cast<uint32_t>(stage_.guard_id)}).u32(), guard);
  const auto& guard_at = View<PositionRecord>(base(), chr.position);
  EXPECT_GT(guard_at.x, 2.0f * stage_.room_size) << "in room 3";

  // The player stands on its pad in room 1.
  const uint32_t player = PlayerRecordAddress(base(), 0);
  ASSERT_NE(player, 0u);
  const uint32_t body = View<PlayerRecord>(base(), player).body_object.get();
  ASSERT_NE(body, 0u);
  EXPECT_FLOAT_EQ(View<PositionRecord>(base(), body).x, stage_.player_x);
  EXPECT_FLOAT_EQ(View<PositionRecord>(base(), body).z, stage_.player_z);
  EXPECT_NE(View<PositionRecord>(base(), body).triangle, 0u) << "on a floor tile";
}

TEST_F(SyntheticStageTest, WholeFramesRunOnTheStage) {
  // The program's pad is there: a missing one opens the in-game menu, which
  // holds the game's time.
  Double(slots::PadConnected, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const int32_t time = View<gm::GameStateBlock>(base(), kGameStateBlock).game_time;
  constexpr int kFrames = 120;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_FALSE(Frame().stopped) << "frame " << i;
    ASSERT_FALSE(Call(slots::UpdateActiveThings).stopped) << "frame " << i;
  }
  EXPECT_EQ(static_cast<int32_t>(ReadU32(gm::kCurrentStage)), test::kSyntheticStage);
  const int32_t passed = View<gm::GameStateBlock>(base(), kGameStateBlock).game_time - time;
  EXPECT_GE(passed, kFrames - 1);
  EXPECT_LE(passed, kFrames);
  // The world walk ran the guard's list: it waits after its yield.
  const uint32_t record = Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.guard_record)}).u32();
  const auto& guard = View<CharacterRecord>(base(), Load32(base(), record + 24));
  EXPECT_EQ(guard.ai_list, stage_.ai_list);
  EXPECT_EQ(guard.ai_offset, stage_.ai_wait_offset);
}

// The guard in room 3 is no obstacle to the door: it opens all the way and
// stops; standing in the doorway the guard stops it and is marked.
TEST_F(SyntheticStageTest, AnOpenRequestOpensTheDoorsPortal) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const uint32_t door = Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.door_record)}).u32();
  const auto& d = View<DoorRecord>(base(), door);
  ASSERT_GE(d.portal, 0);
  // Portal() reads a copy of the entry: each check reads it afresh.
  const auto closed = [&] { return Portal(base(), static_cast<uint32_t>(d.portal.get())).flags & kPortalClosed; };
  EXPECT_EQ(closed(), kPortalClosed) << "a shut door hides its portal";
  EXPECT_EQ(d.state, 0);
  EXPECT_FLOAT_EQ(d.full_open, 1.0f) << "the set-up's 16.16 amount";
  const uint32_t record = Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.guard_record)}).u32();
  const uint32_t guard = Load32(base(), record + 24);
  ASSERT_NE(guard, 0u);
  Call(slots::ObjectStateRequest, {door, 1});
  EXPECT_EQ(d.state, 1) << "opening";
  EXPECT_EQ(closed(), 0);
  int frames = 0;
  for (; frames < 120 && d.state == 1; ++frames) {
    ASSERT_FALSE(Frame().stopped) << "frame " << frames;
    ASSERT_FALSE(Call(slots::UpdateActiveThings).stopped) << "frame " << frames;
  }
  EXPECT_EQ(d.state, 0) << "the opening ends";
  EXPECT_FLOAT_EQ(d.open, d.full_open);
  // Speeding up by 1/256 a tick to 1/16 a tick: more than 16 ticks, under a second.
  EXPECT_GT(frames, 16);
  EXPECT_LT(frames, 60);
  EXPECT_EQ(closed(), 0) << "it stays open";
  EXPECT_EQ(Load16(base(), guard + 18) & 0x1000, 0) << "no door touched the guard";
}

// The view tests a placed thing's sphere (its model's effective scale about
// its place): the door's holds the whole door, floor to top and end to end,
// so that from up close the door is still in view and can be used.
TEST_F(SyntheticStageTest, TheDoorsViewSphereHoldsTheWholeDoor) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const auto& d = View<DoorRecord>(base(), Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.door_record)}).u32());
  ASSERT_NE(d.object.model, 0u);
  ctx().f1.f64 = 0;
  Call(slots::ModelEffectiveScale, {d.object.model});
  const float radius = static_cast<float>(ctx().f1.f64);
  const auto& place = View<PositionRecord>(base(), d.object.position);
  const uint32_t out = test::kSyntheticStageAreaEnd - 0x20;
  Call(slots::PositionCollisionData, {d.object.position, out, out + 4, out + 8, out + 12});
  const uint32_t points = ReadU32(out);
  const int32_t n = static_cast<int32_t>(ReadU32(out + 4));
  ASSERT_GE(n, 4);
  const float top = ReadF32(out + 8), bottom = ReadF32(out + 12);
  EXPECT_FLOAT_EQ(bottom, 0.0f) << "the door stands on the floor";
  for (int32_t i = 0; i < n; ++i) {
    const float dx = ReadF32(points + 8 * i) - place.x, dz = ReadF32(points + 8 * i + 4) - place.z;
    for (const float y : {top, bottom}) {
      const float dy = y - place.y;
      EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), radius * 1.001f) << "corner " << i << " at height " << y;
    }
  }
}

TEST_F(SyntheticStageTest, AGuardInTheDoorwayStopsTheDoor) {
  // Two units into room 3, inside the door's 10-unit depth, still on its tile.
  WriteF32(stage_.guard_pad, 2.0f * stage_.room_size + 2.0f);
  // A guard of no extent: at its body's scale of 1 its first frame moves it
  // some 320 units clear of the shut door's outline, so it never stands in
  // the doorway.
  WriteF32(kBodyModelTable + 16, 0.0f);
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const uint32_t door = Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.door_record)}).u32();
  const auto& d = View<DoorRecord>(base(), door);
  const uint32_t record = Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.guard_record)}).u32();
  const uint32_t guard = Load32(base(), record + 24);
  ASSERT_NE(guard, 0u);
  Call(slots::ObjectStateRequest, {door, 1});
  // Twice the frames a free opening takes.
  for (int i = 0; i < 60; ++i) {
    ASSERT_FALSE(Frame().stopped) << "frame " << i;
    ASSERT_FALSE(Call(slots::UpdateActiveThings).stopped) << "frame " << i;
  }
  EXPECT_EQ(d.state, 1) << "still opening";
  EXPECT_LT(d.open, 0.5f * d.full_open) << "the moves into the guard are undone";
  EXPECT_NE(Load16(base(), guard + 18) & 0x1000, 0) << "the guard is marked as touched by a door";
}

TEST_F(SyntheticStageModelsTest, TheStageLoadsEveryModelFromItsFilesWithItsTexture) {
  test::LogCapture log;
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  // The door, the pickup and the props through the asset table; the guard's
  // body through the body table: mesh, tree and their second forms.
  std::vector<uint32_t> headers;
  for (int32_t asset : {1, 2, 186, 196, 199, 200, 201, 202, 203, 209}) headers.push_back(ReadU32(kAssetTable + 16u * asset));
  headers.push_back(ReadU32(kBodyModelTable));
  for (uint32_t header : headers) {
    SCOPED_TRACE(header);
    ASSERT_NE(header, 0u);
    ExpectMesh(ReadU32(header + 32), "mesh");
    ExpectMesh(ReadU32(header + 40), "second mesh");
    for (uint32_t tree : {ReadU32(header + 36), ReadU32(header + 44)}) {
      ASSERT_NE(tree, 0u);
      EXPECT_NE(View<ModelInstance>(base(), tree).model_data, 0u) << "tree";
    }
  }
  // The stage's five objects: three meshes, two trees.
  for (uint32_t k : {0u, 2u, 3u}) ExpectMesh(ReadU32(kStageObjects + 4 * k), "stage object " + std::to_string(k + 1));
  for (uint32_t k : {1u, 4u}) {
    const uint32_t tree = ReadU32(kStageObjects + 4 * k);
    ASSERT_NE(tree, 0u);
    EXPECT_NE(View<ModelInstance>(base(), tree).model_data, 0u) << "stage object " << k + 1;
  }
  EXPECT_TRUE(log.Contains("Characters: model 'game:\\c_guard.pkg' loaded"));
  EXPECT_FALSE(log.Contains("left out"));
  EXPECT_FALSE(log.Contains("gave no model"));
}

// The guard's body plays the image's animation: its frame advances with the
// game's frames.
TEST_F(SyntheticStageModelsTest, TheGuardsAnimationAdvancesOverFrames) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const uint32_t record = Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.guard_record)}).u32();
  const uint32_t guard = Load32(base(), record + 24);
  ASSERT_NE(guard, 0u);
  const auto& model = View<AnimatedModel>(base(), View<CharacterRecord>(base(), guard).model);
  ASSERT_EQ(Call(slots::TryStartAnimationAction, {guard, test::kGuardAnimation, 0, 0xFFFFFFFF, 0, 0}).u32(), 1u);
  ASSERT_NE(model.anim, 0u);
  ASSERT_EQ(model.anim, ReadU32(kAiAnimationTable + 4 * test::kGuardAnimation));
  float last = model.current.frame;
  int advanced = 0;
  for (int i = 0; i < 30; ++i) {
    ASSERT_FALSE(Frame().stopped) << "frame " << i;
    ASSERT_FALSE(Call(slots::UpdateActiveThings).stopped) << "frame " << i;
    if (model.current.frame > last) ++advanced;
    last = model.current.frame;
  }
  EXPECT_GE(advanced, 25) << "the frame moves on almost every game frame";
  EXPECT_GT(last, 0.0f);
  EXPECT_LT(last, static_cast<float>(test::kGuardAnimationFrames));
}

}  // namespace

namespace {

// A hand block's byte its drawing sets while it shows the item, the item's
// model record and its matrix in the view.
constexpr uint32_t kHandModelShown = 23, kHandModelRecord = 768, kHandItemMatrix = 560;

class SyntheticStagePlayTest : public SyntheticStageTest {
 protected:
  uint32_t Guard() {
    const uint32_t record = Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.guard_record)}).u32();
    return Load32(base(), record + 24);
  }
  // A shot of the player's weapon from the player's place.
  void Shoot(uint32_t guard) {
    const uint32_t body = View<PlayerRecord>(base(), PlayerRecordAddress(base(), 0)).body_object.get();
    Call(slots::CharacterTakeHit, {guard, 0, body + kPositionPoint, static_cast<uint32_t>(stage_.weapon), 1});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (pad_) {
        ASSERT_FALSE(Call(slots::PollPads, {}, {1.0 / 60.0}).stopped) << "frame " << i;
      }
      ASSERT_FALSE(Frame().stopped) << "frame " << i;
      ASSERT_FALSE(Call(slots::UpdateActiveThings).stopped) << "frame " << i;
      if (object_steps_) {
        ASSERT_NO_FATAL_FAILURE(ObjectSteps()) << "frame " << i;
      }
    }
  }
  // The object steps of the first player's scene pass (what the drawing
  // leaves out): the list of drawn things, the use of the thing ahead when
  // the player asked for it, and the walk-over pickups.
  void ObjectSteps() {
    for (uint32_t position : seen_) {
      auto& p = View<PositionRecord>(base(), position);
      p.flags = p.flags | kPositionFlagDrawn;
    }
    ASSERT_FALSE(Call(slots::SelectCurrentPlayer, {Call(slots::NthPresentPlayer, {0}).u32()}).stopped);
    if (shot_steps_) {
      // The player's viewport and lens, then its camera.
      const uint32_t pl = ReadU32(kCurrentPlayerWord);
      ASSERT_FALSE(Call(slots::ViewportSetExtent, {ReadU16(pl + kPlayerViewWidth), ReadU16(pl + kPlayerViewHeight)}).stopped);
      ASSERT_FALSE(Call(slots::ViewportSetOrigin, {ReadU16(pl + kPlayerViewLeft), ReadU16(pl + kPlayerViewTop)}).stopped);
      ASSERT_FALSE(Call(slots::ViewportSetFloat8, {}, {ReadF32(pl + kPlayerFieldOfView)}).stopped);
      ASSERT_FALSE(Call(slots::ViewportSetFloat12, {}, {ReadF32(pl + kPlayerAspectRatio)}).stopped);
      ASSERT_FALSE(Call(slots::PlayerViewSetupPass).stopped);
    }
    ASSERT_FALSE(Call(slots::BuildThingDrawList).stopped);
    if (shot_steps_) {
      ASSERT_FALSE(Call(slots::HandFireSteps).stopped);
    }
    if (Call(slots::GetCurrentPlayerWord468).u32() != 0) {
      ASSERT_FALSE(Call(slots::ObjectPassStep).stopped);
    }
    ASSERT_FALSE(Call(slots::ObjectPassStepB).stopped);
  }
  // A script line's press, and `frames` frames run with it queued.
  void Press(const char* line, int frames) {
    hooks::ApplyScriptLine(hooks::ParseScriptLine(line));
    Frames(frames);
  }
  // Pad 0 as a connected controller: the pad layer polls it before every
  // frame, and the input script's presses reach it through the host tick.
  // Without one the game opens its menu for the missing pad.
  void ConnectPad() {
    hooks::ResetInputScriptForTesting();
    hooks::ResetInputHooksForTesting();
    saved_pass_through_ = hooks::SetPadStatePassThrough(+[](rex::PPCContext& c, uint8_t* b) {
      auto& state = View<hooks::PadState>(b, c.r4.u32);
      const uint32_t packet = state.packet;
      state = {};
      state.packet = packet + 1;
      c.r3.u64 = 0;
    });
    pad_ = true;
    for (const auto& [at, value] : test::SyntheticPadFloats()) WriteF32(at, value);
    ASSERT_FALSE(Call(slots::ResetPads).stopped);
    ASSERT_FALSE(Call(slots::PollPads, {}, {1.0 / 60.0}).stopped);
  }
  void TearDown() override {
    if (pad_) {
      hooks::SetPadStatePassThrough(saved_pass_through_);
      hooks::ResetInputScriptForTesting();
      hooks::ResetInputHooksForTesting();
    }
    SyntheticStageTest::TearDown();
  }
  // The left stick's forward axis and the right stick's side axis stand
  // where the test puts them (in the game's axis units).
  void SticksByTest() {
    Double(slots::PadAxis1, [this](PPCContext& c, uint8_t*) { c.f1.f64 = walk_; });
    Double(slots::PadAxis4, [this](PPCContext& c, uint8_t*) { c.f1.f64 = turn_; });
  }
  // `stick` at full tilt until `done`, at most `limit` frames; returns the frames taken.
  int Hold(float& stick, int limit, const std::function<bool()>& done) {
    stick = stage_.stick_full_tilt;
    int n = 0;
    for (; n < limit && !done() && !HasFatalFailure(); ++n) Frames(1);
    stick = 0;
    return n;
  }
  float walk_ = 0, turn_ = 0;
  bool pad_ = false;
  bool object_steps_ = false;
  // The object steps also set up the player's view and trace its shots, as
  // the scene pass does around its list of things.
  bool shot_steps_ = false;
  // The things the view would find in sight (this world has no view): the
  // object steps take them as drawn.
  std::vector<uint32_t> seen_;
  rex::PPCFunc* saved_pass_through_ = nullptr;
};

TEST_F(SyntheticStagePlayTest, ThePlayerStartsArmedAndTheObjectiveOpen) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const auto& pl = View<PlayerRecord>(base(), PlayerRecordAddress(base(), 0));
  EXPECT_NE(Call(slots::PlayerHasItem, {static_cast<uint32_t>(stage_.weapon)}).u32(), 0u);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(life::kStartItemHand0)), stage_.weapon) << "the first hand takes it";
  EXPECT_EQ(pl.ammo[static_cast<uint32_t>(stage_.weapon_ammo_type)], stage_.weapon_ammo);
  EXPECT_EQ(Call(slots::ObjectiveCount).s32(), 1);
  EXPECT_EQ(Call(slots::ObjectiveStatus, {0}).s32(), 0);
  EXPECT_EQ(Call(slots::AllObjectivesComplete).u32(), 0u);
  ASSERT_NO_FATAL_FAILURE(Frames(30));
  EXPECT_EQ(static_cast<int32_t>(ReadU32(gm::kCurrentStage)), test::kSyntheticStage) << "no end while the guard stands";
  // Without input the player's own frames leave it standing on its pad.
  EXPECT_FLOAT_EQ(pl.position[0], stage_.player_x);
  EXPECT_FLOAT_EQ(pl.position[2], stage_.player_z);
}

// The left stick held forward walks the player along its facing: at a full
// tilt the motion cycle plays half a frame a tick, and each of its frames
// carries the root kCycleTravel forward.
TEST_F(SyntheticStagePlayTest, AHeldStickWalksThePlayerAlongItsFacing) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const auto& pl = View<PlayerRecord>(base(), PlayerRecordAddress(base(), 0));
  // The program's pad is there (a missing one opens the in-game menu) and
  // its left stick stands at `tilt`.
  float tilt = 0;
  Double(slots::PadConnected, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::PadAxis1, [&tilt](PPCContext& c, uint8_t*) { c.f1.f64 = tilt; });
  ASSERT_NO_FATAL_FAILURE(Frames(10));
  EXPECT_FLOAT_EQ(pl.position[0], stage_.player_x) << "no tilt, no walk";
  EXPECT_FLOAT_EQ(pl.position[2], stage_.player_z);

  tilt = stage_.stick_full_tilt;
  ASSERT_NO_FATAL_FAILURE(Frames(5));  // the walk's speed and the view offset settle
  const float x0 = pl.position[0], z0 = pl.position[2];
  const float fx = pl.facing_x, fz = pl.facing_z;
  // Short of the room's far wall: 15 frames of about 4 from 20 units out.
  constexpr int kFrames = 15;
  ASSERT_NO_FATAL_FAILURE(Frames(kFrames));
  const float dx = pl.position[0] - x0, dz = pl.position[2] - z0;
  const float along = (dx * fx + dz * fz) / kFrames, across = (dz * fx - dx * fz) / kFrames;
  const float expected = stage_.cycle_travel / 2.0f;
  EXPECT_GT(along, 0.9f * expected);
  EXPECT_LT(along, 1.1f * expected);
  EXPECT_LT(std::fabs(across), 0.05f * expected) << "straight ahead";

  tilt = 0;
  ASSERT_NO_FATAL_FAILURE(Frames(10));
  const float x1 = pl.position[0], z1 = pl.position[2];
  ASSERT_NO_FATAL_FAILURE(Frames(10));
  EXPECT_FLOAT_EQ(pl.position[0], x1) << "the stick let go, the player stops";
  EXPECT_FLOAT_EQ(pl.position[2], z1);
}

// Each way of the left stick walks the player its own way at the same
// pace: forward and back along the facing, left and right across it, the
// right-hand side being where a right turn of the right stick brings the
// facing.
TEST_F(SyntheticStagePlayTest, EachWayOfTheLeftStickWalksThePlayerThatWay) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const auto& pl = View<PlayerRecord>(base(), PlayerRecordAddress(base(), 0));
  float side = 0;
  float& ahead = walk_;
  Double(slots::PadConnected, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  ASSERT_NO_FATAL_FAILURE(SticksByTest());
  Double(slots::PadAxis0, [&side](PPCContext& c, uint8_t*) { c.f1.f64 = side; });
  ASSERT_NO_FATAL_FAILURE(Frames(10));
  const float fx = pl.facing_x, fz = pl.facing_z;
  const float full = stage_.stick_full_tilt, pace = stage_.cycle_travel / 2.0f;
  struct Way {
    const char* name;
    float side, ahead;  // the stick
    float along, across;  // the expected walk per frame, in paces (across: to the right)
  };
  // From the start pad, 10 frames of 4 units stay inside room 1 each way.
  const Way ways[] = {{"forward", 0, full, 1, 0}, {"back", 0, -full, -1, 0},
                      {"left", -full, 0, 0, -1}, {"right", full, 0, 0, 1}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    side = way.side;
    ahead = way.ahead;
    ASSERT_NO_FATAL_FAILURE(Frames(5));  // the speed and the view offset settle
    const float x0 = pl.position[0], z0 = pl.position[2];
    constexpr int kFrames = 10;
    ASSERT_NO_FATAL_FAILURE(Frames(kFrames));
    const float dx = pl.position[0] - x0, dz = pl.position[2] - z0;
    EXPECT_NEAR((dx * fx + dz * fz) / kFrames, way.along * pace, 0.1f * pace);
    EXPECT_NEAR((dz * fx - dx * fz) / kFrames, way.across * pace, 0.1f * pace);
    side = ahead = 0;
    ASSERT_NO_FATAL_FAILURE(Frames(20));
  }
  // A quarter turn to the right faces the way the right strafe went.
  const float x1 = pl.position[0], z1 = pl.position[2];
  side = full;
  ASSERT_NO_FATAL_FAILURE(Frames(15));
  side = 0;
  const float rx = pl.position[0] - x1, rz = pl.position[2] - z1;
  const float yaw0 = pl.yaw;
  Hold(turn_, 200, [&] { return std::fabs(std::remainder(pl.yaw - yaw0, 360.0f)) >= 90.0f; });
  const float length = std::hypot(rx, rz);
  ASSERT_GT(length, 0.0f);
  EXPECT_GT((rx * pl.facing_x + rz * pl.facing_z) / length, 0.95f);
}

// The state line of a scripted run names what each step of play changes.
TEST_F(SyntheticStagePlayTest, TheStateLineNamesPlayerDoorGuardAndObjective) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const std::string line = hooks::StateLine(ctx(), base());
  const std::string player = fmt::format("stage 9 player {:.1f} {:.1f} room 1 ", stage_.player_x, stage_.player_z);
  // Nothing is drawn yet: the door and the guard have no boxes.
  for (const std::string& part : {player, fmt::format(" items 2 hand 0 rounds 0 ammo {} ", stage_.weapon_ammo),
                                  std::string(" menu 0 "), std::string(" door 0 open 0.00 "),
                                  std::string(" guard action 0 damage 0.00 of 4.00 "), std::string(" pose 0.0 "),
                                  std::string(" pause 0 "), std::string(" objectives 0 of 1 tint "),
                                  std::string(" boxes door none guard none weapon none held 0")})
    EXPECT_NE(line.find(part), std::string::npos) << part << " in: " << line;
}

// The objectives part counts those the game's own status routine calls
// complete (1), not failed (2) or open (0), up to the tenth; a last index
// past the ten, or none (-1), leaves the part out.
TEST_F(SyntheticStagePlayTest, TheStateLineCountsCompleteObjectivesUpToTheTenth) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  ASSERT_EQ(ReadU32(kObjectiveStarts + 4), 0u) << "objectives past the first take their default status";
  const uint32_t statuses[] = {1, 2, 1, 0, 0, 0, 0, 0, 1};  // objectives 1 to 9
  for (uint32_t i = 0; i < 9; ++i) WriteU32(kObjectiveDefaultStatus + 4 * (i + 1), statuses[i]);
  struct Case {
    int32_t last;
    const char* part;  // empty: none
  } cases[] = {{-1, ""}, {0, " objectives 0 of 1 "}, {3, " objectives 2 of 4 "},
               {9, " objectives 3 of 10 "}, {10, ""}};
  for (const Case& c : cases) {
    WriteU32(kLastObjectiveIndex, static_cast<uint32_t>(c.last));
    const std::string line = hooks::StateLine(ctx(), base());
    if (*c.part)
      EXPECT_NE(line.find(c.part), std::string::npos) << c.last << ": " << line;
    else
      EXPECT_EQ(line.find(" objectives "), std::string::npos) << c.last << ": " << line;
  }
}

// With two players each body object gets a character of its own at the
// stage's set-up, which the other players see and whose hands a remote
// player's replayed shot fires from (the firing display takes only a real
// character's hand).
TEST_F(SyntheticStagePlayTest, TwoPlayersBodiesGetCharactersOfTheirOwn) {
  WriteU32(gm::kStagePlayerCountWord, 2);
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  WriteU32(gm::kStagePlayerCountWord, 1);
  std::array<uint32_t, 2> characters{};
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const uint32_t player = PlayerRecordAddress(base(), i);
    ASSERT_NE(player, 0u);
    const uint32_t body = View<PlayerRecord>(base(), player).body_object.get();
    ASSERT_NE(body, 0u);
    characters[i] = View<PositionRecord>(base(), body).owner;
    EXPECT_TRUE(CharacterReferenceValid(base(), characters[i]));
    EXPECT_EQ(View<PlayerRecord>(base(), player).body_model.get(), View<CharacterRecord>(base(), characters[i]).model);
  }
  EXPECT_NE(characters[0], characters[1]);
}

// A network match's second player slot shows its place and facing at the
// line's end (the other console's player as this one plays it back), then
// the slot whose view fills the screen, before the first hand's state, which
// ends every line; a single-player stage has neither part.
TEST_F(SyntheticStagePlayTest, TheStateLineNamesTheSecondPlayerOnlyWhenThereIsOne) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  ASSERT_EQ(PlayerRecordAddress(base(), 1), 0u);
  EXPECT_EQ(hooks::StateLine(ctx(), base()).find(" second "), std::string::npos);
  // The first player's record stands in for the second, turned, its first
  // hand bringing its item up.
  const uint32_t first = PlayerRecordAddress(base(), 0);
  Store32(base(), kPlayerRecords + 4, first);
  View<PlayerRecord>(base(), first).yaw = 45.5f;
  View<items::HandBlock>(base(), first + items::kPlayerHandBlocks).state = hands::kBringUp;
  const std::string line = hooks::StateLine(ctx(), base());
  // A timed message over the match (a network event it goes on after) is
  // named before the second player's part.
  Call(slots::PostTimedMessage, {40368, 0, 1}, {4.0});
  const std::string told = hooks::StateLine(ctx(), base());
  Store32(base(), kPlayerRecords + 4, 0);
  const std::string tail =
      fmt::format(" second {:.1f} {:.1f} yaw 45.5 own 0 held {}", stage_.player_x, stage_.player_z, int{hands::kBringUp});
  ASSERT_GE(line.size(), tail.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
  EXPECT_EQ(line.find(" message "), std::string::npos) << line;
  ASSERT_GE(told.size(), tail.size());
  EXPECT_EQ(told.substr(told.size() - tail.size() - 14), " message 40368" + tail) << told;
}

// On the joiner of a match the other console's player takes the first slot
// with its view off the screen: the own slot is the second. While the own
// player's pause menu is open the line ends with its selected row; the
// other player's menu is not this console's.
TEST_F(SyntheticStagePlayTest, TheStateLineNamesTheOwnViewAndItsOpenPauseMenu) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const uint32_t first = PlayerRecordAddress(base(), 0);
  constexpr uint32_t kOwn = 0x30000000;
  std::vector<uint8_t> copy(kPlayerRecordSize);
  rex::ReadBytes(base(), first, copy.data(), copy.size());
  rex::WriteBytes(base(), kOwn, copy.data(), copy.size());
  Store32(base(), kPlayerRecords + 4, kOwn);
  View<PlayerRecord>(base(), first).view_top = 1000;
  auto line = [&] { return hooks::StateLine(ctx(), base()); };
  const std::string closed = line();
  EXPECT_NE(closed.find(" own 1 held "), std::string::npos) << closed;
  EXPECT_EQ(closed.find(" pause menu"), std::string::npos) << closed;
  PauseFields(base(), first).open = 1;
  PauseFields(base(), first).row = 8;
  EXPECT_EQ(line().find(" pause menu"), std::string::npos);
  PauseFields(base(), kOwn).open = 1;
  PauseFields(base(), kOwn).row = 24;
  const std::string open = line();
  const std::string tail = " pause menu row 24";
  ASSERT_GE(open.size(), tail.size());
  EXPECT_EQ(open.substr(open.size() - tail.size()), tail) << open;
  Store32(base(), kPlayerRecords + 4, 0);
  View<PlayerRecord>(base(), first).view_top = 0;
  PauseFields(base(), first).open = 0;
}

// The first shot leaves the guard standing and its list turns to the alert;
// the second fells it, which completes the objective, and the stage's
// script ends the mission back to the front end, which the game then
// switches to without a stop.
TEST_F(SyntheticStagePlayTest, TheSecondShotFellsTheGuardAndItsFallEndsTheStage) {
  // A connected pad: the frames then take their time step, which the
  // script's wait counts in.
  ASSERT_NO_FATAL_FAILURE(ConnectPad());
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const uint32_t guard = Guard();
  ASSERT_NE(guard, 0u);
  const auto& c = View<CharacterRecord>(base(), guard);
  const float health = c.amount256;
  ASSERT_GT(health, stage_.weapon_damage);
  ASSERT_LE(health, 2 * stage_.weapon_damage);

  Shoot(guard);
  EXPECT_FLOAT_EQ(c.damage, stage_.weapon_damage);
  EXPECT_NE(c.action, 4);
  EXPECT_NE(c.action, 5);
  ASSERT_NO_FATAL_FAILURE(Frames(5));
  EXPECT_EQ(c.ai_offset, stage_.ai_alert_offset) << "the hit turned the guard's list";
  EXPECT_EQ(Call(slots::ObjectiveStatus, {0}).s32(), 0);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(gm::kCurrentStage)), test::kSyntheticStage);

  Shoot(guard);
  EXPECT_EQ(c.action, 4) << "falling";
  // The script lets the fall play out before it raises the objective's flag.
  ASSERT_NO_FATAL_FAILURE(Frames(static_cast<int>(stage_.fall_wait_frames) - 5));
  EXPECT_EQ(Call(slots::ObjectiveStatus, {0}).s32(), 0) << "the fall still plays";
  for (int i = 0; i < 3 * static_cast<int>(stage_.fall_wait_frames) && Call(slots::ObjectiveStatus, {0}).s32() != 1;
       ++i)
    ASSERT_NO_FATAL_FAILURE(Frames(1));
  EXPECT_EQ(Call(slots::ObjectiveStatus, {0}).s32(), 1);
  EXPECT_EQ(Call(slots::AllObjectivesComplete).u32(), 1u);
  for (int i = 0; i < 20 && static_cast<int32_t>(ReadU32(gm::kNextStage)) != gm::kFrontEndStage; ++i)
    ASSERT_NO_FATAL_FAILURE(Frames(1));
  ASSERT_EQ(static_cast<int32_t>(ReadU32(gm::kNextStage)), gm::kFrontEndStage) << "the mission ended";
  // The switch back releases the stage's objects through their routine
  // tables and sets up the front end.
  for (int i = 0; i < 10 && static_cast<int32_t>(ReadU32(gm::kCurrentStage)) != gm::kFrontEndStage; ++i)
    ASSERT_FALSE(Frame().stopped) << "frame " << i;
  EXPECT_EQ(static_cast<int32_t>(ReadU32(gm::kCurrentStage)), gm::kFrontEndStage);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(ReadU32(kStageObjects + 4 * k), 0u) << "stage object " << k + 1;
}

// The fire button at the guard: from room 3, turned to face it, a pull's
// bullet meets the guard's box where its part matrix puts it, which
// flinches the guard and turns its list to the alert; the second pull fells
// it, the objective completes and the mission's end takes the game back to
// the front end.
TEST_F(SyntheticStagePlayTest, AFirePullAtTheGuardHitsItAndTheSecondFellsIt) {
  // The players' view as the program's image holds it (lens, aspect, the
  // matrices the draws take).
  ASSERT_TRUE(test::WriteStageDrawing(base()));
  WithModelFiles();
  // The player starts in room 3, past the pickup, 60 units short of the guard.
  WriteF32(stage_.player_pad, 2.0f * stage_.room_size + 120.0f);
  WriteU32(stage_.player_pad + 36, ReadU32(stage_.guard_pad + 36));
  ASSERT_NO_FATAL_FAILURE(ConnectPad());
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const auto& pl = View<PlayerRecord>(base(), PlayerRecordAddress(base(), 0));
  const uint32_t guard = Guard();
  ASSERT_NE(guard, 0u);
  const auto& c = View<CharacterRecord>(base(), guard);
  ASSERT_NO_FATAL_FAILURE(Frames(60));
  object_steps_ = shot_steps_ = true;
  // The rooms the draw pass would mark in sight are not marked here: every
  // thing counts as in view, so each frame takes its part matrices. The
  // open door behind the player is then tested first, and a box model whose
  // header counted no part stayed at the identity about the eye and stopped
  // every bullet 20 units ahead.
  const uint32_t guard_at = c.position;
  Double(slots::PositionVisibleTest, [](PPCContext& ctx, uint8_t*) { ctx.r3.u64 = 1; });
  seen_ = {guard_at};
  ASSERT_NO_FATAL_FAILURE(SticksByTest());
  Hold(turn_, 200, [&] { return pl.facing_x > 0.999f; });
  ASSERT_GT(pl.facing_x, 0.999f) << "facing the guard";
  ASSERT_NO_FATAL_FAILURE(Frames(10));
  EXPECT_FLOAT_EQ(c.damage, 0.0f) << "nothing hit it yet";

  // The weapon's recoil plays out before the next pull.
  ASSERT_NO_FATAL_FAILURE(Press("LT", 40));
  EXPECT_FLOAT_EQ(c.damage, stage_.weapon_damage) << "the bullet met the guard";
  EXPECT_EQ(c.ai_offset, stage_.ai_alert_offset) << "the hit turned the guard's list";
  EXPECT_EQ(Call(slots::ObjectiveStatus, {0}).s32(), 0);

  // The body's part (part 0, on the joint the fall turns) stands upright:
  // its up axis is the world's.
  const auto up = [&] {
    const uint32_t part = View<AnimatedModel>(base(), c.model).part_matrices;
    return std::array<float, 3>{ReadF32(part + 16), ReadF32(part + 20), ReadF32(part + 24)};
  };
  EXPECT_NEAR(up()[1], 1.0f, 1e-3f) << "standing";
  ASSERT_NO_FATAL_FAILURE(Press("LT", 5));
  EXPECT_FLOAT_EQ(c.damage, 2 * stage_.weapon_damage);
  EXPECT_EQ(c.action, 4) << "falling";
  const float falling = up()[1];
  EXPECT_LT(falling, 0.99f) << "the fall has begun to turn the body";
  EXPECT_GT(falling, 0.1f);
  for (int i = 0; i < 60 && c.action != 5; ++i) ASSERT_NO_FATAL_FAILURE(Frames(1));
  EXPECT_EQ(c.action, 5) << "the fall ended: lying";
  // Lying on its face: the body's up axis is level, along the guard's
  // facing (toward the door, -x).
  EXPECT_NEAR(up()[1], 0.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(up()[0], up()[2]), 1.0f, 1e-3f);
  for (int i = 0; i < 80 && Call(slots::ObjectiveStatus, {0}).s32() != 1; ++i) ASSERT_NO_FATAL_FAILURE(Frames(1));
  EXPECT_EQ(Call(slots::ObjectiveStatus, {0}).s32(), 1);
  for (int i = 0; i < 20 && static_cast<int32_t>(ReadU32(gm::kNextStage)) != gm::kFrontEndStage; ++i)
    ASSERT_NO_FATAL_FAILURE(Frames(1));
  ASSERT_EQ(static_cast<int32_t>(ReadU32(gm::kNextStage)), gm::kFrontEndStage) << "the mission ended";
  for (int i = 0; i < 10 && static_cast<int32_t>(ReadU32(gm::kCurrentStage)) != gm::kFrontEndStage; ++i)
    ASSERT_FALSE(Frame().stopped) << "frame " << i;
  EXPECT_EQ(static_cast<int32_t>(ReadU32(gm::kCurrentStage)), gm::kFrontEndStage);
}

// The player's pad presses reach the weapon through the game's own pad
// path: the first hand holds it once play starts, and the fire press (the
// script's left trigger, the game's fire button) fires from the magazine;
// the right trigger is the aim button and fires nothing.
TEST_F(SyntheticStagePlayTest, APadFirePressFiresTheWeaponInTheFirstHand) {
  ASSERT_NO_FATAL_FAILURE(ConnectPad());
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const uint32_t player = PlayerRecordAddress(base(), 0);
  const auto& pl = View<PlayerRecord>(base(), player);
  const auto& hand = hands::Hand(base(), player, 0);
  const auto rounds = [&] { return hand.rounds + pl.ammo[static_cast<uint32_t>(stage_.weapon_ammo_type)]; };
  ASSERT_NO_FATAL_FAILURE(Frames(60));
  ASSERT_EQ(hand.item, stage_.weapon) << "the first hand took the start item";
  EXPECT_EQ(hand.state, hands::kIdle);
  EXPECT_EQ(hand.rounds, stage_.weapon_magazine) << "a magazine loaded from the pool";
  ASSERT_EQ(rounds(), stage_.weapon_ammo);
  EXPECT_EQ(pl.menu_state, 0);

  hooks::ApplyScriptLine(hooks::ParseScriptLine("RT"));
  ASSERT_NO_FATAL_FAILURE(Frames(20));
  EXPECT_EQ(rounds(), stage_.weapon_ammo) << "aiming fires nothing";

  // A pull fires one round however long it is held; the next pull, once
  // the recoil has played out, another.
  for (int pull = 1; pull <= 2; ++pull) {
    hooks::ApplyScriptLine(hooks::ParseScriptLine("LT"));
    ASSERT_NO_FATAL_FAILURE(Frames(40));
    EXPECT_EQ(rounds(), stage_.weapon_ammo - pull) << "pull " << pull;
    EXPECT_EQ(hand.state, hands::kIdle);
  }
}

// The way through the stage on the pad: a quarter turn faces the door,
// the left stick walks up to it, the use button (A) opens it, and the walk
// goes on through the doorway into room 3 and over the pickup, which the
// player takes.
TEST_F(SyntheticStagePlayTest, TheUseButtonOpensTheDoorAheadAndTheWalkTakesThePickup) {
  ASSERT_NO_FATAL_FAILURE(ConnectPad());
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const uint32_t player = PlayerRecordAddress(base(), 0);
  const auto& pl = View<PlayerRecord>(base(), player);
  const auto& door = View<DoorRecord>(base(), Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.door_record)}).u32());
  const auto& pickup = View<ObjectRecord>(base(), Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.pickup_record)}).u32());
  // The entries of the player's inventory ring.
  const auto items = [&] {
    int n = 0;
    for (uint32_t at = pl.inventory_head; at != 0 && n < 100;) {
      ++n;
      at = View<InventoryEntry>(base(), at).next;
      if (at == pl.inventory_head) break;
    }
    return n;
  };
  ASSERT_NO_FATAL_FAILURE(Frames(60));
  const int32_t carried = items();
  object_steps_ = true;
  seen_ = {door.object.position, pickup.position};

  ASSERT_NO_FATAL_FAILURE(SticksByTest());

  // Three quarters of a turn to the right face +x, the door.
  const int turned = Hold(turn_, 200, [&] { return pl.facing_x > 0.999f; });
  ASSERT_GT(pl.facing_x, 0.999f) << "after " << turned << " frames, yaw " << pl.yaw;
  ASSERT_NO_FATAL_FAILURE(Press("A", 10));
  EXPECT_EQ(door.state, 0) << "out of reach from room 1";
  const float door_x = 2.0f * stage_.room_size;
  const int walked = Hold(walk_, 400, [&] { return pl.position[0] > door_x - 90.0f; });
  ASSERT_GT(pl.position[0], door_x - 90.0f) << "after " << walked << " frames";
  ASSERT_NO_FATAL_FAILURE(Frames(20));
  EXPECT_EQ(door.state, 0);
  EXPECT_FLOAT_EQ(door.open, 0.0f);

  ASSERT_NO_FATAL_FAILURE(Press("A", 5));
  EXPECT_EQ(door.state, 1) << "the use button opens the door ahead";
  ASSERT_NO_FATAL_FAILURE(Frames(60));
  EXPECT_FLOAT_EQ(door.open, door.full_open);
  ASSERT_NE(pickup.position, 0u);
  EXPECT_EQ(items(), carried);

  const float pickup_x = View<PositionRecord>(base(), pickup.position).x;
  const int through = Hold(walk_, 200, [&] { return pl.position[0] > pickup_x + 10.0f; });
  ASSERT_GT(pl.position[0], pickup_x + 10.0f) << "through the doorway after " << through << " frames";
  ASSERT_NO_FATAL_FAILURE(Frames(10));
  EXPECT_GT(items(), carried);
  EXPECT_NE(Call(slots::PlayerHasItem, {stage_.pickup_code}).u32(), 0u) << "the pickup is carried";
  EXPECT_EQ(pickup.position, 0u) << "and out of the world";
  EXPECT_EQ(Load8(base(), pl.floor_triangle + 3), 3) << "in room 3";
}

// A shut door is a wall: the walk into it stops on room 2's side, short of
// the door's face by the player's radius, and goes on through the doorway
// once the use button has opened it.
TEST_F(SyntheticStagePlayTest, TheShutDoorStopsTheWalkUntilItIsOpened) {
  ASSERT_NO_FATAL_FAILURE(ConnectPad());
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const auto& pl = View<PlayerRecord>(base(), PlayerRecordAddress(base(), 0));
  const auto& door = View<DoorRecord>(base(), Call(slots::SetupRecordByIndex, {static_cast<uint32_t>(stage_.door_record)}).u32());
  ASSERT_NO_FATAL_FAILURE(Frames(60));
  object_steps_ = true;
  seen_ = {door.object.position};
  ASSERT_NO_FATAL_FAILURE(SticksByTest());
  Hold(turn_, 200, [&] { return pl.facing_x > 0.999f; });
  ASSERT_GT(pl.facing_x, 0.999f);

  // Far more than the frames that would carry the player past the door.
  const float door_x = 2.0f * stage_.room_size;
  const int walked = Hold(walk_, 300, [] { return false; });
  ASSERT_EQ(walked, 300);
  const float face = View<PositionRecord>(base(), door.object.position).x - stage_.door_half_depth;
  EXPECT_LE(pl.position[0], face - pl.collision_radius + 1.0f) << "the door's face less the player's radius";
  EXPECT_GT(pl.position[0], face - pl.collision_radius - 10.0f) << "the walk got up to the door";
  EXPECT_EQ(Load8(base(), pl.floor_triangle + 3), 2) << "still in room 2";
  EXPECT_EQ(door.state, 0);

  ASSERT_NO_FATAL_FAILURE(Press("A", 5));
  ASSERT_EQ(door.state, 1) << "the door is used from up close";
  ASSERT_NO_FATAL_FAILURE(Frames(60));
  ASSERT_FLOAT_EQ(door.open, door.full_open);
  const int through = Hold(walk_, 100, [&] { return pl.position[0] > door_x + 50.0f; });
  EXPECT_GT(pl.position[0], door_x + 50.0f) << "through the doorway after " << through << " frames";
  EXPECT_EQ(Load8(base(), pl.floor_triangle + 3), 3) << "in room 3";
}

}  // namespace

namespace {

// Start opens the in-game menu through the whole sequence: the menu item
// comes into the second hand, the view tilts, the arm rises to its last
// frame and the page opens; start again runs the steps back to play.
TEST_F(SyntheticStagePlayTest, StartOpensTheInGameMenuAndStartAgainClosesIt) {
  ASSERT_NO_FATAL_FAILURE(ConnectPad());
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const auto& pl = View<PlayerRecord>(base(), PlayerRecordAddress(base(), 0));
  ASSERT_NO_FATAL_FAILURE(Frames(60));
  ASSERT_EQ(pl.menu_state, 0);
  const auto run_until = [&](int32_t state, int limit) {
    int frames = 0;
    while (frames < limit && pl.menu_state != state) {
      Frames(1);
      ++frames;
    }
    return frames;
  };

  const auto game_time = [&] { return View<gm::GameStateBlock>(base(), kGameStateBlock).game_time.get(); };
  EXPECT_EQ(Call(slots::PauseWord).u32(), 0u);

  hooks::ApplyScriptLine(hooks::ParseScriptLine("START"));
  const int opening = run_until(5, 240);
  ASSERT_EQ(pl.menu_state, 5) << "after " << opening << " frames";
  EXPECT_EQ(pl.menu_shown, 1u) << "the view model and page are shown";
  EXPECT_EQ(pl.arm_state, 3u) << "the arm at its last frame";
  EXPECT_FLOAT_EQ(pl.arm_position, 20.0f);
  EXPECT_FLOAT_EQ(pl.field_ramp_value, ReadF32(kConst3688)) << "the page keeps a view field";
  // The view model the page is drawn on: hand 1's model for the menu item
  // (without one its header is read at address 0), its node states laid
  // out, at its scale and the arm's last frame, where the view model pass
  // has brought its root all the way to its rest in front of the eye.
  EXPECT_EQ(Call(slots::HandModelRecord, {1}).u32(), menu_model_);
  EXPECT_EQ(pl.arm_model.header, menu_model_);
  EXPECT_EQ(Load16(base(), menu_model_ + 20), 25u) << "the root's 24 state words and the switch's one";
  EXPECT_GT(pl.arm_model.scale, 0.0f);
  EXPECT_FLOAT_EQ(pl.arm_model.current.frame, 20.0f);
  EXPECT_GE(pl.arm_model.current.frame * ReadF32(kConst3724), 1.0f) << "the root at its rest";
  // The open menu holds the game: the pause word is up and the game's time stands.
  EXPECT_EQ(Call(slots::PauseWord).u32(), 1u);
  const int32_t held_at = game_time();
  ASSERT_NO_FATAL_FAILURE(Frames(30));
  EXPECT_EQ(pl.menu_state, 5) << "open until start again";
  EXPECT_EQ(game_time(), held_at);

  hooks::ApplyScriptLine(hooks::ParseScriptLine("START"));
  const int closing = run_until(0, 240);
  EXPECT_EQ(pl.menu_state, 0) << "after " << closing << " frames";
  EXPECT_FLOAT_EQ(pl.arm_position, 0.0f) << "the arm back at rest";
  EXPECT_EQ(pl.menu_shown, 0u);
  EXPECT_EQ(Call(slots::PauseWord).u32(), 0u) << "closed, the game goes on";
  ASSERT_NO_FATAL_FAILURE(Frames(10));
  EXPECT_GT(game_time(), held_at);
}

// A click on a tab of the open menu's strip turns the pages to it, and each
// page's view field brings the strip as much nearer as the watch pointer's
// strip of that page lies (items 149 units apart against the main page's
// 116, controls and options 174).
TEST_F(SyntheticStagePlayTest, AClickOnATabTurnsToItsPageAndItsField) {
  ASSERT_NO_FATAL_FAILURE(ConnectPad());
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const auto& pl = View<PlayerRecord>(base(), PlayerRecordAddress(base(), 0));
  ASSERT_NO_FATAL_FAILURE(Frames(60));
  hooks::ApplyScriptLine(hooks::ParseScriptLine("START"));
  for (int i = 0; i < 240 && pl.menu_state != 5; ++i) ASSERT_NO_FATAL_FAILURE(Frames(1));
  ASSERT_EQ(pl.menu_state, 5);
  ASSERT_EQ(ReadU32(kInGameMenuPage), 0u);
  const auto page = [&] { return ReadU32(kInGameMenuPage); };
  // How much nearer than the main page's the field the page ramps to brings the strip.
  const auto nearer = [&] {
    return std::tan(ReadF32(kMenuPageTargetMain) * std::numbers::pi_v<float> / 360.0f) /
           std::tan(pl.field_ramp_to * std::numbers::pi_v<float> / 360.0f);
  };
  // A click at a point of the watch's virtual 1280 x 720, on the script's
  // 1280 x 720 window (the 4:3 watch stretched across it).
  const auto click = [&](float vx, float vy) {
    hooks::ApplyScriptLine(hooks::ParseScriptLine(fmt::format("CLICK={},{}", (vx - 640) * 0.75f + 640, vy)));
  };
  // The page reached, then the pointer's last press released.
  const auto settle = [&](uint32_t wanted) {
    for (int i = 0; i < 120 && page() != wanted; ++i) ASSERT_NO_FATAL_FAILURE(Frames(1));
    ASSERT_NO_FATAL_FAILURE(Frames(12));
  };

  click(409 + 116, 584);  // the items tab on the main page's strip
  ASSERT_NO_FATAL_FAILURE(settle(1));
  EXPECT_EQ(page(), 1u);
  EXPECT_NEAR(nearer(), 149.0f / 116.0f, 0.01f);

  click(344 + 3 * 149, 647);  // the options tab, two on, on the items page's strip
  ASSERT_NO_FATAL_FAILURE(settle(3));
  EXPECT_EQ(page(), 3u);
  EXPECT_NEAR(nearer(), 174.0f / 116.0f, 0.01f);

  click(294, 695);  // back to the main page
  ASSERT_NO_FATAL_FAILURE(settle(0));
  EXPECT_EQ(page(), 0u);
  EXPECT_FLOAT_EQ(pl.field_ramp_to, ReadF32(kConst3688)) << "the main page keeps the play's field";
}

// The weapon in the first hand is drawn before the eye: its model loaded
// from its files into the hand's slot at the stage's start, the hand's
// drawing shows it to the right of and below the eye, and a pull of the
// trigger kicks it up and lets it down again.
TEST_F(SyntheticStagePlayTest, TheHeldWeaponIsShownInTheViewAndAShotKicksItUp) {
  WithModelFiles();
  ASSERT_NO_FATAL_FAILURE(ConnectPad());
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  object_steps_ = true;
  shot_steps_ = true;
  const uint32_t player = PlayerRecordAddress(base(), 0);
  const auto& hand = hands::Hand(base(), player, 0);
  const uint32_t block = hands::HandBlockAddress(player, 0);
  ASSERT_NO_FATAL_FAILURE(Frames(60));
  ASSERT_EQ(hand.item, stage_.weapon);
  const auto& model_slots = items::ModelSlots(base(), player);
  EXPECT_EQ(model_slots.loaded_item[0], stage_.weapon);
  const uint32_t header = items::ItemEntry(base(), stage_.weapon).model;
  ASSERT_EQ(model_slots.model_record[0], header);
  EXPECT_NE(ReadU32(header + 32), 0u) << "its mesh is loaded";

  // The hand's place of the item (its matrix's translation, in the view)
  // and the way its length points (the third row).
  const auto drawn = [&](std::array<float, 6>& at) {
    ASSERT_FALSE(Call(slots::HandsDrawPass).stopped);
    ASSERT_EQ(ReadU8(block + kHandModelShown), 1u) << "the hand shows its item";
    const uint32_t record = block + kHandModelRecord;
    ASSERT_EQ(ReadU32(record + 8), header);
    ASSERT_NE(ReadU32(record + 12), 0u) << "with its part matrices";
    for (uint32_t i = 0; i < 3; ++i) {
      at[i] = ReadF32(block + kHandItemMatrix + 48 + 4 * i);
      at[3 + i] = ReadF32(block + kHandItemMatrix + 32 + 4 * i);
    }
  };
  std::array<float, 6> rest{}, kicked{}, after{};
  ASSERT_NO_FATAL_FAILURE(drawn(rest));
  EXPECT_GT(rest[0], 0.0f) << "right of the eye";
  EXPECT_LT(rest[1], 0.0f) << "below it";
  EXPECT_LT(rest[2], 0.0f) << "ahead of it";
  for (float v : rest) EXPECT_TRUE(std::isfinite(v));
  // Its box on the screen (the state line's) lies in the view's lower
  // right, under a lens that divides by the depth; the part of it beyond
  // the view's edge is cut off, and an item wholly outside the view, or
  // behind the eye, has none.
  {
    GuestFrame frame(ctx(), 64);
    const uint32_t lens = frame.locals();
    const auto box_under = [&](float x_scale, float y_scale, float depth_sign) {
      for (uint32_t i = 0; i < 16; ++i) WriteF32(lens + 4 * i, 0.0f);
      WriteF32(lens + 0, x_scale);
      WriteF32(lens + 20, y_scale);
      WriteF32(lens + 44, depth_sign);
      return hooks::HeldItemScreenBox(base(), block + kHandModelRecord, lens);
    };
    const auto box = box_under(1.0f, 1.0f, -1.0f);
    ASSERT_TRUE(box.has_value());
    EXPECT_GT(box->left, 0.5f);
    EXPECT_GT(box->top, 0.5f);
    EXPECT_LT(box->right, 1.0f);
    EXPECT_LT(box->bottom, 1.0f);
    // Lenses that stretch or mirror the view put part of the item past one
    // edge, where its box ends, or all of it, where it has none.
    const auto right = box_under(2.5f, 1.0f, -1.0f);
    ASSERT_TRUE(right.has_value());
    EXPECT_FLOAT_EQ(right->right, 1.0f);
    EXPECT_GT(right->left, box->left);
    const auto left = box_under(-2.5f, 1.0f, -1.0f);
    ASSERT_TRUE(left.has_value());
    EXPECT_FLOAT_EQ(left->left, 0.0f);
    EXPECT_LT(left->right, 0.5f);
    const auto bottom = box_under(1.0f, 2.0f, -1.0f);
    ASSERT_TRUE(bottom.has_value());
    EXPECT_FLOAT_EQ(bottom->bottom, 1.0f);
    EXPECT_GT(bottom->top, box->top);
    const auto top = box_under(1.0f, -2.0f, -1.0f);
    ASSERT_TRUE(top.has_value());
    EXPECT_FLOAT_EQ(top->top, 0.0f);
    EXPECT_LT(top->bottom, 0.5f);
    for (const auto& [x_scale, y_scale, beyond] :
         {std::tuple{6.0f, 1.0f, "right"}, {-6.0f, 1.0f, "left"}, {1.0f, 6.0f, "bottom"}, {1.0f, -6.0f, "top"}})
      EXPECT_FALSE(box_under(x_scale, y_scale, -1.0f).has_value()) << "beyond the view's " << beyond << " edge";
    EXPECT_FALSE(box_under(1.0f, 1.0f, 1.0f).has_value()) << "behind the eye: the lens looks the other way";
    EXPECT_FALSE(hooks::HeldItemScreenBox(base(), 0, lens).has_value()) << "no record while not shown";
  }

  hooks::ApplyScriptLine(hooks::ParseScriptLine("LT"));
  ASSERT_NO_FATAL_FAILURE(Frames(4));
  ASSERT_EQ(hand.rounds, stage_.weapon_magazine - 1) << "the pull fired";
  ASSERT_EQ(hand.state, hands::kRecoil);
  ASSERT_NO_FATAL_FAILURE(drawn(kicked));
  const float turned = std::acos(std::clamp(rest[3] * kicked[3] + rest[4] * kicked[4] + rest[5] * kicked[5], -1.0f, 1.0f));
  EXPECT_GT(turned, 0.1f) << "the kick turns it by some degrees";
  ASSERT_NO_FATAL_FAILURE(Frames(40));
  EXPECT_EQ(hand.state, hands::kIdle);
  ASSERT_NO_FATAL_FAILURE(drawn(after));
  for (uint32_t i = 3; i < 6; ++i) EXPECT_NEAR(after[i], rest[i], 0.02f) << "and back at rest";
}

// A thing the view left out of this frame has no box, whatever its model
// record's part matrices still name (a frame pool's, since handed on); the
// same thing drawn has one.
TEST_F(SyntheticStagePlayTest, AThingTheViewLeftOutHasNoBox) {
  WithModelFiles();
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  ASSERT_NO_FATAL_FAILURE(Frames(5));
  const auto& guard = View<CharacterRecord>(base(), Guard());
  ASSERT_NE(guard.position, 0u);
  auto& position = View<PositionRecord>(base(), guard.position);
  // A lens that sees everything near the eye: x and y over 2000 units, w 1;
  // the model's part matrices (this world has no view pass) at the eye.
  GuestFrame frame(ctx(), 64 * 3);
  const uint32_t lens = frame.locals(), parts = lens + 64;
  for (uint32_t i = 0; i < 16 * 3; ++i) WriteF32(lens + 4 * i, 0.0f);
  WriteF32(lens + 0, 1.0f / 2000.0f);
  WriteF32(lens + 20, 1.0f / 2000.0f);
  WriteF32(lens + 60, 1.0f);
  for (uint32_t m = 0; m < 2; ++m)
    for (uint32_t i = 0; i < 4; ++i) WriteF32(parts + 64 * m + 20 * i, 1.0f);
  View<ModelRecord>(base(), guard.model).part_matrices = parts;
  position.flags = static_cast<uint8_t>(position.flags | kPositionFlagDrawn);
  EXPECT_TRUE(hooks::ThingScreenBox(ctx(), base(), guard.position, guard.model, lens).has_value());
  position.flags = static_cast<uint8_t>(position.flags & ~kPositionFlagDrawn);
  EXPECT_FALSE(hooks::ThingScreenBox(ctx(), base(), guard.position, guard.model, lens).has_value());
}

// The guard stands on the stand action's animation, which the image holds
// and which plays, in place: on a record of zeros its root's key frames lay
// at address 0, and the first step it was seen on screen moved it by what
// lay there.
TEST_F(SyntheticStagePlayTest, TheGuardStandsOnAStandingAnimationThatPlaysInPlace) {
  ASSERT_NO_FATAL_FAILURE(SwitchToTheStage());
  const auto& guard = View<CharacterRecord>(base(), Guard());
  const auto& at = View<PositionRecord>(base(), guard.position);
  const float x = at.x, z = at.z;
  Double(slots::PositionVisibleTest, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  ASSERT_NO_FATAL_FAILURE(Frames(10));
  const auto& model = View<AnimatedModel>(base(), guard.model);
  ASSERT_EQ(model.anim, kStandGeneric);
  EXPECT_GT(View<AnimationHead>(base(), kStandGeneric).frame_count, 0);
  const float first = model.current.frame;
  ASSERT_NO_FATAL_FAILURE(Frames(5));
  EXPECT_NE(model.current.frame, first) << "it plays";
  EXPECT_FLOAT_EQ(at.x, x);
  EXPECT_FLOAT_EQ(at.z, z);
}

}  // namespace
