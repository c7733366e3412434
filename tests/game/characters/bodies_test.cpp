// Character bodies and heads: model files, the model with its head, the
// head and body choices and the guards of a stage's set-up.
#include "ai_commands/ai_commands.h"
#include "character_models/character_models.h"
#include "characters/characters.h"
#include "characters/character_bodies.h"
#include "consolelib/crt.h"
#include "core_matrix/matrix.h"
#include "core_random/core_random.h"
#include "players/modifier_records.h"
#include "game_pools/pools.h"
#include "game_resource_startup/resource_startup.h"
#include "render_models/render_models.h"
#include "scene/scene.h"
#include "stage_objects/stage_objects.h"
#include "support/call_log.h"
#include "support/guest_bench.h"
#include "world_geometry/world_geometry.h"

namespace {

using namespace tb;
using namespace tb::test;

// Address of entry n. As used below, an entry holds the header address at +0, the name at +4, two
// words for the header at +8 and +12, scales at +16 and +20, a byte at +24 that selects the head
// list and one at +25 for a body with its own head.
constexpr uint32_t Entry(uint32_t n) { return kBodyModelTable + kBodyModelEntrySize * n; }

// Body 3 and head 40 with their headers and node lists, enough to run CreateCharacterModel against
// recorded doubles. alloc_result_ and refuse_attach_ let a test make the allocation or the
// attachment fail.
class BodiesBench : public GuestBench {
 protected:
  static constexpr uint32_t kBodyHeader = 0x31000000;
  static constexpr uint32_t kHeadHeader = 0x31001000;
  static constexpr uint32_t kBodyNodes = 0x31002000;  // special-node list of the body
  static constexpr uint32_t kHeadNodes = 0x31003000;
  static constexpr uint32_t kModel = 0x32000000;
  static constexpr uint32_t kAttach = 0x31004000;
  static constexpr uint32_t kOptional = 0x31005000;
  static constexpr uint32_t kState = 0x32001000;
  static constexpr uint32_t kMountState = 0x32001100;  // the attachment node's

  void SetUp() override {
    GuestBench::SetUp();
    WriteU32(Entry(3), kBodyHeader);
    // The model scale is this value times the 1.5 written below, 3.0 in all; an active size
    // modifier multiplies it by the 4.0 as well, giving 12.0.
    WriteF32(Entry(3) + 16, 2.0f);
    WriteF32(Entry(3) + 20, 0.5f);
    WriteU32(Entry(40), kHeadHeader);
    WriteF32(0x82003760, 1.5f);
    WriteF32(0x82003720, 4.0f);
    WriteU32(kBodyHeader + 8, kBodyNodes);
    // The fifth word of the body's node list is the place where a head hangs; zero there means the
    // body cannot take one.
    WriteU32(kBodyNodes + 16, kAttach);
    // State counts: 30 for the body and 12 for the head, so a model with both needs 42.
    WriteU16(kBodyHeader + 20, 30);
    WriteU32(kHeadHeader, 0x31006000);  // loaded; its first node
    WriteU32(kHeadHeader + 8, kHeadNodes);
    WriteU32(kHeadNodes, kOptional);
    WriteU16(kHeadHeader + 12, 1);
    WriteU16(kHeadHeader + 20, 12);
    // A recognisable value that lets a test tell a state that was switched off (0) from one left
    // alone.
    WriteU32(kState, 0x12345678);
    // CharacterModelAttachPart is given the model without its body, so the body's header has to be
    // reached through this word.
    WriteU32(kModel + 8, kBodyHeader);
    DoubleReturning(slots::IsModifierActiveForCurrentPlayer, 0);
    // The mount gets a state of its own. Sharing kState with the optional part would mix up the
    // two things the tests look at: whether the head was taken and whether its part was switched
    // off.
    Double(slots::ModelNodeState, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 == kAttach ? kMountState : kState; });
    log_.Watch(*this, {&slots::EnsureBodyModelLoaded, &slots::ModelPrepareStates, &slots::AllocAnimatedModel,
                       &slots::StoreFloatAt20, &slots::AnimSetRootScale, &slots::ModelInitNodeStates,
                       &slots::CrtDebugPrint});
    // An attachment that takes the head names it in the mount's state.
    log_.Watch(*this, slots::ModelAttachSubModel, [this](PPCContext& c, uint8_t* b) {
      Store32(b, kMountState, refuse_attach_ ? 0 : c.r6.u32);
    });
    log_.Watch(*this, slots::AllocAnimatedModel, [this](PPCContext& c, uint8_t* b) {
      // The body's count is raised just for the allocation and put back afterwards, so it has to
      // be sampled inside the call; later it reads 30 again.
      states_at_alloc_ = Load16(b, kBodyHeader + 20);
      c.r3.u64 = alloc_result_;
    });
  }

  // The body is fixed at 3. A negative head goes through uint32_t first, so -1 arrives as
  // 0xFFFFFFFF with the upper half of the register clear. A reuse of 0 asks for a new model.
  CallResult Create(int32_t head, uint32_t head_header, uint32_t keep, uint32_t reuse = 0) {
    return Call(slots::CreateCharacterModel,
                {3, static_cast<uint64_t>(static_cast<uint32_t>(head)), kBodyHeader, head_header, keep, reuse});
  }

  CallLog log_;
  uint32_t alloc_result_ = kModel;
  uint16_t states_at_alloc_ = 0;
  bool refuse_attach_ = false;
};

TEST_F(BodiesBench, ModelWithHeadHangsTheHeadAndSwitchesItsOptionalPartOff) {
  ASSERT_EQ(Create(40, kHeadHeader, 0).u32(), kModel);
  EXPECT_EQ(states_at_alloc_, 42u);                  // room for body and head
  EXPECT_EQ(ReadU16(kBodyHeader + 20), 30u);         // back to the body's own count
  EXPECT_EQ(log_.Calls("StoreFloatAt20")[0].f[0], 3.0);
  EXPECT_EQ(log_.Calls("AnimSetRootScale")[0].f[0], 0.5);
  const auto attach = log_.Calls("ModelAttachSubModel");
  ASSERT_EQ(attach.size(), 1u);
  EXPECT_EQ(attach[0].r[0], kModel);
  EXPECT_EQ(attach[0].r[1], kBodyHeader);
  EXPECT_EQ(attach[0].r[2], kAttach);
  EXPECT_EQ(attach[0].r[3], kHeadHeader);
  // The head's node states are filled starting from its first node, the word at the start of its
  // header.
  EXPECT_EQ(log_.Calls("ModelInitNodeStates")[0].r[1], 0x31006000u);
  const auto loads = log_.Calls("EnsureBodyModelLoaded");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[0].r[1], 0x82003680u);  // body prefix
  EXPECT_EQ(loads[1].r[0], 40u);
  EXPECT_EQ(loads[1].r[1], 0x82003BD0u);  // head prefix
  // With keep at 0 and one optional part counted at +12 of the head's header, the state of that
  // part is cleared.
  EXPECT_EQ(ReadU32(kState), 0u);

  // Kept, or a head without optional parts: nothing switched off.
  for (auto [keep, count] : {std::pair{1u, 1u}, std::pair{0u, 0u}}) {
    // The creation above cleared this word, so it is set again before each case.
    WriteU32(kState, 0x12345678);
    WriteU16(kHeadHeader + 12, static_cast<uint16_t>(count));
    Create(40, kHeadHeader, keep);
    EXPECT_EQ(ReadU32(kState), 0x12345678u);
  }
}

TEST_F(BodiesBench, BodyAloneForNoHeadABuiltInHeadOrNoAttachmentPoint) {
  // Negative head, and a body that carries its own head.
  Create(-1, kHeadHeader, 0);
  WriteU8(Entry(3) + 25, 1);
  Create(40, kHeadHeader, 0);
  WriteU8(Entry(3) + 25, 0);
  EXPECT_EQ(log_.Count("ModelAttachSubModel"), 0u);
  EXPECT_EQ(log_.Count("EnsureBodyModelLoaded"), 2u);  // the bodies only
  EXPECT_EQ(log_.Count("CrtDebugPrint"), 0u);
  // The head's own count is read for the sum but not changed.
  EXPECT_EQ(ReadU16(kHeadHeader + 20), 12u);

  log_.Clear();
  // Unlike a missing or built-in head, a body without an attachment point is reported through
  // CrtDebugPrint. The model is still created, with room for the body's 30 states and none for the
  // head.
  WriteU32(kBodyNodes + 16, 0);
  EXPECT_EQ(Create(40, kHeadHeader, 0).u32(), kModel);
  EXPECT_EQ(log_.Count("ModelAttachSubModel"), 0u);
  ASSERT_EQ(log_.Count("CrtDebugPrint"), 1u);
  EXPECT_EQ(log_.Calls("CrtDebugPrint")[0].r[1], 4u);  // body + 1
  EXPECT_EQ(states_at_alloc_, 30u);
}

// Both ways around a fresh allocation have to leave the shared body header at 30. A count left at
// 42 would grow by another 12 with the next model of this body.
TEST_F(BodiesBench, NoFreeModelRestoresTheBodyCountAndAReusedModelIsNotAllocated) {
  alloc_result_ = 0;
  EXPECT_EQ(Create(40, kHeadHeader, 0).u32(), 0u);
  EXPECT_EQ(ReadU16(kBodyHeader + 20), 30u);
  EXPECT_EQ(log_.Count("ModelAttachSubModel"), 0u);

  log_.Clear();
  // The model passed as the last argument is the one returned, and the head is hung on it as on a
  // new one.
  EXPECT_EQ(Create(40, kHeadHeader, 1, kModel).u32(), kModel);
  EXPECT_EQ(log_.Count("AllocAnimatedModel"), 0u);
  EXPECT_EQ(log_.Count("ModelAttachSubModel"), 1u);
  EXPECT_EQ(ReadU16(kBodyHeader + 20), 30u);
}

TEST_F(BodiesBench, SizeModifierScalesOnlyAllowedCharacters) {
  // Only modifier 12 is reported as active, so a query for another number would leave the scale at
  // 3.0.
  Double(slots::IsModifierActiveForCurrentPlayer, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 12 ? 1 : 0; });
  WriteU32(0x83062CE0, 1);  // the modifier is restricted
  Create(40, kHeadHeader, 1);
  EXPECT_EQ(log_.Calls("StoreFloatAt20").back().f[0], 12.0);
  Create(74, kHeadHeader, 1);  // a head the modifier leaves alone
  EXPECT_EQ(log_.Calls("StoreFloatAt20").back().f[0], 3.0);
}

// Without the restriction even body 79 with head 74 is allowed. With it, the neighbouring values
// fix the edges: bodies 6 and 16 are refused while 5 and 17 pass, and head 69 is refused while 70
// passes, though 74 is refused again.
TEST_F(BodiesBench, ModifierScaleAllowedTable) {
  struct Case {
    uint32_t restricted;
    uint32_t body, head;
    uint32_t allowed;
  };
  for (const Case& c : {Case{0, 79, 74, 1}, Case{1, 79, 1, 0}, Case{1, 6, 1, 0}, Case{1, 16, 1, 0},
                        Case{1, 17, 1, 1}, Case{1, 5, 74, 0}, Case{1, 5, 69, 0}, Case{1, 5, 70, 1}}) {
    WriteU32(0x83062CE0, c.restricted);
    EXPECT_EQ(Call(slots::CharacterModifierScaleAllowed, {c.body, c.head}).u32(), c.allowed)
        << c.body << "/" << c.head;
  }
}

// A head refused for lack of room: its nodes' states are neither filled nor
// switched off, since they have no area to live in.
TEST_F(BodiesBench, RefusedHeadIsNotFilled) {
  // The double now leaves 0 in the mount's state, the one sign from which the creation can tell
  // that the head was not taken.
  refuse_attach_ = true;
  ASSERT_EQ(Create(40, kHeadHeader, 0).u32(), kModel);
  EXPECT_EQ(log_.Count("ModelAttachSubModel"), 1u);
  EXPECT_EQ(log_.Count("ModelInitNodeStates"), 0u);
  EXPECT_EQ(ReadU32(kState), 0x12345678u) << "optional part left alone";
  EXPECT_EQ(ReadU16(kBodyHeader + 20), 30u);
}

// The message is a matter of the set-up phase alone: the part is attached and its states are
// filled in both calls, which is why two fills are counted at the end.
TEST_F(BodiesBench, AttachWarnsOnlyOutsideSetUpAboveTheStateLimit) {
  WriteU16(kBodyHeader + 20, 141);
  WriteU32(kModelSetupPhase, 1);
  Call(slots::CharacterModelAttachPart, {kModel, kAttach, kHeadHeader});
  EXPECT_EQ(log_.Count("CrtDebugPrint"), 0u);
  WriteU32(kModelSetupPhase, 0);
  Call(slots::CharacterModelAttachPart, {kModel, kAttach, kHeadHeader});
  ASSERT_EQ(log_.Count("CrtDebugPrint"), 1u);
  EXPECT_EQ(log_.Calls("CrtDebugPrint")[0].r[1], 141u);
  EXPECT_EQ(log_.Count("ModelInitNodeStates"), 2u);
}

// Model files: names built by the game's bounded formatter, opened only when
// they stay inside the game data.
class ModelFilesBench : public GuestBench {
 protected:
  static constexpr uint32_t kHeader = 0x31000000;
  static constexpr uint32_t kName = 0x31001000;
  static constexpr uint32_t kPrefix = 0x31001100;
  static constexpr uint32_t kParts = 0x31002000;
  static constexpr uint32_t kPartList = 0x31002100;

  void SetUp() override {
    GuestBench::SetUp();
    // The first %s takes the prefix and the second the name, so the first file of "guard" becomes
    // game:\chr\a_guard.
    WriteString(0x82006EB0, "%sa_%s");
    WriteString(0x82006E7C, "%sb_%s");
    WriteString(0x82006E50, "%sc_%s");
    WriteString(0x82006E20, "%sd_%s");
    WriteString(kPrefix, "game:\\chr\\");
    WriteString(kName, "guard");
    // Blocks are 0x400 apart, so an address in the header tells which allocation it came from.
    Double(slots::GameAlloc, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = next_block_;
      next_block_ += 0x400;
    });
    Double(slots::OpenNamedResource, [this](PPCContext& c, uint8_t* b) {
      opened_.push_back(ReadString(c.r4.u32));
      parents_.push_back(c.r5.u32);
      // Handing back the block that was passed in reports the opening as successful.
      c.r3.u64 = c.r3.u32;
    });
    Double(slots::ModelInstanceCreate, [this](PPCContext& c, uint8_t*) {
      opened_.push_back(ReadString(c.r4.u32));
      c.r3.u64 = c.r3.u32;
    });
    // Draws on the same counter as GameAlloc, so the part arrays cannot overlap the blocks of the
    // files.
    Double(slots::PoolAllocRaw, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = next_block_;
      next_block_ += 0x100;
    });
    // The result encodes both arguments: the model's address plus the low four bits of the name's
    // address. Name 0x31003002 on model 0x38000000 gives 0x38000002.
    Double(slots::AttachModelByName, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 + c.r4.u32 % 16; });
  }

  void Load() { Call(slots::LoadCharacterModelFiles, {kHeader, kName, kPrefix, 0x777, 0x888}); }

  uint32_t next_block_ = 0x38000000;
  std::vector<std::string> opened_;
  std::vector<uint32_t> parents_;
};

TEST_F(ModelFilesBench, FourFilesAndTheExtraPartsOfTheFirstLoad) {
  WriteU32(kHeader + 4, kParts);
  // The part names are a list ended by a zero word, which is not counted: two names give the 2
  // expected at +48.
  WriteU32(kParts + 12, kPartList);
  WriteU32(kPartList, 0x31003001);
  WriteU32(kPartList + 4, 0x31003002);
  WriteU32(kPartList + 8, 0);
  Load();
  EXPECT_EQ(ReadU32(kHeader), 0x888u);
  EXPECT_EQ(ReadU32(kHeader + 8), 0x777u);
  EXPECT_EQ(opened_, (std::vector<std::string>{"game:\\chr\\a_guard", "game:\\chr\\b_guard", "game:\\chr\\c_guard",
                                               "game:\\chr\\d_guard"}));
  EXPECT_EQ(ReadU32(kHeader + 32), 0x38000000u);
  EXPECT_EQ(ReadU32(kHeader + 36), 0x38000400u);
  EXPECT_EQ(ReadU32(kHeader + 40), 0x38000800u);
  // Two of the four files go through OpenNamedResource, the first without a parent and the second
  // with the first one's block; the others go through ModelInstanceCreate.
  EXPECT_EQ(parents_, (std::vector<uint32_t>{0, 0x38000000}));
  EXPECT_EQ(ReadU32(kHeader + 48), 2u);
  // Two arrays with one word for each part, in list order: the one at +52 belongs to the first
  // file's model, the one at +56 to the third's.
  const uint32_t a = ReadU32(kHeader + 52), c = ReadU32(kHeader + 56);
  EXPECT_EQ(ReadU32(a + 4), 0x38000000u + 2);
  EXPECT_EQ(ReadU32(c), 0x38000800u + 1);

  opened_.clear();
  Load();  // again: the arrays stay
  EXPECT_EQ(ReadU32(kHeader + 52), a);
  EXPECT_EQ(opened_.size(), 4u);
}

TEST_F(ModelFilesBench, NamesLeavingTheGameDataOrCutShortAreNotOpened) {
  // The first name climbs out of the data folder; the second, 190 characters long, does not fit
  // the formatter's buffer, and a shortened name must not open some other file.
  for (const std::string& name : {std::string("..\\..\\etc"), std::string(190, 'x')}) {
    opened_.clear();
    // Filled beforehand so that the zeros read later prove that the loader cleared the four words
    // itself.
    for (uint32_t o = 32; o < 48; o += 4) WriteU32(kHeader + o, 0xEEEEEEEE);
    WriteString(kName, name);
    Load();
    EXPECT_TRUE(opened_.empty()) << name;
    for (uint32_t o = 32; o < 48; o += 4) EXPECT_EQ(ReadU32(kHeader + o), 0u);
    // The header's first word is set even though no file was opened, so EnsureBodyModelLoaded
    // would take this entry as loaded and not try again.
    EXPECT_EQ(ReadU32(kHeader), 0x888u);
  }
  for (const char* prefix : {"/etc/", "c:\\win\\"}) {
    opened_.clear();
    // The name is a good one again, so the refusal can come only from the prefix.
    WriteString(kName, "guard");
    WriteString(kPrefix, prefix);
    Load();
    EXPECT_TRUE(opened_.empty()) << prefix;
  }
}

// A header whose first word is not zero counts as loaded. The first call stores 0x888 there and
// returns 1; the second finds it, returns 0 and opens nothing.
TEST_F(ModelFilesBench, EnsureLoadsOnlyAnUnloadedEntry) {
  WriteU32(Entry(5), kHeader);
  WriteU32(Entry(5) + 4, kName);
  WriteU32(Entry(5) + 8, 0x777);
  WriteU32(Entry(5) + 12, 0x888);
  EXPECT_EQ(Call(slots::EnsureBodyModelLoaded, {5, kPrefix}).u32(), 1u);
  EXPECT_EQ(opened_.size(), 4u);
  EXPECT_EQ(ReadU32(kHeader), 0x888u);
  EXPECT_EQ(Call(slots::EnsureBodyModelLoaded, {5, kPrefix}).u32(), 0u);
  EXPECT_EQ(opened_.size(), 4u);
  EXPECT_EQ(Call(slots::BodyModelOf, {5}).u32(), kHeader);
  // An entry without a header loads nothing and writes nothing at address 0.
  WriteU32(Entry(6), 0);
  WriteU32(Entry(6) + 4, kName);
  WriteU32(Entry(6) + 12, 0x999);
  // The loader stores the entry's +12 word at the header's address. With a header of 0 a stray
  // store would put 0x999 here.
  WriteU32(0, 0);
  EXPECT_EQ(Call(slots::EnsureBodyModelLoaded, {6, kPrefix}).u32(), 0u);
  EXPECT_EQ(opened_.size(), 4u);
  EXPECT_EQ(ReadU32(0), 0u);
}

// Head and body choices.
class HeadListBench : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    // The script repeats from its start when it runs out, and next_draw_ counts every draw, so
    // tests can also check how many were made.
    Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) { c.r3.u64 = draws_[next_draw_++ % draws_.size()]; });
    WriteU8(Entry(1) + 24, 1);  // takes the cycling list
    WriteU8(Entry(2) + 24, 0);
  }

  void WriteList(uint32_t at, std::vector<int32_t> v) {
    for (size_t i = 0; i < v.size(); ++i) WriteU32(at + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(v[i]));
  }

  std::vector<uint32_t> draws_{1, 5};
  size_t next_draw_ = 0;
};

TEST_F(HeadListBench, ListsAreCountedToTheFirstNegativeWord) {
  WriteList(kCyclingHeadList, {40, 41, 42, -1});
  // Any negative word ends a list, not just -1; in first place it makes the list empty.
  WriteList(kFixedHeadList, {-5});
  WriteList(kRandomBodyList, {7, 8, -1});
  Call(slots::CountHeadLists);
  EXPECT_EQ(ReadU32(kCyclingHeadCountWord), 3u);
  EXPECT_EQ(ReadU32(kFixedHeadCountWord), 0u);
  EXPECT_EQ(ReadU32(kRandomBodyCountWord), 2u);
}

// From position 1 the cycling list gives 41 and 42, wraps to 40 and goes on with 41. Its two draws
// do not influence the head but still advance the random sequence. The fixed list returns the head
// at its pick word each time and draws nothing.
TEST_F(HeadListBench, CyclingHeadsWrapAndFixedHeadsRepeat) {
  WriteList(kCyclingHeadList, {40, 41, 42, -1});
  WriteList(kFixedHeadList, {50, 51, -1});
  WriteU32(kCyclingHeadCountWord, 3);
  WriteU32(kFixedHeadCountWord, 2);
  WriteU32(kCyclingHeadNextWord, 1);
  WriteU32(kFixedHeadPickWord, 1);
  std::vector<int32_t> heads;
  for (int i = 0; i < 4; ++i) heads.push_back(Call(slots::PickHeadForBody, {1}).s32());
  EXPECT_EQ(heads, (std::vector<int32_t>{41, 42, 40, 41}));
  EXPECT_EQ(next_draw_, 8u);  // two discarded draws each
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Call(slots::PickHeadForBody, {2}).s32(), 51);
  EXPECT_EQ(next_draw_, 8u);
}

TEST_F(HeadListBench, EmptyListsPickNothing) {
  WriteU32(kCyclingHeadCountWord, 0);
  WriteU32(kFixedHeadCountWord, 0);
  EXPECT_EQ(Call(slots::PickHeadForBody, {1}).s32(), -1);
  EXPECT_EQ(ReadU32(kCyclingHeadNextWord), 0u);
  EXPECT_EQ(Call(slots::PickHeadForBody, {2}).s32(), -1);
  EXPECT_EQ(Call(slots::RandomHeadForBody, {1}).s32(), -1);
  // Two draws from the cycling pick and two from RandomHeadForBody: they are made even when the
  // list is empty, while the position stays at 0.
  EXPECT_EQ(next_draw_, 4u);

  Double(slots::EnsureBodyModelLoaded);
  Call(slots::PreloadStageBodies);
  EXPECT_EQ(ReadU32(kCyclingHeadNextWord), 0u);
  EXPECT_EQ(ReadU32(kRandomBodyPickWord), 0u);
}

TEST_F(HeadListBench, RandomHeadUsesBitThenValue) {
  WriteList(kFixedHeadList, {50, 51, 52, -1});
  WriteU32(kFixedHeadCountWord, 3);
  draws_ = {1, 5};  // 2 x 5 + 1 = 11, mod 3 = 2
  EXPECT_EQ(Call(slots::RandomHeadForBody, {2}).s32(), 52);
  draws_ = {0, 5};  // 10 mod 3 = 1
  next_draw_ = 0;
  EXPECT_EQ(Call(slots::RandomHeadForBody, {2}).s32(), 51);
}

TEST_F(HeadListBench, PreloadLoadsHeadsAndDrawsThreeChoices) {
  WriteList(kCyclingHeadList, {40, 41, -1});
  WriteList(kFixedHeadList, {50, 51, 52, -1});
  WriteList(kRandomBodyList, {7, 8, 9, 10, -1});
  WriteU32(kCyclingHeadCountWord, 2);
  WriteU32(kFixedHeadCountWord, 3);
  WriteU32(kRandomBodyCountWord, 4);
  auto& load = Double(slots::EnsureBodyModelLoaded);
  // With two numbers in the script each choice sees the same pair, so 11 is reduced by each list's
  // length: 11 mod 2 = 1, 11 mod 3 = 2, 11 mod 4 = 3. The bodies of the random list are chosen
  // from but not loaded.
  draws_ = {1, 5};  // each choice: 11
  Call(slots::PreloadStageBodies);
  std::vector<uint32_t> loaded;
  for (const auto& c : load.calls) loaded.push_back(static_cast<uint32_t>(c.r[0]));
  EXPECT_EQ(loaded, (std::vector<uint32_t>{40, 41, 50, 51, 52}));
  EXPECT_EQ(load.last().r[1], 0x82003BD0u);
  EXPECT_EQ(ReadU32(kCyclingHeadNextWord), 1u);
  EXPECT_EQ(ReadU32(kFixedHeadPickWord), 2u);
  EXPECT_EQ(ReadU32(kRandomBodyPickWord), 3u);
}

// A forced body replaces the requested one. Forced body 2 with no head asked for gets head 78, and
// forced body 9, which carries its own head, drops the requested head 40.
TEST_F(HeadListBench, ModelExChoosesHeadModelAndHeadPartFlag) {
  WriteU32(kForcedBodyNumber, 0xFFFFFFFF);
  WriteU32(Entry(2), 0x31000000);
  WriteU32(Entry(40), 0x31001000);
  WriteU32(Entry(9), 0x31002000);
  auto& create = Double(slots::CreateCharacterModel);
  struct Case {
    int32_t forced, head;
    uint32_t flags;
    uint32_t body, head_out, head_model, keep;
    size_t draws;
  };
  WriteU8(Entry(9) + 25, 1);
  // The flags settle the head's optional part: 3 keeps it without drawing, 2 leaves it to two
  // draws, and 0 drops it without drawing.
  for (const Case& c : {Case{-1, 40, 3, 2, 40, 0x31001000, 1, 0}, Case{-1, -1, 0, 2, 0xFFFFFFFF, 0, 0, 0},
                        Case{-1, 40, 2, 2, 40, 0x31001000, 0, 2}, Case{2, -1, 0, 2, 78, 0, 0, 0},
                        Case{9, 40, 0, 9, 0xFFFFFFFF, 0, 0, 0}}) {
    WriteU32(kForcedBodyNumber, static_cast<uint32_t>(c.forced));
    // Head 78 has no header in the case that selects it, so the number is passed on with a head
    // model of 0.
    WriteU32(Entry(78), c.forced == 2 ? 0 : 0x31003000);
    next_draw_ = 0;
    draws_ = {4, 5};  // second draw odd: flag 0
    Call(slots::CreateCharacterModelEx, {2, static_cast<uint32_t>(c.head), c.flags});
    EXPECT_EQ(create.last().r[0], c.body);
    EXPECT_EQ(static_cast<uint32_t>(create.last().r[1]), c.head_out);
    EXPECT_EQ(create.last().r[3], c.head_model);
    EXPECT_EQ(create.last().r[4], c.keep);
    EXPECT_EQ(create.last().r[5], 0u);
    EXPECT_EQ(next_draw_, c.draws);
  }
  // The sixth argument, 0x5555, is not handed on: the reuse argument arrives as 0, so a new model
  // is requested.
  Call(slots::CreateCharacterModelPlain, {2, 40, 0x31000000, 0x31001000, 1, 0x5555});
  EXPECT_EQ(create.last().r[5], 0u);
  EXPECT_EQ(create.last().r[4], 1u);
}

}  // namespace
