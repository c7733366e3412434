// The character showcase: the presentation's model, pose and camera, the
// fade of its texts over the 180 ticks, and the two roads' lines.
#include <array>

#include "character_models/character_models.h"
#include "player_control/menu_text_draws.h"
#include "ai_commands/ai_commands.h"
#include "characters/characters.h"
#include "characters/character_bodies.h"
#include "front_end_setup/later_screens.h"
#include "game_audio/game_audio.h"
#include "game_menus/game_menus.h"
#include "render_front/render_front.h"
#include "support/later_screens_bench.h"
#include "game_state.h"
#include "player_control/player_control.h"

namespace {

using namespace tb;

class ShowcaseTest : public tb::test::LaterScreensBench {
 protected:
  void SetUp() override {
    LaterScreensBench::SetUp();
    Record(slots::DrawSelectionBar);
    InstallAll();
  }
  // One draw at the tick: the texts' alpha bytes, and whether the model drew.
  std::pair<std::vector<uint32_t>, size_t> DrawAt(int32_t tick) {
    ClearCalls();
    WriteU32(kScreenTicks, static_cast<uint32_t>(tick));
    Call(slots::FrontEndScreen25Draw);
    std::vector<uint32_t> alphas;
    for (const auto& c : Calls("DrawMenuTextBlock")) alphas.push_back(c.u(8) & 0xFF);
    return {alphas, Count("DrawModel")};
  }
};

TEST_F(ShowcaseTest, TheTextsFadeInHoldAndFadeOut) {
  ShowcaseRows({{1, 3}});
  WriteU32(kShowcaseFromStage, 1);
  Call(slots::FrontEndScreen25Enter);
  struct Case {
    int32_t tick;
    uint32_t alpha;
    size_t models;
  };
  // 151 fades by the slope times 29: 29 / 30 x 255 truncates to 246.
  for (const Case& c : {Case{0, 0, 2}, Case{29, 246, 2}, Case{30, 255, 2}, Case{150, 255, 2}, Case{151, 246, 2},
                        Case{180, 0, 2}}) {
    const auto [alphas, models] = DrawAt(c.tick);
    ASSERT_EQ(alphas.size(), 2u) << c.tick;
    EXPECT_EQ(alphas[0], c.alpha) << "tick " << c.tick;
    EXPECT_EQ(models, c.models) << "tick " << c.tick;  // the body pass and the head pass
  }
  const auto [alphas, models] = DrawAt(181);
  EXPECT_TRUE(alphas.empty());
  EXPECT_EQ(models, 0u);
}

TEST_F(ShowcaseTest, TheHeadPassNeedsAHeadModelWithATechniqueSet) {
  constexpr uint32_t kHead = 0x42580000;
  ShowcaseRows({{1, 3}});
  WriteU32(kShowcaseFromStage, 1);
  Call(slots::FrontEndScreen25Enter);
  struct Case {
    uint32_t model, set;
    size_t models;
  };
  for (const Case& c : {Case{kHead, 0, 1}, Case{kHead, 0x77, 2}, Case{0, 0, 1}}) {
    WriteU32(kHead + 40, c.set);
    Record(slots::BodyModelOf, [&c](PPCContext& x, uint8_t*) { x.r3.u64 = x.r3.u32 == 3 ? c.model : kShowModelData; });
    EXPECT_EQ(DrawAt(60).second, c.models) << c.set;
    EXPECT_EQ(Count("SetModelDrawParameter"), c.models - 1) << c.set;
  }
}

// The head pass switches the head's two techniques by the model's nodes: the
// node the data's fifth node word names holds a record whose word at +8 is
// a list of two nodes, the second for switch A and the first for switch B,
// each on while its node's state is not 0. A missing node switches nothing.
TEST_F(ShowcaseTest, TheHeadPassSwitchesItsTechniquesByTheListedNodes) {
  constexpr uint32_t kHead = 0x42580000, kRecord = 0x42590000, kList = 0x42590100;
  const auto node = [](uint32_t i) { return kNodes + 32 * i; };
  ShowcaseRows({{1, 3}});
  WriteU32(kShowcaseFromStage, 1);
  Call(slots::FrontEndScreen25Enter);
  WriteU32(kHead + 40, 0x77);
  Record(slots::BodyModelOf, [](PPCContext& x, uint8_t*) { x.r3.u64 = x.r3.u32 == 3 ? kHead : kShowModelData; });
  using Select = std::array<uint32_t, 3>;  // set, technique name, on
  const std::vector<Select> body = {{0x1234, kTechniqueNameA, 0}, {0x1234, kTechniqueNameB, 0}};
  struct Case {
    uint32_t first_node, record, l0, l1, s0, s1;
    std::vector<Select> head;
  };
  const Case cases[] = {
      {node(2), kRecord, node(3), node(4), 0, 1, {{0x77, kTechniqueSwitchA, 1}, {0x77, kTechniqueSwitchB, 0}}},
      {node(2), kRecord, node(3), node(4), 5, 0, {{0x77, kTechniqueSwitchA, 0}, {0x77, kTechniqueSwitchB, 1}}},
      {node(2), kRecord, node(3), 0, 1, 1, {{0x77, kTechniqueSwitchB, 1}}},
      {node(2), kRecord, 0, node(4), 1, 1, {{0x77, kTechniqueSwitchA, 1}}},
      {node(2), 0, node(3), node(4), 1, 1, {}},
      {0, kRecord, node(3), node(4), 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "node " << c.first_node << " record " << c.record << " list " << c.l0 << ","
                                    << c.l1 << " states " << c.s0 << "," << c.s1);
    WriteU32(kShowNodes + 16, c.first_node);
    WriteU32(kNodeStates + 4 * 2, c.record);
    WriteU32(kRecord + 8, kList);
    WriteU32(kList, c.l0);
    WriteU32(kList + 4, c.l1);
    WriteU32(kNodeStates + 4 * 3, c.s0);
    WriteU32(kNodeStates + 4 * 4, c.s1);
    EXPECT_EQ(DrawAt(60).second, 2u);
    std::vector<Select> selects;
    for (const auto& call : Calls("SelectShaderTechnique")) selects.push_back({call.u(3), call.u(4), call.u(5) & 0xFF});
    std::vector<Select> expected = body;
    expected.insert(expected.end(), c.head.begin(), c.head.end());
    EXPECT_EQ(selects, expected);
    const auto models = Calls("DrawModel");
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[1].u(3), kShowModel);
    EXPECT_EQ(models[1].u(9), 8u);  // the head pass
  }
}

// The body's and the head's technique sets are their data's word at +40,
// or at +32 in the other graphics mode.
TEST_F(ShowcaseTest, TheGraphicsModePicksTheTechniqueSets) {
  constexpr uint32_t kHead = 0x42580000;
  ShowcaseRows({{1, 3}});
  WriteU32(kShowcaseFromStage, 1);
  Call(slots::FrontEndScreen25Enter);
  WriteU32(kHead + 32, 0x88);
  WriteU32(kHead + 40, 0x77);
  Record(slots::BodyModelOf, [](PPCContext& x, uint8_t*) { x.r3.u64 = x.r3.u32 == 3 ? kHead : kShowModelData; });
  for (auto [mode, body, head] : {std::tuple{0u, 0x1234u, 0x77u}, std::tuple{1u, 0x4321u, 0x88u}}) {
    SCOPED_TRACE(mode);
    WriteU8(kGraphicsMode, static_cast<uint8_t>(mode));
    EXPECT_EQ(DrawAt(60).second, 2u);
    std::vector<uint32_t> sets;
    for (const auto& call : Calls("SelectShaderTechnique")) sets.push_back(call.u(3));
    EXPECT_EQ(sets, (std::vector<uint32_t>{body, body}));
    ASSERT_EQ(Count("SetModelDrawParameter"), 1u);
    EXPECT_EQ(Calls("SetModelDrawParameter")[0].u(3), head);
  }
}

TEST_F(ShowcaseTest, OnlyScreenFivesRoadShowsTheFirstLine) {
  ShowcaseRows({{1, -1, {100, 101, 102}}});
  for (auto [from_stage, lines] : {std::pair{1u, std::vector<std::string>{"T101", "T102"}},
                                   std::pair{0u, std::vector<std::string>{"T100", "T101", "T102"}}}) {
    WriteU32(kShowcaseFromStage, from_stage);
    Call(slots::FrontEndScreen25Enter);
    ClearCalls();
    WriteU32(kScreenTicks, 60);
    Call(slots::FrontEndScreen25Draw);
    std::vector<std::string> texts;
    for (const auto& c : Calls("DrawMenuTextBlock")) texts.push_back(c.text);
    EXPECT_EQ(texts, lines);
    // Centred on 315: a width of 100 spans 265 to 366 for its bar.
    const auto bars = Calls("DrawSelectionBar");
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars[0].s(3), 265);
    EXPECT_EQ(bars[0].s(5), 366);
    EXPECT_EQ(Count("DrawModel"), 1u);  // no head: the body pass only
  }
}

TEST_F(ShowcaseTest, EnterPicksThePoseBodyAndHeadAndStartsTheMusicOnTheStageRoadsFirstRow) {
  Poses({{4, 0.5f, 1.5f, 7}, {9, 2.0f, 3.0f, 0}});
  ShowcaseRows({{22, -97}, {22, 3}});
  WriteU32(kAiAnimationTable + 4 * 9, 0x42700000);
  // mirror bit (second answer odd), pose 1 (u = 2 x 0 + 1), body variant 4.
  random_ = {0, 1, 1, 0, 0, 2};
  WriteU32(kShowcaseFromStage, 1);
  Call(slots::FrontEndScreen25Enter);
  EXPECT_EQ(ReadU32(kShowcasePoseCount), 2u);
  EXPECT_EQ(ReadU32(kShowcasePose), 1u);
  const auto start = Calls("AnimStart");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].u(4), 0x42700000u);
  EXPECT_EQ(start[0].u(5), 1u);
  EXPECT_FLOAT_EQ(start[0].f[0], 2.0f);
  const auto made = Calls("CreateCharacterModelPlain");
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].u(3), 5u);    // body 22's fifth variant
  EXPECT_EQ(made[0].s(4), 78);    // with its own head, not a random one
  EXPECT_EQ(Count("RandomHeadForBody"), 0u);
  EXPECT_EQ(ReadU32(kShowcaseModel), kShowModel);
  EXPECT_EQ(ReadU32(kShowFirstFrame), 1u);
  ASSERT_EQ(Count("PlayMusicCue"), 1u);
  EXPECT_EQ(Calls("PlayMusicCue")[0].u(4), 2u);

  ClearCalls();
  WriteU32(kShowcaseStep, 1);
  Call(slots::FrontEndScreen25Enter);
  EXPECT_EQ(Count("PlayMusicCue"), 0u);  // later rows leave the music alone
}

TEST_F(ShowcaseTest, AnEmptyPoseListStartsNoPose) {
  Poses({});
  Call(slots::FrontEndScreen25Enter);
  EXPECT_EQ(ReadU32(kShowcasePoseCount), 0u);
  EXPECT_EQ(Count("AnimStart"), 0u);
  EXPECT_EQ(Count("Screen25ItemOffHook"), 0u);
  EXPECT_EQ(ReadU32(kShowcaseModel), kShowModel);  // the character still stands there
}

TEST_F(ShowcaseTest, TheFirstFrameSeedsTheCameraFromTheRoot) {
  Call(slots::FrontEndScreen25Enter);
  WriteU32(kScreenTicks, 0);
  WriteF32(tb::kTemplate264, 0.5f);
  WriteF32(tb::kConst37C8, 0.0f);
  WriteF32(tb::kSmoothScale, 1.0f);
  Call(slots::FrontEndScreen25Draw);
  // T starts at (0, root y, 0): d = (1, 0, 3); one tick of zero damping
  // leaves V1 = d, and the target steps by it.
  EXPECT_FLOAT_EQ(ReadF32(kShowTarget), 1.0f);
  EXPECT_FLOAT_EQ(ReadF32(kShowTarget + 4), 2.0f);
  EXPECT_FLOAT_EQ(ReadF32(kShowTarget + 8), 3.0f);
  EXPECT_EQ(ReadU32(kShowFirstFrame), 0u);
  EXPECT_EQ(Count("AnimUpdateMatrices"), 2u);  // the root pose and the view pose
}

// Each entry starts a new pan over whatever the last one left: with every
// random draw 0, the distance from and to the image's base distance, the
// angles at minus half of their turns and the height at minus its offset.
TEST_F(ShowcaseTest, EnterStartsANewPanOverTheLastOnesValues) {
  WriteF32(tb::kImageHalf, 0.5f);
  WriteF32(tb::kConst3D74, 7.0f);
  WriteF32(tb::kFullTurnRadians, 6.0f);
  WriteF32(tb::kConst61D8, 2.0f);
  WriteF32(tb::kConstB80, 5.0f);
  for (uint32_t word : {kShowB0, kShowB1, kShowA0, kShowA1, kShowC0}) WriteF32(word, 1234.0f);
  Call(slots::FrontEndScreen25Enter);
  EXPECT_FLOAT_EQ(ReadF32(kShowB0), 7.0f);
  EXPECT_FLOAT_EQ(ReadF32(kShowB1), 7.0f);
  EXPECT_FLOAT_EQ(ReadF32(kShowA0), -3.0f);
  EXPECT_FLOAT_EQ(ReadF32(kShowA1), -1.0f);
  EXPECT_FLOAT_EQ(ReadF32(kShowC0), -5.0f);
}

TEST_F(ShowcaseTest, LeaveReturnsTheModel) {
  Call(slots::FrontEndScreen25Enter);
  ClearCalls();
  Call(slots::FrontEndScreen25Leave);
  ASSERT_EQ(Count("ModelRecordClearHeader"), 1u);
  EXPECT_EQ(Calls("ModelRecordClearHeader")[0].u(3), kShowModel);
}

// Bodies with variants: body 22 picks one of its four by the draw modulo
// five (none on 0), each with its own head; bodies 16 and 9 switch on an
// odd draw. A random head is asked for the body picked.
TEST_F(ShowcaseTest, EnterPicksTheBodysVariantAndItsHead) {
  struct Case {
    int32_t body, head;
    std::vector<uint32_t> draws;  // after the mirror bit's two and the pose's two
    int32_t made_body, made_head;
    std::vector<uint32_t> random_heads;  // bodies RandomHeadForBody was asked for
  };
  const Case cases[] = {
      {22, 3, {0, 0}, 22, 3, {}},     {22, 3, {1, 0}, 23, 75, {}},   {22, 3, {0, 1}, 24, 75, {}},
      {22, 3, {1, 1}, 25, 75, {}},    {22, 3, {0, 2}, 5, 78, {}},    {22, 3, {1, 2}, 22, 3, {}},
      {16, 3, {0, 1}, 79, 3, {}},     {16, 3, {1, 0}, 16, 3, {}},    {9, 3, {0, 1}, 8, 3, {}},
      {9, 3, {1, 2}, 9, 3, {}},       {16, -97, {0, 1}, 79, 60, {79}}, {7, 3, {1, 1}, 7, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "body " << c.body << " draws " << c.draws[0] << "," << c.draws[1]);
    ShowcaseRows({{c.body, c.head}});
    random_ = {0, 0, 0, 0};
    random_.insert(random_.end(), c.draws.begin(), c.draws.end());
    next_random_ = 0;
    ClearCalls();
    Call(slots::FrontEndScreen25Enter);
    const auto made = Calls("CreateCharacterModelPlain");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].s(3), c.made_body);
    EXPECT_EQ(made[0].s(4), c.made_head);
    EXPECT_EQ(static_cast<int32_t>(ReadU32(kShowcaseHead)), c.made_head);
    std::vector<uint32_t> asked;
    for (const auto& r : Calls("RandomHeadForBody")) asked.push_back(r.u(3));
    EXPECT_EQ(asked, c.random_heads);
  }
}

// The pan's angle is kept within a turn: below zero a full turn is added.
TEST_F(ShowcaseTest, ThePansAngleBelowZeroGainsAFullTurn) {
  WriteF32(tb::kFullTurnRadians, 6.0f);
  Call(slots::FrontEndScreen25Enter);
  for (auto [from, shown] : {std::pair{-1.0f, 5.0f}, std::pair{0.0f, 0.0f}, std::pair{1.0f, 1.0f}}) {
    WriteF32(kShowA0, from);
    WriteF32(kShowA1, from);
    WriteU32(kScreenTicks, 0);
    Call(slots::FrontEndScreen25Draw);
    EXPECT_EQ(ReadF32(kShowA), shown) << from;
  }
}

// The body's and the head's model words from the body table, each loaded
// first; head 0 is a head like any other, a negative head none.
TEST_F(ShowcaseTest, EnterLoadsTheBodyAndAnyHeadIncludingHeadZero) {
  std::vector<std::pair<int32_t, uint32_t>> loaded;
  Record(slots::EnsureBodyModelLoaded, [&loaded](PPCContext& c, uint8_t*) { loaded.push_back({c.r3.s32, c.r4.u32}); });
  InstallAll();
  WriteU32(kBodyModelTable, 0x4400);
  WriteU32(kBodyModelTable + 36, 0x4401);
  WriteU32(kBodyModelTable + 36 * 2, 0x4402);
  struct Case {
    int32_t head;
    uint32_t head_word;
    std::vector<std::pair<int32_t, uint32_t>> loads;
  };
  const Case cases[] = {{0, 0x4400, {{1, kConst3680}, {0, kConst3BD0}}},
                        {2, 0x4402, {{1, kConst3680}, {2, kConst3BD0}}},
                        {-1, 0, {{1, kConst3680}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    ShowcaseRows({{1, c.head}});
    loaded.clear();
    ClearCalls();
    Call(slots::FrontEndScreen25Enter);
    const auto made = Calls("CreateCharacterModelPlain");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ((std::vector<uint32_t>{made[0].u(3), made[0].u(4), made[0].u(5), made[0].u(6), made[0].u(7)}),
              (std::vector<uint32_t>{1, static_cast<uint32_t>(c.head), 0x4401, c.head_word, 0}));
    EXPECT_EQ(loaded, c.loads);
  }
}

}  // namespace
