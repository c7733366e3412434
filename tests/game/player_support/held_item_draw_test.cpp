#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "active_objects/active_objects.h"
#include "active_objects/shot_spread.h"
#include "character_models/character_models.h"
#include "front_end_setup/front_end_setup.h"
#include "core_matrix/matrix.h"
#include "core_quaternion/quaternion.h"
#include "core_random/core_random.h"
#include "game_audio/game_audio.h"
#include "game_items/items.h"
#include "players/option_bits.h"
#include "players/present_players.h"
#include "game_pools/pools.h"
#include "net_replication/game_events.h"
#include "net_replication/weapon_fire.h"
#include "net_transport/net_transport.h"
#include "player_control/hand_effects.h"
#include "player_control/hand_effect_pieces.h"
#include "player_control/hand_launch.h"
#include "player_support/player_support.h"
#include "player_support/held_item_draw.h"
#include "stage_objects/stage_objects.h"
#include "support/guest_bench.h"
#include "support/item_table_builder.h"
#include "support/player_record_builder.h"
#include "support/scripted_draws.h"
#include "effects/effect_lines.h"
#include "effects/object_placement.h"

namespace tb::test {
namespace {

// The guest addresses are spaced so that the tables do not overlap: 40 nodes of 32 bytes fill
// 0x500 bytes from kDrawNodes, which ends at 0x40DB1900, below kDrawData. Tests that never call
// Model reuse some of these addresses for other records.
constexpr uint32_t kDrawPlayer = 0x40DA0000;
constexpr uint32_t kDrawView = 0x40DB0000;
constexpr uint32_t kDrawHeader = 0x40DB1000;
constexpr uint32_t kDrawTable = 0x40DB1100;
constexpr uint32_t kDrawNodes = 0x40DB1400;  // node n at + 32 n
constexpr uint32_t kDrawData = 0x40DB2000;   // node n's data at + 32 n
constexpr uint32_t kDrawMats = 0x40DC0000;
constexpr uint32_t kDrawPoolStates = 0x40DC8000;
// These words go into the model header at + 4, where they select the steps that belong to one
// model: A has the parts turned by nodes 4 and 5, B has the second flash sprite at node 4.
constexpr uint32_t kModelA = 0x82ED6460, kModelB = 0x82ED654C;
constexpr int32_t kPlainCode = 40;

// A hand's block is 936 bytes long. The first 8 bytes of block 0 also hold the model header
// pointers of both hands, at player + 2336 and + 2340, which is why the fields used per hand start
// at + 8.
uint32_t Block(uint32_t hand) { return kDrawPlayer + 2336 + 936 * hand; }
uint32_t Node(uint32_t n) { return kDrawNodes + 32 * n; }
uint32_t Data(uint32_t n) { return kDrawData + 32 * n; }
uint32_t Mat(uint32_t i) { return kDrawMats + 64 * i; }
// The state word of node n in the record's buffer: nodes past 31 use spare words.
uint32_t StateOffset(uint32_t n) { return n == 32 ? 0 : n == 33 ? 8 : n == 34 ? 9 : n; }

// Shared bench for the draw. A test sets fields of the block, calls Draw and reads back the block,
// the part matrices or the recorded calls. Doubles that a test needs for real are removed with
// ClearDouble, after SetUp or Model has installed them.
class HeldItemDrawTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kDrawPlayer).Slot(0).Current();
    struct ImageFloatValue {
      uint32_t at;
      float v;
    };
    // The constants that the routine reads from the image, set to powers of two and other short
    // binary fractions. Sums and products of them are exact in float, which lets many checks use
    // EXPECT_EQ instead of a tolerance.
    const ImageFloatValue image[] = {
        {0x820036CC, 0.0625f}, {0x82003848, 0.25f}, {0x82000BF4, 1.0f},   {0x820037B8, -1.0f},
        {0x820037C8, 0.5f},    {0x820037C4, 2.0f},  {0x82000A84, 0.5f},   {0x82003724, 0.25f},
        {0x8200383C, 0.5f},    {0x82000F40, 1.0f},  {0x82003838, 0.125f}, {0x82003844, 0.75f},
        {0x82003840, 1.5f},    {0x82000F44, 4.0f},  {0x82003268, 2.0f},   {0x820036C0, 0.5f},
        {0x82003734, 8.0f},    {0x8200381C, 16.0f}, {0x82003760, 2.0f},   {0x820019B4, -1.0f},
        {0x82003698, 0.5f},    {0x820037EC, 0.25f}, {0x820037E8, 0.125f}, {0x82003264, 1.0f},
        {0x820019BC, 3.0f},    {0x82003694, 0.75f}, {0x820037E4, 1.0f},
    };
    for (const ImageFloatValue& c : image) WriteF32(c.at, c.v);
    // One tick from cleared accumulators makes the smoothed value equal to its target, so the
    // expected positions need no decay term.
    Frame(1);
    // The view-to-world matrix is the identity with 10 in its z translation (element 14, byte 56).
    // World positions therefore differ from view positions by exactly 10 in z, which shows which
    // of the two spaces a value was stored in.
    for (uint32_t i = 0; i < 16; ++i) WriteF32(kDrawView + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    WriteF32(kDrawView + 56, 10.0f);
    WriteU32(kDrawPlayer + 4492, kDrawView);
    // View block: width 100, height 50 from (10, 20); the followed point at the middle.
    WriteF32(kDrawPlayer + 4424, 100.0f);
    WriteF32(kDrawPlayer + 4428, 50.0f);
    WriteF32(kDrawPlayer + 4432, 10.0f);
    WriteF32(kDrawPlayer + 4436, 20.0f);
    ScreenPoint(60.0f, 45.0f);
    WriteF32(kDrawPlayer + 4216, 2.0f);  // sway amplitude
    WriteF32(kDrawPlayer + 420, 2.0f);   // eye term
    // Both hands get the same terms. They enter P after the smoothed sway (5, 6, 12): for hand 0,
    // y = 6 + 1 + 0.5 - 0.5 = 7 and z = 12 + 3 - 2 - 1 = 12, where the last term is the eye term 2
    // times 0.25 or 0.5. The values 0.5 and -1 at + 436 and + 440 belong to the sway target
    // instead.
    for (uint32_t hand : {0u, 1u}) {
      const uint32_t b = Block(hand);
      WriteU32(b + 8, uint32_t(kPlainCode));
      // All ones is -1, meaning no override, so the held code at + 8 is the one drawn.
      WriteU32(b + 12, 0xFFFFFFFFu);
      WriteF32(b + 436, 0.5f);
      WriteF32(b + 440, -1.0f);
      WriteF32(b + 448, 1.0f);
      WriteF32(b + 452, 0.5f);
      WriteF32(b + 456, -2.0f);
      WriteU32(b + 416, 1);
    }
    // Flags of 0 keep the model phase out of the way: without 0x800 the hand's model is not shown.
    // Tests that need the model set the flag through Model or a second call of Item.
    for (int32_t code : {kPlainCode, 1, 3, 7, 15, 16, 17, 18, 22, 23, 24, 25, 26, 30, 31, 61}) Item(code, 0);
    Double(slots::Vec3CatmullRom, [this](PPCContext& c, uint8_t*) {
      ring_args_.push_back({c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32});
      static const float kS[3][3] = {{1, 2, 3}, {0, 0, 1}, {0, 1, 0}};
      // The result depends on the call's place in the draw: first the position, then the direction
      // B, then the up vector C. A draw makes three calls, so the remainder stays in step across
      // draws, and ring_args_ may be cleared between draws but not within one.
      const float* s = kS[(ring_args_.size() - 1) % 3];
      for (uint32_t i = 0; i < 3; ++i) WriteF32(c.r8.u32 + 4 * i, s[i]);
    });
    // The look and aim frames are identities here, so M is the base rotation.
    Double(slots::MatrixLookAtAlt, [this](PPCContext& c, uint8_t*) {
      look_args_.push_back({float(c.f4.f64), float(c.f5.f64), float(c.f6.f64), float(c.f7.f64), float(c.f8.f64),
                            float(c.f9.f64)});
      Identity(c.r3.u32);
    });
    Double(slots::MatrixOrientAlongWithRollScaled, [this](PPCContext& c, uint8_t*) {
      aim_args_.push_back({float(c.f1.f64), float(c.f2.f64), float(c.f3.f64), float(c.f4.f64)});
      Identity(c.r3.u32);
    });
    Double(slots::GetPrimaryOption11, [this](PPCContext& c, uint8_t*) { c.r3.u64 = option11_; });
    Double(slots::GetPrimaryOption13, [this](PPCContext& c, uint8_t*) { c.r3.u64 = option13_; });
    // Random draws are scripted and counted. A fraction takes two of them, a and b, as (a + 2 b) /
    // 16: the pair 0, 8 gives 1 and the pair 1, 3 gives 7 / 16.
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      ++draws_;
      c.r3.u64 = NextScriptedDraw(script_);
    });
    // The recorded text holds the hand and the value of its counter at + 56 at the moment of the
    // call. That shows not just the order of the calls but also whether the counter was stepped
    // before or after one of them.
    for (const char* name : {"ItemExtraEffectDraw", "HandModelPlacement", "HandLaunchObject", "HandLaunchTimedObject",
                             "HandFireEffectStep", "HandLaunchSpinningObject", "HandThrowObject"}) {
      Double(name, [this, name](PPCContext& c, uint8_t*) {
        order_.push_back(std::string(name) + " " + std::to_string(c.r3.u32) + " " +
                         std::to_string(ReadU32(Block(c.r3.u32) + 56)));
      });
    }
    Double(slots::HandEffectDraw, [this](PPCContext& c, uint8_t*) {
      order_.push_back("HandEffectDraw " + std::to_string(c.r3.u32) + " " + std::to_string(c.f1.f64));
    });
  }

  // The tick count is kept twice, as an integer and as a float, and both must be changed together,
  // or the steps that loop over ticks and those that scale by them would disagree.
  void Frame(int32_t ticks) {
    WriteU32(0x82F1E710, uint32_t(ticks));
    WriteF32(0x82F1E720, float(ticks));
  }
  void ScreenPoint(float x, float y) {
    WriteF32(kDrawPlayer + 4276, x);
    WriteF32(kDrawPlayer + 4280, y);
  }
  void Identity(uint32_t at) {
    for (uint32_t i = 0; i < 16; ++i) WriteF32(at + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
  }
  // An item with a model word, offsets y 1 and z 3, side offset 0.25 and the
  // screen-follow factors 2 (below), 4 (above) and 2 (across).
  void Item(int32_t code, uint32_t flags) {
    ItemTableBuilder items(base());
    items.Info(code).flags = flags;
    items.Entry(code).model = 0x40DBF000;
    const uint32_t info = ItemTableBuilder::InfoAddress(code);
    WriteF32(info + 0, 1.5f);
    WriteF32(info + 4, 0.25f);
    WriteF32(info + 8, 1.0f);
    WriteF32(info + 12, 3.0f);
    WriteF32(info + 16, 2.0f);
    WriteF32(info + 20, 4.0f);
    WriteF32(info + 24, 2.0f);
  }
  // Component i of the item's position in view space, which is the translation row (byte 48) of
  // the matrix at block + 560.
  float P(uint32_t hand, uint32_t i) { return ReadF32(Block(hand) + 560 + 48 + 4 * i); }
  void Draw(uint32_t hand) { ASSERT_FALSE(Call(slots::HeldItemDraw, {hand}).stopped); }

  // The hand's model: a node table of `count` entries with the listed nodes
  // present, `parts` part matrices, the header's identifying word.
  void Model(uint32_t hand, uint32_t count, uint16_t parts, uint32_t word, const std::vector<uint32_t>& present) {
    WriteU32(kDrawPlayer + 2336 + 4 * hand, kDrawHeader);
    WriteU32(kDrawHeader + 4, word);
    WriteU32(kDrawHeader + 8, kDrawTable);
    WriteU16(kDrawHeader + 12, uint16_t(count));
    WriteU16(kDrawHeader + 14, parts);
    // All 40 entries are cleared first, because an earlier case may have left nodes in the table
    // that the present one must not find.
    for (uint32_t n = 0; n < 40; ++n) WriteU32(kDrawTable + 4 * n, 0);
    for (uint32_t n : present) {
      WriteU32(kDrawTable + 4 * n, Node(n));
      WriteU32(Node(n) + 4, Data(n));
      // The offset of node n is (n, n / 2, -1), a different point for each node, so a part placed
      // with the wrong node's offset fails the comparison. Node 6, for example, sits at (6, 3,
      // -1).
      WriteF32(Data(n), float(n));
      WriteF32(Data(n) + 4, 0.5f * float(n));
      WriteF32(Data(n) + 8, -1.0f);
    }
    // Node 1 carries a 16-bit state word offset at the place where the loop has just put a float,
    // so this write has to follow the loop.
    WriteU16(Data(1) + 4, uint16_t(StateOffset(1)));
    // Shown: flag 0x800, a ready slot with a loaded item.
    Item(kPlainCode, 0x800);
    WriteU32(kDrawPlayer + 2312 + 4 * hand, 1);
    WriteU32(kDrawPlayer + 2320 + 4 * hand, 5);
    WriteU32(Block(hand) + 52, 3);
    states_words_ = 4;
    // The number of state words is reported through the instance at + 20 and is read when the draw
    // runs, so a test may change states_words_ after calling Model.
    Double(slots::ModelPrepareStates, [this](PPCContext& c, uint8_t*) {
      WriteU16(c.r3.u32 + 20, uint16_t(states_words_));
    });
    // The first request of a draw gets the matrix block. A second one, made when the state words
    // do not fit in the hand, gets the other block. A second draw without a new Model would
    // therefore place its matrices in the block meant for state words.
    pools_ = {kDrawMats, kDrawPoolStates};
    alloc_ = &Double(slots::CurrentPoolAlloc, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = NextScriptedDraw(pools_);
    });
    Double(slots::ModelNodeState, [this](PPCContext& c, uint8_t*) {
      // The word is found through the instance's own pointer at + 16, so the same double works for
      // the buffer in the hand and for a pool block.
      c.r3.u64 = ReadU32(c.r3.u32 + 16) + 4 * StateOffset((c.r4.u32 - kDrawNodes) / 32);
    });
    node_step_ = &Double(slots::HandModelNodeStep);
    refresh_ = &Double(slots::ModelRefreshSelectors);
    Double(slots::ModelFindPartNumber, [this](PPCContext& c, uint8_t*) {
      const uint32_t n = (c.r3.u32 - kDrawNodes) / 32;
      c.r3.u64 = uint64_t(int64_t(n == 6 ? part6_ : part7_));
    });
    // The raise and cycle steps are fixed at 0.25 (+ 540) and 0.5 (+ 544), so the angle and slide
    // that depend on them can be computed by hand.
    raise_ = &Double(slots::StepHandRaise, [](PPCContext& c, uint8_t* b) {
      rex::StoreF32(b, Block(c.r3.u32) + 540, 0.25f);
    });
    Double(slots::StepHandCycle, [](PPCContext& c, uint8_t* b) { rex::StoreF32(b, Block(c.r3.u32) + 544, 0.5f); });
    // The marker 0xEEEE tells a word that was never written from one that was set to 0. The
    // accumulators are cleared as well, so P starts from the same sway in every case that calls
    // Model.
    for (uint32_t i = 0; i < 32; ++i) WriteU32(Block(hand) + 800 + 4 * i, 0xEEEE);
    for (uint32_t i = 0; i < 9; ++i) WriteF32(Block(hand) + 236 + 4 * i, 0.0f);
  }
  uint32_t State(uint32_t hand, uint32_t n) { return ReadU32(Block(hand) + 800 + 4 * StateOffset(n)); }
  // Both arguments are guest addresses. The expected matrix is built in scratch memory with the
  // guest's own matrix routines, so that a difference points at the wrong inputs or order and not
  // at rounding of another implementation.
  void ExpectMatrix(uint32_t at, uint32_t expected, const std::string& what) {
    for (uint32_t i = 0; i < 16; ++i)
      EXPECT_FLOAT_EQ(ReadF32(at + 4 * i), ReadF32(expected + 4 * i)) << what << " element " << i;
  }
  bool IsIdentity(uint32_t at) {
    for (uint32_t i = 0; i < 16; ++i)
      if (ReadF32(at + 4 * i) != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    return true;
  }

  // Its size also serves as the call counter that picks the spline double's next result.
  std::vector<std::vector<uint32_t>> ring_args_;
  std::vector<std::vector<float>> look_args_, aim_args_;
  std::vector<std::string> order_;
  std::deque<uint32_t> script_, pools_;
  uint32_t option11_ = 0, option13_ = 0, draws_ = 0, states_words_ = 4;
  int32_t part6_ = 5, part7_ = 6;
  CallRecorder* alloc_ = nullptr;
  CallRecorder* node_step_ = nullptr;
  CallRecorder* refresh_ = nullptr;
  CallRecorder* raise_ = nullptr;
};

// Sway (S1 = (1, 2, 3) x 2 + turn and look offsets), smoothing of one tick
// (x 2 on the way out) and offsets: A = (5, 6, 12) before the eye term.
TEST_F(HeldItemDrawTest, PlacesTheItemBySwayOffsetsEyeTermAndScreenFollow) {
  struct Case {
    uint32_t hand;
    int32_t held, over;
    float sx, sy;
    uint32_t option11, option13;
    float x, y, z;
  };
  // Rows differ from the first one in a single respect where possible. The base before the eye
  // term is y = 7.5 and z = 13: the override's terms (1, 0.125) with the factor 2 give 7.5 - 2 =
  // 5.5 and 13 - 0.25 = 12.75, and the option then takes y down to 1.5.
  const Case cases[] = {
      {0, kPlainCode, -1, 60, 45, 0, 0, 6.25f, 7.0f, 12.0f},     // x = 1 + 0.25 + 5; y, z less 2 x (0.25, 0.5)
      {1, kPlainCode, -1, 60, 45, 0, 0, 3.75f, 7.0f, 12.0f},     // x = -0.25 + 5 - 1
      {0, 7, 23, 60, 45, 0, 0, 6.25f, 5.5f, 12.75f},             // the override's eye terms (1, 0.125)
      {0, 25, -1, 60, 45, 2, 0, 6.25f, 1.5f, 12.75f},            // and the option's drop of 4
      {0, 25, -1, 60, 45, 0, 0, 6.25f, 5.5f, 12.75f},
      {0, 25, -1, 60, 45, 1, 0, 6.25f, 1.5f, 12.75f},            // either option value drops it: 1 as 2
      {0, 25, -1, 60, 45, 3, 0, 6.25f, 5.5f, 12.75f},            // but not 3
      {0, 25, -1, 60, 45, 0, 1, 6.25f, 1.5f, 12.75f},            // the second option, at 1 and 2 alike
      {0, 25, -1, 60, 45, 3, 2, 6.25f, 1.5f, 12.75f},
      {0, 25, -1, 60, 45, 0, 3, 6.25f, 5.5f, 12.75f},
      {0, 24, -1, 60, 45, 2, 0, 6.25f, 7.0f, 12.0f},             // the drop is 25's alone: not 24's
      {0, 26, -1, 60, 45, 2, 0, 6.25f, 7.0f, 12.0f},             // nor 26's
      {0, 23, -1, 60, 45, 2, 0, 6.25f, 5.5f, 12.75f},            // nor 23's, though it shares 25's eye terms
      {0, 7, 31, 60, 45, 0, 0, 6.25f, 6.0f, 10.0f},              // (0.75, 1.5)
      {0, kPlainCode, -1, 85, 57.5f, 0, 0, 7.25f, 5.0f, 12.0f},  // follow: +2 x 25/50; -4 x 12.5/25
      {0, kPlainCode, -1, 35, 32.5f, 0, 0, 5.25f, 8.0f, 12.0f},  // -2 x 25/50; below: -2 x -12.5/25
  };
  for (const Case& c : cases) {
    // The previous case left its smoothed values here. Without the reset the second draw would
    // start from (2.5, 3, 6) and end at one and a half times the target.
    for (uint32_t i = 0; i < 9; ++i) WriteF32(Block(c.hand) + 236 + 4 * i, 0.0f);
    WriteU32(Block(c.hand) + 8, uint32_t(c.held));
    WriteU32(Block(c.hand) + 12, uint32_t(c.over));
    ScreenPoint(c.sx, c.sy);
    option11_ = c.option11;
    option13_ = c.option13;
    Draw(c.hand);
    EXPECT_EQ(P(c.hand, 0), c.x) << c.hand << " " << c.held << " " << c.over << " " << c.sx;
    EXPECT_EQ(P(c.hand, 1), c.y) << c.hand << " " << c.held << " " << c.over << " " << c.sy << " " << c.option11
                                 << " " << c.option13;
    EXPECT_EQ(P(c.hand, 2), c.z) << c.hand << " " << c.held << " " << c.over;
  }
}

// A tick turns the accumulator a into a / 2 + target. Starting from 1, two ticks give 0.5 + t and
// then 0.25 + 1.5 t, so the first component ends at 0.25 + 1.5 x 2.5 = 4. With zero or negative
// ticks the accumulator stays at 1, yet the vectors at + 200 are still written as twice that.
TEST_F(HeldItemDrawTest, SmoothsOncePerTickAndRewritesTheVectorsEvenWithoutTicks) {
  for (int32_t ticks : {2, 0, -1}) {
    ring_args_.clear();
    for (uint32_t i = 0; i < 9; ++i) WriteF32(Block(0) + 236 + 4 * i, 1.0f);
    // The ring index is given as 0 in one pass to test the wrap: the four control points start one
    // before the index, so index 0 begins at point 3 and continues with 0, 1, 2, while index 1
    // begins at point 0.
    WriteU32(Block(0) + 416, ticks == 2 ? 0 : 1);
    Frame(ticks);
    Draw(0);
    // Targets (2.5, 3, 6), (0, 0, 1), (0, 1, 0); two ticks: 0.25 + 1.5 target.
    const float targets[9] = {2.5f, 3, 6, 0, 0, 1, 0, 1, 0};
    for (uint32_t i = 0; i < 9; ++i) {
      const float acc = ticks == 2 ? 0.25f + 1.5f * targets[i] : 1.0f;
      EXPECT_EQ(ReadF32(Block(0) + 236 + 4 * i), acc) << ticks << " " << i;
      EXPECT_EQ(ReadF32(Block(0) + 200 + 4 * i), 2 * acc) << ticks << " " << i;
    }
    // The rings' control points, from the ring index on.
    ASSERT_EQ(ring_args_.size(), 3u);
    const uint32_t i0 = ticks == 2 ? 3 : 0;
    for (uint32_t ring = 0; ring < 3; ++ring) {
      const uint32_t at = Block(0) + 272 + 48 * ring;
      for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ring_args_[ring][k], at + 12 * ((i0 + k) % 4)) << ticks;
    }
    // The look frame aims along B with C up.
    ASSERT_FALSE(look_args_.empty());
    EXPECT_EQ(look_args_.back()[2], ticks == 2 ? 2 * (0.25f + 1.5f) : 2.0f);
    EXPECT_EQ(look_args_.back()[4], ticks == 2 ? 2 * (0.25f + 1.5f) : 2.0f);
  }
}

// The shift moves by 0.25 in a tick and stops at its bound: 0.9 ends at 1, not 1.15, and 0.1 ends
// at 0, not -0.15. Hand 1 mirrors this with negative values.
TEST_F(HeldItemDrawTest, SideShiftMovesTowardItsBoundWhileTheOtherHandShowsItsModel) {
  struct Case {
    uint32_t hand;
    bool other_shown;
    float start, end;
  };
  const Case cases[] = {
      {0, true, 0.0f, 0.25f},   {0, true, 0.9f, 1.0f},   {0, false, 0.1f, 0.0f},   {0, false, 0.5f, 0.25f},
      {1, false, -0.5f, -0.25f}, {1, false, -0.1f, 0.0f}, {1, true, -0.9f, -1.0f}, {1, true, 0.0f, -0.25f},
  };
  // Code 17 with flag 0x800 stands for a shown item and the plain code without it for a hidden
  // one. Model is not called here, so the slot and the loaded count play no part in the case.
  Item(17, 0x800);
  for (const Case& c : cases) {
    WriteU32(Block(c.hand ^ 1) + 8, c.other_shown ? 17 : kPlainCode);
    WriteF32(Block(c.hand) + 460, c.start);
    Draw(c.hand);
    EXPECT_EQ(ReadF32(Block(c.hand) + 460), c.end) << c.hand << " " << c.other_shown << " " << c.start;
  }
}

// Flag 0x20 shakes y and z, and 0x40 adds x, but 0x40 has no effect alone. Two draws per axis make
// 4 or 6 in total. Without a shot nothing is drawn, which keeps the random sequence unchanged for
// the other users of the generator.
TEST_F(HeldItemDrawTest, FireShakeDrawsOneOffsetPerShakenAxis) {
  struct Case {
    uint32_t flags;
    bool fired;
    uint32_t draws;
    float dx;
  };
  // Each offset: (1 + 2 x 3) / 16 x 2 - 0.5 = 0.375.
  for (const Case& c : {Case{0x20 | 0x40, true, 6, -0.375f}, Case{0x20, true, 4, 0.0f}, Case{0x20, false, 0, 0.0f},
                        Case{0x40, true, 0, 0.0f}}) {
    Item(kPlainCode, c.flags);
    WriteU8(Block(0) + 20, c.fired ? 1 : 0);
    for (uint32_t i = 0; i < 9; ++i) WriteF32(Block(0) + 236 + 4 * i, 0.0f);
    script_ = {1, 3, 1, 3, 1, 3};
    draws_ = 0;
    Draw(0);
    EXPECT_EQ(draws_, c.draws) << c.flags << " " << c.fired;
    const float d = c.draws == 0 ? 0.0f : -0.375f;
    EXPECT_EQ(P(0, 0), 6.25f + c.dx) << c.flags;
    EXPECT_EQ(P(0, 1), 7.0f + d) << c.flags;
    EXPECT_EQ(P(0, 2), 12.0f + d) << c.flags;
  }
}

// The constants hold 1 to 9, so the first recorded angle tells which group of three was taken: 1,
// 2, 3 for codes 23 and 30, then 4, 5, 6 for code 31, and 7, 8, 9 for code 1 with own item 17.
// Other pairs must not ask for a rotation at all.
TEST_F(HeldItemDrawTest, BaseRotationByCodeAndTheOwnItemOffsets) {
  std::vector<std::vector<float>> angles;
  Double(slots::MatrixFromEulerAngles, [&](PPCContext& c, uint8_t*) {
    angles.push_back({ReadF32(c.r3.u32), ReadF32(c.r3.u32 + 4), ReadF32(c.r3.u32 + 8)});
    Identity(c.r4.u32);
  });
  const uint32_t addresses[] = {0x82003818, 0x82003814, 0x82003810, 0x82003834, 0x82003830,
                                0x8200382C, 0x82003828, 0x82003824, 0x82003820};
  for (uint32_t i = 0; i < 9; ++i) WriteF32(addresses[i], float(i + 1));
  struct Case {
    int32_t code, own;
    float first;  // first angle, 0 for no rotation
  };
  for (const Case& c : {Case{30, 0, 1}, Case{23, 0, 1}, Case{31, 0, 4}, Case{1, 17, 7}, Case{1, 16, 0}, Case{7, 17, 0}}) {
    angles.clear();
    WriteU32(kDrawPlayer + 8376, uint32_t(c.own));
    Item(c.own, 0);
    WriteU32(Block(0) + 8, uint32_t(c.code));
    for (uint32_t i = 0; i < 9; ++i) WriteF32(Block(0) + 236 + 4 * i, 0.0f);
    Draw(0);
    if (c.first == 0) {
      EXPECT_TRUE(angles.empty()) << c.code << " " << c.own;
    } else {
      ASSERT_EQ(angles.size(), 1u) << c.code;
      EXPECT_EQ(angles[0], (std::vector<float>{c.first, c.first + 1, c.first + 2})) << c.code;
    }
    // Code 1 with own item 17 is also moved, by -8 in x and +16 in y: 6.25 - 8 = -1.75 and 7 + 16
    // = 23. Either number alone changes nothing, as the pairs (1, 16) and (7, 17) show.
    const bool moved = c.code == 1 && c.own == 17;
    const float y = c.code == 23 || c.code == 30 ? 5.5f : c.code == 31 ? 6.0f : 7.0f;
    EXPECT_EQ(P(0, 0), moved ? 6.25f - 8.0f : 6.25f) << c.code << " " << c.own;
    EXPECT_EQ(P(0, 1), moved ? y + 16.0f : y) << c.code << " " << c.own;
  }
}

// Two draws on one block. The first also shows that the old world matrix at + 624 is copied to +
// 688 before it is overwritten; in the other order, both would hold this frame's matrix.
TEST_F(HeldItemDrawTest, ExtraOffsetAimAndTheItemMatrices) {
  // With the switch off the accumulators +116.. are cleared; on, the offset
  // is added and its matrix joins M.
  for (uint32_t i = 0; i < 4; ++i) WriteF32(Block(0) + 116 + 4 * i, 9.0f);
  for (uint32_t i = 0; i < 16; ++i) WriteF32(Block(0) + 624 + 4 * i, float(i));
  WriteF32(Block(0) + 464, 1.0f);
  WriteF32(Block(0) + 468, 2.0f);
  WriteF32(Block(0) + 472, 4.0f);
  Draw(0);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ReadF32(Block(0) + 116 + 4 * i), 0.0f);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ReadF32(Block(0) + 688 + 4 * i), float(i));  // last frame's
  EXPECT_EQ(ReadF32(Block(0) + 624 + 48), 6.25f);
  EXPECT_EQ(ReadF32(Block(0) + 624 + 56), 12.0f + 10.0f);  // through the view-to-world matrix
  ASSERT_EQ(aim_args_.size(), 1u);
  EXPECT_EQ(aim_args_[0], (std::vector<float>{0.0f, 5.25f, 5.0f, 8.0f}));  // P - aim point

  // The first draw left the accumulators filled, so they are cleared again; P then differs from
  // (6.25, 7, 12) by the added offset (1, 2, 3) and by nothing else.
  for (uint32_t i = 0; i < 9; ++i) WriteF32(Block(0) + 236 + 4 * i, 0.0f);
  WriteU32(Block(0) + 196, 1);
  Identity(Block(0) + 132);
  WriteF32(Block(0) + 132, -1.0f);  // a mirror in x; its translation row is the offset
  WriteF32(Block(0) + 180, 1.0f);
  WriteF32(Block(0) + 184, 2.0f);
  WriteF32(Block(0) + 188, 3.0f);
  Draw(0);
  EXPECT_EQ(P(0, 0), 7.25f);
  EXPECT_EQ(P(0, 1), 9.0f);
  EXPECT_EQ(P(0, 2), 15.0f);
  EXPECT_EQ(ReadF32(Block(0) + 560), -1.0f);
}

// Code 7 steps the counter after the extra effect, which sees 10, and code 22 before it, which
// sees 11; both end at 11. Code 25 places its model with or without a shot. In the launch and
// throw rows the hand effect comes before the launch.
TEST_F(HeldItemDrawTest, FiringVisualsByDrawnCode) {
  struct Case {
    int32_t code;
    bool fired, flash;
    std::vector<std::string> calls;
    int32_t count;  // the counter +56 afterwards, from 10
  };
  const std::string effect = "HandEffectDraw 1 7.500000";
  const Case cases[] = {
      {7, true, false, {"ItemExtraEffectDraw 1 10", effect}, 11},
      {22, true, false, {"ItemExtraEffectDraw 1 11", effect}, 11},
      {15, true, false, {effect}, 10},
      {15, false, true, {"ItemExtraEffectDraw 1 10"}, 10},
      {16, true, true, {"ItemExtraEffectDraw 1 10", effect}, 10},
      {17, false, true, {}, 10},
      {25, false, false, {"HandModelPlacement 1 10"}, 10},
      {25, true, false, {"HandModelPlacement 1 10", effect, "HandFireEffectStep 1 10"}, 10},
      {24, true, false, {effect, "HandLaunchObject 1 10"}, 10},
      {26, true, false, {effect, "HandLaunchTimedObject 1 10"}, 10},
      {3, true, false, {effect, "HandLaunchSpinningObject 1 10"}, 10},
      {35, true, false, {effect, "HandLaunchObject 1 10"}, 10},
      {36, true, false, {effect, "HandLaunchObject 1 10"}, 10},
      {27, true, false, {effect, "HandThrowObject 1 10"}, 10},
      {28, true, false, {effect, "HandThrowObject 1 10"}, 10},
      {29, true, false, {effect, "HandThrowObject 1 10"}, 10},
      {33, true, false, {effect, "HandThrowObject 1 10"}, 10},
      {34, true, false, {effect, "HandThrowObject 1 10"}, 10},
      {47, true, false, {effect, "HandThrowObject 1 10"}, 10},
      {48, true, false, {effect, "HandThrowObject 1 10"}, 10},
      {61, true, false, {effect, "HandThrowObject 1 10"}, 10},
      {30, true, false, {effect}, 10},
  };
  WriteF32(kDrawPlayer + 376, 7.5f);
  for (const Case& c : cases) {
    order_.clear();
    // The held code stays plain in every row, so a routine that looked at + 8 instead of the
    // override at + 12 would give the same calls for all of them.
    WriteU32(Block(1) + 8, uint32_t(kPlainCode));
    WriteU32(Block(1) + 12, uint32_t(c.code));  // the override is what is drawn
    WriteU8(Block(1) + 20, c.fired ? 1 : 0);
    WriteU8(Block(1) + 21, c.flash ? 1 : 0);
    WriteU32(Block(1) + 56, 10);
    Draw(1);
    EXPECT_EQ(order_, c.calls) << c.code << " " << c.fired << " " << c.flash;
    EXPECT_EQ(int32_t(ReadU32(Block(1) + 56)), c.count) << c.code;
  }
}

// A fired frame's line runs from the hand's muzzle to its impact in the
// hand's own record, and reaches the peers only in a network game in play.
TEST_F(HeldItemDrawTest, AFiredFrameStartsTheHandsLineAndTellsThePeersInPlay) {
  // The real extra effect has to run here, since it is what starts the line and sends the event.
  // The doubles below cut it off at the two calls whose arguments are checked.
  rex::ClearDouble(slots::ItemExtraEffectDraw);
  CallRecorder& lines = Double(slots::EffectStartRandomized);
  CallRecorder& sent = Double(slots::ItemEffectEventSend);
  uint32_t network = 0, mode = 4;
  Double(slots::IsNetworkGame, [&network](PPCContext& c, uint8_t*) { c.r3.u64 = network; });
  Double(slots::NetModeGet, [&mode](PPCContext& c, uint8_t*) { c.r3.u64 = mode; });
  Double(slots::CurrentPlayerNetValue, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
  Double(slots::FindNetPlayerStateForCurrentPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x40DB0000; });
  Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });  // no second line
  // The impact of hand 1 lies one block length past that of hand 0. Its 12 bytes begin 932 bytes
  // into the block and so run 8 bytes past its end.
  const uint32_t impact = kDrawPlayer + 3268 + 936;
  WriteF32(impact + 8, 40.0f);
  const struct {
    uint32_t network, mode;
    size_t sent;
  } cases[] = {{0, 4, 0}, {1, 3, 0}, {1, 4, 1}};
  // The hand's own line is expected in all three cases; the network state decides about the event
  // alone. Differences of the counts are compared because the recorders run on through the loop.
  for (const auto& c : cases) {
    network = c.network;
    mode = c.mode;
    const size_t before_lines = lines.count(), before_sent = sent.count();
    WriteU32(Block(1) + 8, 7);
    WriteU32(Block(1) + 12, 7);
    WriteU8(Block(1) + 20, 1);
    Draw(1);
    ASSERT_EQ(lines.count() - before_lines, 1u) << c.network << " " << c.mode;
    EXPECT_EQ(lines.last().r[0], Block(1) + 492);
    EXPECT_EQ(lines.last().r[1], 7u);
    EXPECT_EQ(lines.last().r[2], Block(1) + 752);
    EXPECT_EQ(lines.last().r[3], impact);
    ASSERT_EQ(sent.count() - before_sent, c.sent) << c.network << " " << c.mode;
    if (c.sent != 0) {
      EXPECT_EQ(sent.last().r[0], 0x40DB0000u);
      EXPECT_EQ(sent.last().r[1], impact);
      EXPECT_EQ(sent.last().r[2], Block(1) + 752);
      EXPECT_EQ(sent.last().r[3], 0u);  // hand 1 is not the first hand
      EXPECT_EQ(sent.last().r[4], 7u);
    }
  }
}

// With other players present the line they see starts from the body's fire
// origin, only while the shot runs close enough to the view.
TEST_F(HeldItemDrawTest, OtherPlayersSeeTheLineOnlyAlongTheView) {
  // These addresses coincide with the model header and node data, which is possible because this
  // test draws without a model.
  constexpr uint32_t kBody = 0x40DB1000, kCharacter = 0x40DB2000, kView = 0x40DB3000;
  rex::ClearDouble(slots::ItemExtraEffectDraw);
  CallRecorder& lines = Double(slots::EffectStartRandomized);
  Double(slots::IsNetworkGame, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  Double(slots::CountPlayers, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  Double(slots::AngleFromCosine, [](PPCContext& c, uint8_t*) { c.f1.f64 = std::acos(c.f1.f64); });
  WriteU32(kDrawPlayer + 428, kBody);
  WriteU32(kBody + 8, kCharacter);
  WriteU32(kDrawPlayer + 4484, kView);
  WriteF32(kView + 40, -1.0f);  // the view faces +z
  const uint32_t impact = kDrawPlayer + 3268 + 936;
  // One shot goes straight along the view and the other at a right angle to it. The hand's own
  // line is started first in both, so last() is the second line when there are two.
  for (const bool ahead : {true, false}) {
    WriteF32(impact, ahead ? 0.0f : 40.0f);
    WriteF32(impact + 8, ahead ? 40.0f : 0.0f);
    WriteU32(Block(1) + 8, 7);
    WriteU32(Block(1) + 12, 7);
    WriteU8(Block(1) + 20, 1);
    const size_t before = lines.count();
    Draw(1);
    ASSERT_EQ(lines.count() - before, ahead ? 2u : 1u) << ahead;
    if (ahead) {
      EXPECT_EQ(lines.last().r[0], kCharacter + 384 + 44);
      EXPECT_EQ(lines.last().r[2], kDrawPlayer + 8344 + 12);
      EXPECT_EQ(lines.last().r[3], impact);
    }
  }
}

// With the draw itself doubled, this checks nothing but the order and the number of calls made by
// the pass.
TEST_F(HeldItemDrawTest, PassDrawsHandZeroThenHandOne) {
  std::vector<uint32_t> hands;
  Double(slots::HeldItemDraw, [&](PPCContext& c, uint8_t*) { hands.push_back(c.r3.u32); });
  Call(slots::HandsDrawPass);
  EXPECT_EQ(hands, (std::vector<uint32_t>{0, 1}));
}

// Every row but the shown ones spoils a single condition. Flag 0x2 ties the model to the loaded
// count: with it, 0 rounds hide the model and 1 shows it; without it, an empty item stays visible.
TEST_F(HeldItemDrawTest, ModelIsShownOnlyWhenEveryTestPasses) {
  struct Case {
    const char* what;
    uint32_t model, flags;
    int32_t state, busy, loaded_item, loaded;
    bool shown;
  };
  const Case cases[] = {
      {"shown", 1, 0x800, 0, 1, 5, 3, true},
      {"no model word", 0, 0x800, 0, 1, 5, 3, false},
      {"no 0x800", 1, 0, 0, 1, 5, 3, false},
      {"0x2000", 1, 0x2800, 0, 1, 5, 3, false},
      {"state 6", 1, 0x800, 6, 1, 5, 3, false},
      {"state 7", 1, 0x800, 7, 1, 5, 3, false},
      {"slot not ready", 1, 0x800, 0, 0, 5, 3, false},
      {"nothing loaded", 1, 0x800, 0, 1, 0, 3, false},
      {"0x2 empty", 1, 0x802, 0, 1, 5, 0, false},
      {"0x2 one round", 1, 0x802, 0, 1, 5, 1, true},
      {"empty without 0x2", 1, 0x800, 0, 1, 5, 0, true},
  };
  for (const Case& c : cases) {
    // Model restores the shown state, so it comes first, and the writes after it spoil what the
    // case names.
    Model(0, 8, 2, 0, {});
    Item(kPlainCode, c.flags);
    if (c.model == 0) ItemTableBuilder(base()).Entry(kPlainCode).model = 0;
    WriteU32(Block(0) + 44, uint32_t(c.state));
    WriteU32(kDrawPlayer + 2312, uint32_t(c.busy));
    WriteU32(kDrawPlayer + 2320, uint32_t(c.loaded_item));
    WriteU32(Block(0) + 52, uint32_t(c.loaded));
    // The starting value 7 is neither answer, so the draw must write the flag in both outcomes.
    // The allocation count confirms that a hidden model takes nothing from the pool.
    WriteU8(Block(0) + 23, 7);
    Draw(0);
    EXPECT_EQ(ReadU8(Block(0) + 23), c.shown ? 1 : 0) << c.what;
    EXPECT_EQ(alloc_->count(), c.shown ? 1u : 0u) << c.what;
  }
  // Item code 1 takes its model word from the player's own item.
  Model(0, 8, 2, 0, {});
  ItemTableBuilder items(base());
  Item(1, 0x800);
  items.Entry(1).model = 0;
  WriteU32(kDrawPlayer + 8376, 30);
  WriteU32(Block(0) + 8, 1);
  Draw(0);
  EXPECT_EQ(ReadU8(Block(0) + 23), 1);
  items.Entry(30).model = 0;
  Draw(0);
  EXPECT_EQ(ReadU8(Block(0) + 23), 0);
  // A shown hand without a model header gets no set-up.
  Model(0, 8, 2, 0, {});
  WriteU32(Block(0) + 8, uint32_t(kPlainCode));
  WriteU32(kDrawPlayer + 2336, 0);
  Draw(0);
  EXPECT_EQ(ReadU8(Block(0) + 23), 1);
  EXPECT_EQ(alloc_->count(), 0u);
}

// Runs the same model through both hands, since the root matrix is mirrored in x for hand 1: R's
// first element is -2 there and 2 in hand 0, while the second axis stays at 2.
TEST_F(HeldItemDrawTest, ModelSetupRootSelectorsIndicatorsAndModeNodes) {
  std::vector<uint32_t> all;
  // Nodes 6 and 7 are left out because they would fill part slots 5 and 6, and the check below
  // expects slots 5 to 7 to hold the identity that unused parts receive.
  for (uint32_t n = 1; n < 35; ++n)
    if (n != 6 && n != 7) all.push_back(n);
  for (uint32_t hand : {0u, 1u}) {
    Model(hand, 35, 8, 0, all);
    Item(kPlainCode, 0x800 | 0x400);
    WriteU32(Block(hand) + 52, 1);
    WriteU8(Block(hand) + 22, 1);
    WriteU32(kDrawPlayer + 1348, 5);  // outfit 5 lights node b + 2
    for (uint32_t i = 0; i < 8; ++i) WriteF32(Mat(i) + 20, 7.0f);
    Draw(hand);
    ASSERT_EQ(alloc_->count(), 1u);
    EXPECT_EQ(alloc_->last().r[0], 8u * 64u);
    EXPECT_EQ(ReadU32(Block(hand) + 780), kDrawMats);
    EXPECT_EQ(ReadU32(Block(hand) + 768 + 8), kDrawHeader);
    EXPECT_EQ(ReadU32(Block(hand) + 768 + 16), Block(hand) + 800);
    ASSERT_EQ(node_step_->count(), 1u);
    EXPECT_EQ(node_step_->last().r[0], Block(hand) + 768);
    EXPECT_EQ(node_step_->last().r[1], 1u);
    ASSERT_EQ(refresh_->count(), 1u);
    EXPECT_EQ(refresh_->last().r[0], Block(hand) + 768);
    // Root: R scaled by 2, and mirrored in x in hand 1.
    EXPECT_EQ(ReadF32(Mat(0)), hand == 1 ? -2.0f : 2.0f);
    EXPECT_EQ(ReadF32(Mat(0) + 20), 2.0f);
    EXPECT_EQ(ReadF32(Mat(0) + 48), P(hand, 0));
    for (uint32_t i = 5; i < 8; ++i) EXPECT_TRUE(IsIdentity(Mat(i))) << i;
    EXPECT_EQ(State(hand, 14), 1u);
    EXPECT_EQ(State(hand, 15), 1u);
    EXPECT_EQ(State(hand, 1), 0u);  // flash not shown
    // Two rows of five nodes follow the loaded count. With one round the last node of either row
    // is lit and the other four are off.
    for (uint32_t j = 0; j < 5; ++j) {
      EXPECT_EQ(State(hand, 18 + j), j == 4 ? 1u : 0u) << j;
      EXPECT_EQ(State(hand, 23 + j), j == 4 ? 1u : 0u) << j;
    }
    for (uint32_t n = 29; n < 35; ++n) EXPECT_EQ(State(hand, n), n == 31 ? 1u : 0u) << n;
    EXPECT_EQ(ReadU32(Block(hand) + 800 + 4 * 16), 0xEEEEu);  // a node no step sets
  }
  // Fewer than 30 entries: no mode nodes; fewer than 19: no indicators.
  Model(0, 19, 8, 0, {18, 23});
  WriteU32(Block(0) + 52, 9);
  Draw(0);
  EXPECT_EQ(State(0, 18), 1u);
  Model(0, 15, 8, 0, {14, 15});
  WriteU32(kDrawPlayer + 1348, 5);
  Draw(0);
  EXPECT_EQ(State(0, 14), 0xEEEEu);
  EXPECT_EQ(State(0, 15), 0xEEEEu);
}

// The four cases cross a missing or present flash node with the flash being off or on. The flash
// point is kept up to date even when no flash is shown; the sprites and the switch at node 1
// follow the flash.
TEST_F(HeldItemDrawTest, FlashPointScaleAndSprites) {
  struct Case {
    bool node3, flash, roll;
  };
  for (const Case& c :
       {Case{false, false, false}, Case{false, true, false}, Case{true, false, false}, Case{true, true, true}}) {
    if (c.node3)
      Model(0, 8, 5, kModelB, {1, 2, 3, 4});
    else
      Model(0, 8, 5, kModelB, {1, 2, 4});
    Item(kPlainCode, 0x800 | (c.roll ? 0x1 : 0));
    WriteU8(Block(0) + 21, c.flash ? 1 : 0);
    WriteU32(Block(0) + 44, 3);
    script_ = {0, 8, 0, 4, 0, 2, 0, 1};  // rand01: 1, 0.5, 0.25, 0.125
    draws_ = 0;
    Draw(0);
    // The flash switch shows with the flash.
    EXPECT_EQ(State(0, 1), c.flash ? 1u : 0u);
    // The first three floats are a world position and the fourth is the negated view-space z.
    // Without a flash node they come from the item's own matrices: the translation at + 672 and
    // the z at + 616.
    const uint32_t fp = Block(0) + 752;
    // F: the flash node's matrix under R, or R itself (the root, slot 0) without a flash node.
    const uint32_t f = c.node3 ? Mat(1) : Mat(0);
    if (!c.node3) {
      EXPECT_EQ(draws_, c.flash ? 4u : 0u);  // a roll per sprite
      EXPECT_EQ(ReadF32(fp), ReadF32(Block(0) + 672));
      EXPECT_EQ(ReadF32(fp + 8), ReadF32(Block(0) + 680));
      EXPECT_EQ(ReadF32(fp + 12), -ReadF32(Block(0) + 616));
      EXPECT_TRUE(IsIdentity(Mat(1)));
    } else {
    // F = translation (3, 1.5, -1), scaled by s = 1 + rand01 (then the flash
    // length 1.5 on row 2), under R; the view adds 10 to z.
      const float s = 2.0f;
      // Row 2 takes the random size, the flash length and the item scale: 2 x 1.5 x 2 = 6. The
      // translation is not affected by s: the offset 3 becomes 6 through the item scale alone.
      EXPECT_FLOAT_EQ(ReadF32(Mat(1) + 40), s * 1.5f * 2.0f);
      EXPECT_FLOAT_EQ(ReadF32(Mat(1) + 48), P(0, 0) + 3.0f * 2.0f);
      EXPECT_FLOAT_EQ(ReadF32(Mat(1) + 56), P(0, 2) - 2.0f);
      EXPECT_FLOAT_EQ(ReadF32(fp), P(0, 0) + 6.0f);
      EXPECT_FLOAT_EQ(ReadF32(fp + 8), P(0, 2) - 2.0f + 10.0f);
      EXPECT_FLOAT_EQ(ReadF32(fp + 12), -(P(0, 2) - 2.0f));
      // With the node present, the size takes two draws even when the flash is off. With the flash
      // and flag 0x1, the roll takes two and the two sprites four, 8 in all.
      EXPECT_EQ(draws_, c.flash ? 8u : 2u);  // s, the roll, then a roll per sprite
    }
    // Sprites only with the flash: the flash sprite and model B's second one.
    EXPECT_EQ(IsIdentity(Mat(2)), !c.flash);
    EXPECT_EQ(IsIdentity(Mat(3)), !c.flash);
    if (c.flash) {
      // A sprite sits at its node's offset under F: node 2 (2, 1, -1), on each axis.
      for (uint32_t a = 0; a < 3; ++a)
        EXPECT_FLOAT_EQ(ReadF32(Mat(2) + 48 + 4 * a),
                        ReadF32(f + 48 + 4 * a) + 2.0f * ReadF32(f + 4 * a) + ReadF32(f + 16 + 4 * a) -
                            ReadF32(f + 32 + 4 * a))
            << c.node3 << " " << a;
      ASSERT_GE(aim_args_.size(), 2u);
      // The last two aim calls of the draw belong to the sprites, so the one before the last is
      // node 2's. Its roll is the third fraction, 0.25, after the size and the flash roll, or the
      // first, 1, without a flash node; either is multiplied by 3.
      const std::vector<float>& sprite = aim_args_[aim_args_.size() - 2];
      // Its roll: the draw after the flash's, or the first draw without a flash node.
      EXPECT_FLOAT_EQ(sprite[0], (c.node3 ? 0.25f : 1.0f) * 3.0f);
      EXPECT_FLOAT_EQ(sprite[1], -ReadF32(Mat(2) + 48));
    }
  }
}

// The flash matrix and the sprites go only into part slots the model has:
// F into slot 1, node 2's sprite into slot 2, model B's node 4 into slot 3.
TEST_F(HeldItemDrawTest, TheFlashAndItsSpritesFillOnlyThePartSlotsTheModelHas) {
  // The slots start with 7 in every element. The last element of a written matrix is 1, whether it
  // is an identity or a placed part, so it tells at once if a slot was touched; with 2 parts, slot
  // 1 is written and slots 2 and 3 keep their 7.
  for (uint16_t parts : {1, 2, 3, 4}) {
    Model(0, 8, parts, kModelB, {1, 2, 3, 4});
    WriteU8(Block(0) + 21, 1);
    WriteU32(Block(0) + 44, 3);
    script_ = {0, 8, 0, 4, 0, 2, 0, 1};
    for (uint32_t slot = 1; slot < 4; ++slot)
      for (uint32_t i = 0; i < 16; ++i) WriteF32(Mat(slot) + 4 * i, 7.0f);
    Draw(0);
    for (uint32_t slot = 1; slot < 4; ++slot) {
      const bool filled = slot < parts;
      EXPECT_EQ(ReadF32(Mat(slot) + 60), filled ? 1.0f : 7.0f) << parts << " parts, slot " << slot;
    }
    if (parts > 1) {
      EXPECT_FLOAT_EQ(ReadF32(Mat(1) + 48), P(0, 0) + 6.0f) << parts;
    }
  }
}

// A sprite faces along the line from the aim point to P, with no roll of its
// own about it.
TEST_F(HeldItemDrawTest, ASpriteLooksAlongTheLineFromTheAimPoint) {
  Model(0, 8, 5, kModelB, {1, 2, 3, 4});
  WriteU8(Block(0) + 21, 1);
  WriteU32(Block(0) + 44, 3);
  script_ = {0, 8, 0, 4, 0, 2, 0, 1};
  WriteF32(Block(0) + 464, 1.0f);
  WriteF32(Block(0) + 468, 2.0f);
  WriteF32(Block(0) + 472, 4.0f);
  std::vector<std::vector<float>> along;
  Double(slots::MatrixLookAlongWithRoll, [&](PPCContext& c, uint8_t*) {
    along.push_back({float(c.f1.f64), float(c.f2.f64), float(c.f3.f64), float(c.f4.f64)});
    Identity(c.r3.u32);
  });
  std::vector<float> lengths;
  // The double records the length but scales nothing, which leaves the sprite's three diagonal
  // elements equal for the check below.
  Double(slots::MatrixScaleColumn2, [&](PPCContext& c, uint8_t*) { lengths.push_back(float(c.f1.f64)); });
  Draw(0);
  EXPECT_EQ(lengths, (std::vector<float>{1.5f, 1.5f})) << "each sprite is the item's flash length long";
  // Under identity frames a sprite is s = 2 times the item scale 2 on each axis.
  for (uint32_t slot : {2u, 3u})
    for (uint32_t a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(ReadF32(Mat(slot) + 20 * a), 4.0f) << slot << " " << a;
  ASSERT_EQ(along.size(), 2u);  // node 2's sprite and model B's node 4
  for (const auto& args : along)
    EXPECT_EQ(args, (std::vector<float>{0.0f, P(0, 0) - 1.0f, P(0, 1) - 2.0f, P(0, 2) - 4.0f}));
  // Pins P to known numbers, so the comparison with P above cannot pass on a wrong position: the
  // line from the aim point is (5.25, 5, 8).
  EXPECT_EQ(P(0, 1), 7.0f);
  EXPECT_EQ(P(0, 2), 12.0f);
}

// Node 4 turns about z in part slot 3 and node 5 about x in slot 4, both under the root. Code 18
// in state 1 turns node 4 by (2 + 12) x 0.5 = 7 at 2 ticks; in state 0 its angle follows the 3
// loaded rounds instead, 3 x 0.25 = 0.75. Node 5 has the same angle at 2 and 4 ticks and none at
// 6.
TEST_F(HeldItemDrawTest, ModelAPartsTurnWithTheStepCounter) {
  struct Case {
    int32_t code, state, ticks, loaded;
    float angle4, angle5;
  };
  const Case cases[] = {
      {18, 1, 2, 3, (2 + 12) * 0.5f, 2 * 0.125f},
      {18, 0, 2, 3, 3 * 0.25f, 0.0f},
      {kPlainCode, 1, 4, 3, 4 * 0.5f, 2 * 0.125f},
      {kPlainCode, 1, 6, 3, 0.0f, 0.0f},
      {kPlainCode, 3, 2, 3, 0.0f, 0.0f},
  };
  const uint32_t t = 0x40DD0000, expect = 0x40DD0100;
  for (const Case& c : cases) {
    Model(0, 8, 5, kModelA, {4, 5});
    Item(c.code, 0x800);
    WriteU32(Block(0) + 8, uint32_t(c.code));
    WriteU32(Block(0) + 44, uint32_t(c.state));
    WriteU32(Block(0) + 40, uint32_t(c.ticks));
    WriteU32(Block(0) + 52, uint32_t(c.loaded));
    Draw(0);
    // Arguments go by position, so the 0 holds the integer register that the float argument skips.
    // The translation is set after the rotation and is therefore not turned itself.
    Call(slots::MatrixRotationZ, {0, t}, {c.angle4});
    Call(slots::MatrixSetTranslation, {Data(4), t});
    Call(slots::MatrixMultiplyAlt, {Mat(0), t, expect});
    ExpectMatrix(Mat(3), expect, "node 4, code " + std::to_string(c.code) + " state " + std::to_string(c.state));
    Call(slots::MatrixRotationX, {0, t}, {c.angle5});
    Call(slots::MatrixSetTranslation, {Data(5), t});
    Call(slots::MatrixMultiplyAlt, {Mat(0), t, expect});
    ExpectMatrix(Mat(4), expect, "node 5, code " + std::to_string(c.code) + " ticks " + std::to_string(c.ticks));
  }
}

// Node 6 leads to part slot 5 and node 7 to slot 6, through the numbers that the part lookup
// double returns. Those numbers may be -1 or lie past the model's part count, and neither may lead
// to a write.
TEST_F(HeldItemDrawTest, TurningPartAndSlideUseTheirPartSlots) {
  std::vector<std::vector<float>> axis_calls;
  Double(slots::ObjectGeometryLeaf, [&](PPCContext& c, uint8_t*) {
    axis_calls.push_back({float(c.f1.f64), float(c.f2.f64), float(c.f3.f64), float(c.f4.f64)});
    Identity(c.r3.u32);
  });
  const uint32_t t = 0x40DD0000, expect = 0x40DD0100;
  // With node 28: a turn about its axis; 23 and 30 have the shorter bound.
  for (int32_t held : {kPlainCode, 23}) {
    axis_calls.clear();
    Model(0, 35, 8, 0, {6, 7, 28});
    // Node 28 holds a second point after its offset, and the axis is the first point less the
    // second: (28, 14, -1) - (1, 4, 2) = (27, 10, -3).
    WriteF32(Data(28) + 12, 1.0f);
    WriteF32(Data(28) + 16, 4.0f);
    WriteF32(Data(28) + 20, 2.0f);
    Item(held, 0x800);
    WriteU32(Block(0) + 8, uint32_t(held));
    WriteU32(Block(0) + 24, 1);
    Draw(0);
    ASSERT_EQ(raise_->count(), 1u);
    EXPECT_EQ(raise_->last().r[1], 1u);  // the turning input
    ASSERT_EQ(axis_calls.size(), 1u);
    const float bound = held == 23 ? 0.75f : 0.5f;
    // The angle is 3.25 less the bound, with 0.25 coming from the raise step: 2.75 for the plain
    // code and 2.5 for code 23.
    EXPECT_EQ(axis_calls[0], (std::vector<float>{1.0f * ((0.25f + 3.0f) - bound), 27.0f, 10.0f, -3.0f}));
    // The turn's matrix carries node 6's offset; the slide's z moves back by +544.
    EXPECT_EQ(ReadF32(Mat(5) + 48), P(0, 0) + 2.0f * 6.0f);
    Call(slots::MatrixTranslation, {Data(7), t});
    WriteF32(t + 56, ReadF32(t + 56) - 0.5f);
    Call(slots::MatrixMultiplyAlt, {Mat(0), t, expect});
    ExpectMatrix(Mat(6), expect, "slide");
  }
  // Without node 28: the Y turn by the ramp; a part that is not found is not stored.
  Model(0, 20, 8, 0, {6, 7});
  part7_ = -1;
  Draw(0);
  // The count is still the one from the last pass of the loop, so this draw asked for no turn
  // about an axis.
  EXPECT_TRUE(axis_calls.size() == 1u);
  Call(slots::MatrixRotationYTranslation, {Data(6), 0, t}, {0.25f});
  Call(slots::MatrixMultiply, {Mat(0), t, expect});
  ExpectMatrix(Mat(5), expect, "Y turn");
  EXPECT_TRUE(IsIdentity(Mat(6)));
  // Part slots past the model's count are not written either.
  Model(0, 20, 5, 0, {6, 7});
  part6_ = 5;
  part7_ = 6;
  WriteF32(Mat(5), 42.0f);
  Draw(0);
  // The model has 5 parts, slots 0 to 4, so slot 5 lies beyond the matrices it requested and must
  // keep the 42.
  EXPECT_EQ(ReadF32(Mat(5)), 42.0f);
}

// The neighbours that are built run for real: the sway spline (at t = 0 it
// gives ring[i]), the look and aim frames, the turning ramp and the
// ejected piece, which starts at the world-space matrix of this frame.
TEST_F(HeldItemDrawTest, WithTheBuiltNeighbours) {
  Model(0, 20, 8, 0, {6});
  for (rex::GuestFunctionSlot* slot : SlotList{&slots::Vec3CatmullRom,
                                       &slots::MatrixLookAtAlt, &slots::MatrixOrientAlongWithRollScaled,
                                       &slots::HandEffectDraw, &slots::StepHandRaise})
    rex::ClearDouble(*slot);
  const float ring_points[3][3] = {{1, 2, 3}, {0, 0, 1}, {0, 1, 0}};
  // The points go to place 1 of each ring because the ring index is 1. The spline's four control
  // points then start at place 0, and at t = 0 it returns the second of them.
  for (uint32_t ring = 0; ring < 3; ++ring)
    for (uint32_t c = 0; c < 3; ++c) WriteF32(Block(0) + 272 + 48 * ring + 12 * 1 + 4 * c, ring_points[ring][c]);
  WriteF32(Block(0) + 420, 0.0f);
  WriteF32(0x820036A0, 0.125f);  // the ramp's rise per tick
  WriteU32(Block(0) + 24, 1);
  // The aim point straight behind P.
  WriteF32(Block(0) + 464, 6.75f);  // P.x: the other hand's item shifts this one
  WriteF32(Block(0) + 468, 7.0f);
  WriteF32(Block(0) + 472, 11.0f);
  ItemTableBuilder items(base());
  WriteU32(ItemTableBuilder::InfoAddress(kPlainCode) + 40, 0x40DBE000);  // an ejected piece
  WriteU8(Block(0) + 20, 1);
  WriteF32(kDrawPlayer + 376, -3.0f);
  DoubleReturning(slots::CountPlayers, 1);
  Draw(0);
  EXPECT_EQ(P(0, 0), 6.75f);
  EXPECT_EQ(P(0, 1), 7.0f);
  EXPECT_EQ(P(0, 2), 12.0f);
  // M is a rotation: unit rows.
  for (uint32_t row = 0; row < 3; ++row) {
    // A scale or a skew brought in by the look or aim frame would change a row's length. A
    // tolerance is needed here because the real routines normalise with rounding.
    float len = 0;
    for (uint32_t c = 0; c < 3; ++c) len += ReadF32(Block(0) + 560 + 16 * row + 4 * c) * ReadF32(Block(0) + 560 + 16 * row + 4 * c);
    EXPECT_NEAR(len, 1.0f, 1e-5f) << row;
  }
  EXPECT_EQ(ReadF32(Block(0) + 540), 0.125f);
  const uint32_t t = 0x40DD0000, expect = 0x40DD0100;
  Call(slots::MatrixRotationYTranslation, {Data(6), 0, t}, {0.125f});
  Call(slots::MatrixMultiply, {Mat(0), t, expect});
  ExpectMatrix(Mat(5), expect, "turning part");
  // Looks through the 20 piece records of 104 bytes for the one whose word at + 100 is the item's
  // piece, as the place that was chosen is not part of the check.
  uint32_t piece = 0;
  for (uint32_t r = 0x82F1E8C8; r < 0x82F1E8C8 + 20 * 104; r += 104)
    if (ReadU32(r + 100) == 0x40DBE000) piece = r;
  ASSERT_NE(piece, 0u);
  EXPECT_EQ(ReadF32(piece), -3.0f);  // the floor from the player's +376
  EXPECT_EQ(ReadF32(piece + 4), ReadF32(Block(0) + 672));
  // 12 in view space plus the view's 10: the piece starts from this frame's world matrix and not
  // from the view-space one.
  EXPECT_EQ(ReadF32(piece + 12), 22.0f);
}

// A launch starts at the flash point this frame's model phase wrote.
TEST_F(HeldItemDrawTest, LaunchStartsAtTheFlashPointJustWritten) {
  Model(0, 8, 5, 0, {3});
  Item(24, 0x800);
  WriteU32(Block(0) + 8, 24);
  WriteU8(Block(0) + 20, 1);
  rex::ClearDouble(slots::HandLaunchObject);
  DoubleReturning(slots::CountPlayers, 1);
  // A fixed direction along z stands in for the shot's spread, so the launch needs no random
  // draws.
  Double(slots::ShotEffectTransform, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(b, c.r4.u32 + 4 * i, i == 2 ? 1.0f : 0.0f);
  });
  DoubleReturning(slots::GetPlayerBodyObject, 0x40DBD000);
  DoubleReturning(slots::CurrentPlayerSubRecord1328, 0x40DBD000 + 12);
  DoubleReturning(slots::IsNetworkGame, 0);
  DoubleReturning(slots::GetCurrentPlayerIndex, 0);
  DoubleReturning(slots::SpawnObjectFromModel, 0x40DBC000);
  std::vector<float> start;
  // The start is copied during the call, because the pointer in r4 need not stay valid after the
  // launch returns.
  Double(slots::PlaceObjectFromPlayer, [&](PPCContext& c, uint8_t*) {
    for (uint32_t i = 0; i < 3; ++i) start.push_back(ReadF32(c.r4.u32 + 4 * i));
  });
  Draw(0);
  ASSERT_EQ(start.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(start[i], ReadF32(Block(0) + 752 + 4 * i)) << i;
  // Rules out a pass in which the flash point was never written and both sides are zero.
  EXPECT_NE(ReadF32(Block(0) + 752), 0.0f);
}

// The hand's buffer at + 800 holds 32 words and ends at + 928 of a 936-byte block. Forty words
// would reach + 960, into the next hand's block, so they must go to a second pool block of 160
// bytes.
TEST_F(HeldItemDrawTest, ModelWithMoreStateWordsThanTheHandHoldsUsesAPoolBlock) {
  LogCapture logs;
  Model(0, 35, 8, 0, {1, 32, 33, 34});
  states_words_ = 40;
  WriteU32(kDrawPlayer + 1348, 3);  // lights node 29 only; 32..34 are set to 0
  // A marker other than the hand's 0xEEEE fills the pool block, so the zeros checked below must
  // have been written by the draw and the two buffers cannot be confused.
  for (uint32_t i = 0; i < 40; ++i) WriteU32(kDrawPoolStates + 4 * i, 0xDDDD);
  const uint32_t next_block = Block(0) + 936;
  const uint32_t after = ReadU32(next_block);
  Draw(0);
  EXPECT_TRUE(logs.Contains("needs 40 node state words"));
  ASSERT_EQ(alloc_->count(), 2u);
  EXPECT_EQ(alloc_->calls[1].r[0], 40u * 4u);
  EXPECT_EQ(ReadU32(Block(0) + 768 + 16), kDrawPoolStates);
  EXPECT_EQ(ReadU32(kDrawPoolStates + 4 * StateOffset(32)), 0u);
  EXPECT_EQ(ReadU32(kDrawPoolStates + 4 * StateOffset(1)), 0u);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(ReadU32(Block(0) + 800 + 4 * i), 0xEEEEu) << i;
  EXPECT_EQ(ReadU32(next_block), after);

  // 32 words fit the hand's own buffer.
  Model(0, 35, 8, 0, {1});
  states_words_ = 32;
  Draw(0);
  // One request means that just the part matrices came from the pool.
  EXPECT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(ReadU32(Block(0) + 768 + 16), Block(0) + 800);
}

}  // namespace
}  // namespace tb::test
