/*
 * Checks how a player's body model is built, placed, given its held item and drawn. The fixture
 * lays out the record, body, model table and headers in guest memory and doubles the routines the
 * build step calls, so most checks read the arguments those doubles recorded. The step passes its
 * results on through memory: the character address at +8 of the body tells it whether a character
 * exists and whether creating one succeeded. Tests that want a second build therefore clear that
 * word first.
 */
#include "active_objects/active_objects.h"
#include "active_objects/room_lists.h"
#include "active_objects/held_item_models.h"
#include "ai_commands/ai_commands.h"
#include "ai_commands/action_starters.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_drawing.h"
#include "characters/frame_update.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "front_end_setup/front_end_setup.h"
#include "front_end_setup/front_end_words.h"
#include "game_items/hands.h"
#include "players/item_lists.h"
#include "players/present_players.h"
#include "player_control/player_view.h"
#include "player_control/body_model.h"
#include "stage_objects/setup_records.h"
#include "player_control/view_update.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"
#include "image_constants.h"

namespace tb::test {
namespace {

constexpr uint32_t kRecord = 0x40100000;
constexpr uint32_t kBody = 0x40104000;
constexpr uint32_t kCharacter = 0x40105000;
constexpr uint32_t kModel = 0x40106000;
constexpr uint32_t kBuffer = 0x40120000;
constexpr uint32_t kHeaders = 0x40130000;  // model headers, 0x100 apart by number

class BodyModelTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kRecord).Slot(0).Current().Body(kBody);
    player().hand_model_buffer[0] = kBuffer;
    player().yaw = 30.0f;
    // A pending room for the body; the step passes it on once and then replaces it with 0xFFFF,
    // which means none is waiting.
    player().body_room = 0x21;
    WriteU32(kBody + 24, 0x7000);
    WriteF32(kViewZero, 0.0f);
    // Round values instead of real conversions keep the results exact: with yaw 30 the body's
    // angle is 2 * (180 - 30) = 300.
    WriteF32(kDegreesToRadians, 2.0f);
    WriteF32(kHeadingOffset, 180.0f);
    WriteF32(kBodyScale, 0.5f);
    // Each header has its own address and its number as the count of state words at +20, so sizes
    // and pointers in the checks show which body and head were used.
    for (uint32_t n = 0; n < 100; ++n) {
      WriteU32(kBodyModelTable + 36 * n, kHeaders + 0x100 * n);
      WriteU16(kHeaders + 0x100 * n + 20, static_cast<uint16_t>(n));
    }
    WriteU32(kAssetTable + 16 * 190, 0x4A000000);
    // Together with the body scale of 0.5 this makes the final model scale 2 * 0.5 = 1.
    WriteF32(kModel + 20, 2.0f);
    players_ = 1;
    Double(slots::CountPlayers, [this](PPCContext& c, uint8_t*) { c.r3.u64 = players_; });
    // Answers 1 although the record is in slot 0, so the character is looked up in the second word
    // of kPlayerCharacter.
    Double(slots::GetCurrentPlayerIndex, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::HandEffectiveItem, [](PPCContext& c, uint8_t*) { c.r3.u64 = 12; });
    // Player 1 plays character row 7, whose body is 40 and head 41.
    WriteU32(kPlayerCharacter + 4, 7);
    WriteU16(kCharacterTable + 12 * 7 + 4, 40);
    WriteU16(kCharacterTable + 12 * 7 + 6, 41);
    room_ = &Double(slots::PositionRoomStep);
    reset_ = &Double(slots::HandResetState);
    loads_ = &Double(slots::EnsureBodyModelLoaded);
    Double(slots::ModelPrepareStates);
    init_ = &Double(slots::AnimatedModelInit);
    create_ = &Double(slots::CreateCharacterModel, [](PPCContext& c, uint8_t*) { c.r3.u64 = kModel; });
    scale_ = &Double(slots::StoreFloatAt20);
    // Reports success the way the step looks for it, by storing the character address in the body.
    // With slot_free_ false the word stays 0, as when every slot is taken.
    place_ = &Double(slots::CreateCharacterRecord, [this](PPCContext& c, uint8_t* b) {
      if (slot_free_) Store32(b, c.r3.u32 + 8, kCharacter);
    });
    root_ = &Double(slots::ModelSetRootPosition);
    angle_ = &Double(slots::ModelSetRootAngle);
    // The sign extension lets a type of -1 reach the caller as a full negative value, which means
    // the item has no model.
    Double(slots::MapItemCodeToType, [this](PPCContext& c, uint8_t*) {
      item_asked_ = c.r3.u32;
      c.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(type_));
    });
    Double(slots::AssetLoadOnce);
    spawn_ = &Double(slots::SpawnObjectForOwner);
    first_ = &Double(slots::CharacterInitFirstAction);
  }
  PlayerRecord& player() { return View<PlayerRecord>(base(), kRecord); }

  uint32_t players_ = 1, item_asked_ = 0;
  int32_t type_ = 190;
  bool slot_free_ = true;
  CallRecorder *room_, *reset_, *loads_, *init_, *create_, *scale_, *place_, *root_, *angle_, *spawn_, *first_;
};

TEST_F(BodyModelTest, OnePlayerBodyIsBuiltInTheHandBufferWithTheOutfitAndTheHeldItem) {
  player().outfit = 9;  // outside the table: like outfit 0
  Call(slots::PlayerBodyModelStep);
  EXPECT_EQ(room_->last().r[1], 0x21u);
  EXPECT_EQ(player().body_room, 0xFFFF);
  // Hand 1 is reset before hand 0, and in the multiplayer build neither is.
  EXPECT_EQ(reset_->calls[0].r[0], 1u);
  EXPECT_EQ(reset_->calls[1].r[0], 0u);
  EXPECT_EQ(loads_->calls[0].r[0], 23u);
  EXPECT_EQ(loads_->calls[0].r[1], kConst3680);  // the body loads' kind text, every body's
  EXPECT_EQ(loads_->calls[1].r[0], 75u);
  EXPECT_EQ(loads_->calls[1].r[1], kConst3BD0);
  EXPECT_EQ(player().hands[0].lead[0], kHeaders + 0x100 * 23);
  EXPECT_EQ(init_->last().r[0], kBuffer);
  // The state words start 192 bytes into the buffer, after the model itself.
  EXPECT_EQ(init_->last().r[2], kBuffer + 192);
  EXPECT_EQ(ReadU16(kBuffer + 2), 23 + 75 + 10);  // state words of both headers
  const RecordedCall& c = create_->last();
  // Body number, head number, their headers, a zero and the buffer the model is built in.
  EXPECT_EQ((std::array<uint64_t, 6>{c.r[0], c.r[1], c.r[2], c.r[3], c.r[4], c.r[5]}),
            (std::array<uint64_t, 6>{23, 75, kHeaders + 0x100 * 23, kHeaders + 0x100 * 75, 0, kBuffer}));
  EXPECT_EQ(player().body_model, kModel);
  EXPECT_DOUBLE_EQ(scale_->last().f[0], 1.0);
  EXPECT_EQ(place_->last().r[2], kBody + 12);
  EXPECT_EQ(place_->last().r[4], 0x7000u);
  EXPECT_EQ(place_->last().r[5], 0u);
  EXPECT_DOUBLE_EQ(place_->last().f[0], 2.0 * (180.0 - 30.0));
  EXPECT_EQ(ReadU8(kBody), 6);
  EXPECT_EQ(ReadU8(kCharacter + 6), 75);
  EXPECT_EQ(ReadU8(kCharacter + 15), 23);
  EXPECT_EQ(ReadU8(kCharacter + 23) & 1, 1);
  EXPECT_EQ(root_->last().r[0], kModel);
  EXPECT_EQ(item_asked_, 12u);
  // The item goes after the 192 bytes of the model and its 108 state words, rounded up to 64: 192
  // + 432 = 624 becomes 640. The 255 in the expression is 192 + 63.
  const uint32_t state_bytes = (4 * (23 + 75 + 10) + 255) & ~63u;
  const RecordedCall& s = spawn_->last();
  EXPECT_EQ((std::array<uint64_t, 6>{s.r[0], s.r[1], s.r[2], s.r[3], s.r[4], s.r[5]}),
            (std::array<uint64_t, 6>{kCharacter, 190, 12, 0, kBuffer + state_bytes, 0x4A000000}));
  EXPECT_EQ(player().hands[0].lead[1], 0x4A000000u);
  EXPECT_EQ(first_->count(), 1u);
}

// Outfits 5 and 8 share the body and head of outfit 1. Numbers outside the table, such as 9 and
// -1, fall back to outfit 0 and must not read beyond it.
TEST_F(BodyModelTest, EachOnePlayerOutfitHasItsBodyAndHead) {
  struct Case {
    int32_t outfit;
    uint32_t body, head;
  } cases[] = {{0, 23, 75}, {1, 5, 78}, {2, 24, 76}, {3, 22, 74}, {4, 25, 75},
               {5, 5, 78},  {8, 5, 78}, {9, 23, 75}, {-1, 23, 75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outfit);
    player().outfit = c.outfit;
    WriteU32(kBody + 8, 0);  // no character yet: built anew
    Call(slots::PlayerBodyModelStep);
    EXPECT_EQ(create_->last().r[0], c.body);
    EXPECT_EQ(create_->last().r[1], c.head);
    EXPECT_EQ(ReadU8(kCharacter + 15), c.body);
    EXPECT_EQ(ReadU8(kCharacter + 6), c.head);
  }
}

TEST_F(BodyModelTest, TheBodyTakesTheFirstFreeCharacterSlotWithItsTriangle) {
  constexpr uint32_t kSlots = 0x40140000;
  // Lets the real record creation run in place of the fixture's double; the routines it calls are
  // doubled below, so only the slot search and the record's fields are tested.
  rex::ClearDouble(slots::CreateCharacterRecord);
  for (rex::GuestFunctionSlot* slot : SlotList{&slots::ModelRecordClearHeader, &slots::AnimSetRootCallback, &slots::AnimRampTimeRate,
                     &slots::CharacterFactorForDifficulty, &slots::PositionLightColour,
                     &slots::CharacterGroundPlacement, &slots::PositionRefreshAfterMove})
    Double(*slot);
  WriteU32(kChrSlotsWord, kSlots);
  WriteU32(kChrSlotCountWord, 2);
  // A nonzero model word at +28 marks a slot as used, so the search must go on to slot 1.
  WriteU32(kSlots + 28, 0x1234);  // slot 0 in use
  WriteU32(kNextCharacterIdWord, 5007);
  Call(slots::PlayerBodyModelStep);
  const uint32_t character = kSlots + kCharacterRecordSize;
  EXPECT_EQ(ReadU32(kBody + 8), character);
  EXPECT_EQ(ReadU32(kBody + 24), 0x7000u);
  EXPECT_EQ(ReadU8(kBody), 6);
  EXPECT_EQ(ReadU16(character), 5007);
  // Character, body and model refer to each other: the character holds both addresses, the body
  // holds the character at +8, and the model points back to it at +4.
  EXPECT_EQ(ReadU32(character + 24), kBody);
  EXPECT_EQ(ReadU32(character + 28), kModel);
  EXPECT_EQ(ReadU32(character + 260), 0u);  // no AI list
  EXPECT_EQ(ReadU8(character + 15), 23);
  EXPECT_EQ(ReadU32(kModel + 4), character);
}

TEST_F(BodyModelTest, MultiplayerBodyWithABuiltInHeadGetsNoHeadAndNoItemStorage) {
  players_ = 2;
  // A nonzero byte at +25 of the table entry means the model has a head of its own, so head 41 of
  // the character row must be ignored.
  WriteU8(kBodyModelTable + 36 * 40 + 25, 1);
  WriteU32(kViewMode, 3);
  WriteU32(kStartHandItems, 33);  // the intro path shows the first start item
  Call(slots::PlayerBodyModelStep);
  EXPECT_EQ(reset_->count(), 0u);
  const RecordedCall& c = create_->last();
  EXPECT_EQ(c.r[0], 40u);
  EXPECT_EQ(static_cast<int32_t>(c.r[1]), -1);  // no head
  EXPECT_EQ(c.r[3], 0u);
  // No buffer is passed with two players, and the item gets neither storage nor a loaded asset
  // from the step.
  EXPECT_EQ(c.r[5], 0u);
  // The missing head, -1, is kept as a byte and reads back as 0xFF.
  EXPECT_EQ(ReadU8(kCharacter + 6), 0xFF);
  EXPECT_EQ(item_asked_, 33u);
  EXPECT_EQ(spawn_->last().r[4], 0u);
  EXPECT_EQ(spawn_->last().r[5], 0u);
}

TEST_F(BodyModelTest, WithoutAFreeSlotOrAHeldItemTheLaterStepsAreSkipped) {
  type_ = -1;
  Call(slots::PlayerBodyModelStep);
  EXPECT_EQ(spawn_->count(), 0u);
  EXPECT_EQ(first_->count(), 1u);  // built without an item

  // Removing the character and the body's first byte makes the step build again, this time without
  // a free slot. The counters are not reset, so a count still at 1 means that the second call did
  // not get that far.
  WriteU32(kBody + 8, 0);
  WriteU8(kBody, 0);
  slot_free_ = false;
  Call(slots::PlayerBodyModelStep);
  EXPECT_EQ(ReadU8(kBody), 0);
  EXPECT_EQ(first_->count(), 1u);
  EXPECT_EQ(root_->count(), 1u);
}

TEST_F(BodyModelTest, AnExistingBodyIsReseatedUnlessItPlaysAnAnimation) {
  constexpr uint32_t kCharacterModel = 0x40107000;
  WriteU32(kBody + 8, kCharacter);
  WriteU32(kCharacter + 28, kCharacterModel);
  player().body_model = kModel;
  // A nonzero word at +32 of the character's model means an animation is playing, and the body is
  // then left where it is.
  WriteU32(kCharacterModel + 32, 0x99);
  Call(slots::PlayerBodyModelStep);
  EXPECT_EQ(first_->count(), 0u);
  EXPECT_EQ(root_->count(), 0u);
  WriteU32(kCharacterModel + 32, 0);
  Call(slots::PlayerBodyModelStep);
  EXPECT_EQ(first_->count(), 1u);
  EXPECT_EQ(root_->last().r[1], kBody + 12);
  // The same angle as in a fresh build, 2 * (180 - 30), so reseating and building agree on the
  // heading.
  EXPECT_DOUBLE_EQ(angle_->last().f[0], 300.0);
  EXPECT_EQ(ReadU8(kCharacter + 23) & 1, 1);
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(BodyModelTest, TheScriptedCameraEntryBuildsTheBody) {
  player().word180 = 3;
  Call(slots::PlayerViewUpdate, {7});
  EXPECT_EQ(create_->count(), 1u);
  EXPECT_EQ(ReadU32(kBody + 8), kCharacter);
  // The request word is cleared once it is handled, so the next view update does not build the
  // body again.
  EXPECT_EQ(player().word180, 0u);
}

TEST_F(BodyModelTest, DrawAndPartMatrices) {
  // The character drawing's scene-layer path: the body's matrices in the
  // first pass only.
  constexpr uint32_t kDrawPathByte = 0x82F0CB9B;
  WriteU8(kDrawPathByte, 1);
  auto& nodes = Double(slots::ComputeModelNodeMatrices);
  Double(slots::BindModelSceneNodes);
  Double(slots::SetModelOverlayAlpha);
  DoubleReturning(slots::CurrentPlayerWord4496, 0);
  Call(slots::PlayerBodyDraw, {kBody, 0});
  EXPECT_EQ(nodes.count(), 0u);  // no character yet
  WriteU32(kBody + 8, kCharacter);
  View<CharacterRecord>(base(), kCharacter).model = kModel;
  View<AnimatedModel>(base(), kModel).header = kHeaders;
  // Pass 1 must leave the count at 0: the node matrices are computed in pass 0 only, not again for
  // each pass.
  Call(slots::PlayerBodyDraw, {kBody, 1});
  EXPECT_EQ(nodes.count(), 0u);
  Call(slots::PlayerBodyDraw, {kBody, 0});
  ASSERT_EQ(nodes.count(), 1u);
  EXPECT_EQ(nodes.last().r[0], kModel);

  constexpr uint32_t kMatrices = 0x40140000, kCamera = 0x40150000;
  player().view.camera = kCamera;
  player().view_origin[0] = 1.0f;
  player().view_origin[1] = 2.0f;
  player().view_origin[2] = 3.0f;
  // Copies the second operand with 10 added to every element, so the result shows that the
  // multiplication came before the view origin was taken off.
  auto& multiply = Double(slots::MatrixMultiply, [](PPCContext& c, uint8_t* b) {
    for (int i = 0; i < 16; ++i) StoreF32(b, c.r5.u32 + 4 * i, LoadF32(b, c.r4.u32 + 4 * i) + 10.0f);
  });
  Double(slots::MatrixCopyTo, [](PPCContext& c, uint8_t* b) {
    for (int i = 0; i < 16; ++i) Store32(b, c.r4.u32 + 4 * i, Load32(b, c.r3.u32 + 4 * i));
  });
  Call(slots::PlayerModelMatrixStep, {kMatrices, 0});
  // A count of 0 must not touch a matrix; a loop that tests its end too late would process one.
  EXPECT_EQ(multiply.count(), 0u);
  Call(slots::PlayerModelMatrixStep, {kMatrices, 2});
  ASSERT_EQ(multiply.count(), 2u);
  EXPECT_EQ(multiply.calls[0].r[0], kCamera);
  EXPECT_EQ(multiply.calls[1].r[1], kMatrices + 64);
  // Element 12 of the second matrix is 0 + 10 - 1 = 9 and element 14 of the first is 10 - 3 = 7.
  // Element 15 keeps its 10, because the origin is taken from x, y and z alone.
  EXPECT_FLOAT_EQ(ReadF32(kMatrices + 64 + 48), 9.0f);
  EXPECT_FLOAT_EQ(ReadF32(kMatrices + 56), 7.0f);
  EXPECT_FLOAT_EQ(ReadF32(kMatrices + 60), 10.0f);
}

}  // namespace
}  // namespace tb::test
