// The model fixes at drawing: guard misses beside the player, the arm's
// cuffs, heads over bodies that carry their own, and the debug menu's key.
#include "fixes_bench.h"
#include "rex/ui/keybinds.h"
#include "render_models/render_models.h"
#include "tb_hooks/model_fixes.h"

namespace tb::test {
namespace {

// The fixture builds the few game records the model hooks read at fixed addresses, calls a hook
// through its slot, and judges it by the returned register, the log and the memory it leaves
// behind. Spark and Drawn turn a zero result into true, meaning the game goes on to make the spark
// or draw the model. Arm and Drawn fill different words of the same model record, so a test calls
// Arm first to give the arm its list, and Drawn then adds the path. The hooks remember earlier
// draws, which makes the order of Drawn calls part of several tests.
class ModelFixes : public FixesBench {
 protected:
  static constexpr uint32_t kFrame = 0x40500000, kR30 = 0x40510000, kBody = 0x40520000;
  static constexpr uint32_t kModel = 0x40530000, kHeader = 0x40530400, kPair = 0x40530800;
  static constexpr uint32_t kList = 0x40540000, kWord = 0x40550000;
  void SetUp() override {
    FixesBench::SetUp();
    WriteU32(kPlayerRecords, kPlayer);
    WriteU32(kPlayer + 428, kBody);
    // Away from the origin, so that distances measured from zero instead of from the player would
    // fail the spark cases.
    WriteF32(kBody + 12, 100), WriteF32(kBody + 16, 50), WriteF32(kBody + 20, -200);
  }
  // The miss position is an offset from the body set up above: dx 59 writes x 159.
  bool Spark(float dx, float dy, float dz) {
    WriteF32(kFrame + 112, 100 + dx), WriteF32(kFrame + 116, 50 + dy), WriteF32(kFrame + 120, -200 + dz);
    return Call(slots::tb_guard_miss_spark, {kFrame, kR30}).u32() == 0;
  }
  // The hook gets the address of a word that points to the model, not the model itself. Only the
  // low byte of its result counts.
  bool Drawn(const std::string& path) {
    WriteString(kModel + 16, path);
    WriteU32(kWord, kModel);
    return (Call(slots::tb_model_draw_fixes, {kWord}).u32() & 0xFF) == 0;
  }
  // An arm list of `blocks` draw blocks (16 bytes each) and the end.
  std::vector<uint32_t> Arm(uint32_t blocks, uint32_t list = kList) {
    // The list is reached in steps: model +8 gives the header, header +236 the pair, and the pair
    // holds the list's start and end.
    WriteU32(kModel + 8, kHeader);
    WriteU32(kHeader + 236, kPair);
    std::vector<uint32_t> out;
    uint32_t a = list;
    for (uint32_t i = 0; i < blocks; ++i, a += 16) {
      WriteU32(a, 0x00101600);
      // A different second word in each block lets a test tell whether a block got its own bytes
      // back.
      WriteU32(a + 4, 0xB0000000 + i);
      out.push_back(a);
    }
    WriteU32(a, 0x00041D00);
    WriteU32(kPair, list);
    // The end lies four bytes past the start of the closing entry: 24 blocks at 0x40540000 give
    // 0x40540184.
    WriteU32(kPair + 4, a + 4);
    return out;
  }
  void Outfit(uint32_t outfit) {
    WriteU32(kCurrentPlayerWord, kPlayer);
    WriteU32(kPlayer + 1348, outfit);
  }
  // A block left out has its first word replaced by a jump, and its second by the address to go on
  // from.
  bool Jumps(uint32_t block) { return ReadU32(block) == 0x00081900; }
};

TEST_F(ModelFixes, AMissBesideThePlayerMakesNoSpark) {
  struct Case {
    float dx, dy, dz;
    // Each case moves along one axis. The limit lies between 59 and 61 sideways and above, but
    // between 199 and 201 below the player.
    bool spark;
  } cases[] = {{59, 0, 0, false}, {61, 0, 0, true}, {0, 0, -59, false}, {0, 61, 0, true},
               {0, 59, 0, false}, {0, -199, 0, false}, {0, -201, 0, true}};
  for (const auto& c : cases) EXPECT_EQ(Spark(c.dx, c.dy, c.dz), c.spark) << c.dx << " " << c.dy << " " << c.dz;
  WriteU32(kR30 + 21268, 1);
  EXPECT_TRUE(Spark(0, 0, 0)) << "the shooter's hit word set";
}

TEST_F(ModelFixes, ClassicCuffsFollowTheOutfitAndComeBackExactly) {
  const auto blocks = Arm(24);
  Outfit(3);
  LogCapture log;
  EXPECT_TRUE(Drawn("game:\\original\\char\\suitlfhand\\default.bin"));
  EXPECT_TRUE(log.Contains("TBCUFF classic arm wears outfit 3"));
  for (uint32_t i = 8; i <= 15; ++i) EXPECT_EQ(Jumps(blocks[i]), i != 8 && i != 9) << i;
  // The jump leads only to the next block, so a run of left-out blocks is passed one jump at a
  // time.
  EXPECT_EQ(ReadU32(blocks[10] + 4), blocks[11]);
  Outfit(0);
  Drawn("game:\\original\\char\\suitlfhand\\default.bin");
  for (uint32_t i = 8; i <= 15; ++i) EXPECT_EQ(Jumps(blocks[i]), i != 10 && i != 13) << i;
  // Jumps looks at the first word only; this checks that the second is back to what Arm wrote,
  // 0xB0000000 + 10.
  EXPECT_EQ(ReadU32(blocks[10] + 4), 0xB000000Au) << "restored from the saved bytes";
  EXPECT_TRUE(log.Contains("TBCUFF classic arm wears outfit 0"));
  // Block 7 is the last before the candidates and must never be touched.
  EXPECT_EQ(ReadU32(blocks[7]), 0x00101600u);
}

// Each outfit keeps its own cuffs of the arm's candidates (8 to 15 on the
// classic arm, 6 to 10 on the remastered one); an outfit past the last
// changes nothing.
TEST_F(ModelFixes, EachOutfitKeepsItsOwnCuffsOnBothArms) {
  struct Case {
    uint32_t outfit;
    std::vector<uint32_t> kept;
  };
  const struct {
    const char* path;
    uint32_t blocks, first, last;
    std::vector<Case> cases;
  } arms[] = {
      {"game:\\original\\char\\suitlfhand\\default.bin", 24, 8, 15,
       {{0, {13, 10}}, {1, {11, 10}}, {2, {14}}, {3, {8, 9}}, {4, {15}}, {5, {12, 10}}, {6, {11, 10}},
        {8, {11, 10}}, {3, {8, 9}}, {9, {8, 9}}}},
      {"game:\\new\\char\\suitlfhand\\default.bin", 17, 6, 10,
       {{0, {10}}, {1, {6}}, {2, {7}}, {3, {9}}, {4, {8}}, {5, {6}}, {3, {9}}, {9, {9}}}},
  };
  uint32_t list = kList;
  for (const auto& arm : arms) {
    const auto blocks = Arm(arm.blocks, list);
    // A fresh list for the next arm, well clear of the 388 bytes the classic one fills, so no
    // jumps are carried over.
    list += 0x1000;
    // The outfits run on one list without a rebuild, so each draw must also undo the one before.
    // Outfit 9 follows 3 and therefore expects 3's cuffs.
    for (const Case& c : arm.cases) {
      Outfit(c.outfit);
      Drawn(arm.path);
      for (uint32_t i = 0; i < arm.blocks; ++i) {
        const bool candidate = i >= arm.first && i <= arm.last;
        const bool kept = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
        // Classic outfit 2 keeps 14, so 8 to 13 and 15 jump, while blocks outside the candidates
        // stay as they were.
        EXPECT_EQ(Jumps(blocks[i]), candidate && !kept) << arm.path << " outfit " << c.outfit << " block " << i;
      }
    }
  }
}

TEST_F(ModelFixes, ARemasteredArmOfTheWrongBlockCountStaysAsItIs) {
  const auto blocks = Arm(16);
  Outfit(1);
  LogCapture log;
  Drawn("game:\\new\\char\\suitlfhand\\default.bin");
  // The second draw is there for the warning count below.
  Drawn("game:\\new\\char\\suitlfhand\\default.bin");
  for (uint32_t b : blocks) EXPECT_FALSE(Jumps(b));
  size_t warnings = 0;
  for (const auto& line : log.lines()) warnings += line.find("TBCUFF remastered arm: 16 blocks, expected 17") != std::string::npos;
  EXPECT_EQ(warnings, 1u) << "once per reload";
}

TEST_F(ModelFixes, ASeparateHeadIsLeftOutOnlyOverABodyWithItsOwn) {
  hooks::SetModelDataFolderForTesting(scratch_.path());
  // The file's bytes decide: a body without the text CP_HEADCHILD counts as having its own head.
  scratch_.Write("files/original/char/own/default.bin", "body bytes with a head");
  scratch_.Write("files/original/char/child/default.bin", "a body with CP_HEADCHILD in it");
  LogCapture log;
  EXPECT_TRUE(Drawn("game:\\files\\original\\char\\own\\default.bin"));
  EXPECT_FALSE(Drawn("game:\\original\\head\\h.bin"));
  EXPECT_TRUE(log.Contains("TBHEADS game:\\files\\original\\char\\own\\default.bin has its own head"));
  // The first head used up the pairing, so a second in a row is drawn.
  EXPECT_TRUE(Drawn("game:\\original\\head\\h.bin")) << "one head per body";
  Drawn("game:\\files\\original\\char\\child\\default.bin");
  EXPECT_TRUE(Drawn("game:\\original\\head\\h.bin"));
  Drawn("game:\\files\\original\\char\\own\\default.bin");
  // A drawn model between body and head ends the pairing.
  Drawn("game:\\new\\prop\\tree.bin");
  EXPECT_TRUE(Drawn("game:\\original\\head\\h.bin")) << "after another model";
  // An arm's file reads like a body with its own head, but an arm is no
  // body: the head after it is drawn.
  scratch_.Write("files/original/char/suitlfhand/default.bin", "arm bytes without a head child");
  Drawn("game:\\files\\original\\char\\own\\default.bin");
  Drawn("game:\\files\\original\\char\\suitlfhand\\default.bin");
  EXPECT_TRUE(Drawn("game:\\original\\head\\h.bin")) << "after an arm";
}

// While stage 32's window models stand nearly whole, the door-window prop
// is left out, and a body's own head still pairs with the head after it.
TEST_F(ModelFixes, DoorWindowsAreLeftOutWhileTheWindowsStand) {
  constexpr uint32_t kWindow = 0x40570000;
  // The window flag outlives a test, so it is cleared here and again at the end.
  hooks::ResetDataFixesForTesting();
  hooks::SetModelDataFolderForTesting(scratch_.path());
  scratch_.Write("files/original/char/doorside/default.bin", "body bytes with a head");
  EXPECT_TRUE(Drawn("game:\\original\\prop\\doorwin\\a.bin")) << "no flag";
  WriteU8(kBody, 2);
  WriteU32(kBody + 8, kWindow);
  WriteU16(kWindow + 4, 326);
  WriteF32(kWindow + 132, 10), WriteF32(kWindow + 180, 10);
  Stage(32);
  hooks::Model326Tick(base());
  ASSERT_TRUE(hooks::Model326Flag());
  EXPECT_FALSE(Drawn("game:\\original\\prop\\doorwin\\a.bin"));
  // The folder must be doorwin itself; door, or a body named doorside, is still drawn.
  EXPECT_TRUE(Drawn("game:\\original\\prop\\door\\a.bin"));
  EXPECT_TRUE(Drawn("game:\\files\\original\\char\\doorside\\default.bin"));
  EXPECT_FALSE(Drawn("game:\\new\\prop\\doorwin\\a.bin"));
  EXPECT_FALSE(Drawn("game:\\original\\head\\h.bin")) << "a left-out door between body and head";
  hooks::ResetDataFixesForTesting();
}

// A remastered auto-shot prop clears the top bit of the first byte of the
// record its linked record's word +8 names, and is drawn; its neighbours and
// a classic one stay as they are.
TEST_F(ModelFixes, ARemasteredAutoShotPropClearsItsRecordsTopBit) {
  constexpr uint32_t kLinked = 0x40560000, kRecord = 0x40560100, kOther = 0x40560200;
  // Words +4 and +12 name a decoy, so reading the wrong neighbour of +8 shows up in kOther. The
  // 0xFF after the record's first byte would reveal a wider write.
  const auto arrange = [&] {
    WriteU32(kModel + 8, 0xA5A5A5A5);
    WriteU32(kModel + 12, kLinked);
    WriteU32(kLinked + 4, kOther);
    WriteU32(kLinked + 8, kRecord);
    WriteU32(kLinked + 12, kOther);
    WriteU8(kRecord, 0xC5), WriteU8(kRecord + 1, 0xFF);
    WriteU8(kOther, 0xC5);
  };
  arrange();
  EXPECT_TRUE(Drawn("game:\\new\\prop\\chrautoshot\\a.bin"));
  // 0xC5 without its top bit, 0x80, is 0x45.
  EXPECT_EQ(ReadU8(kRecord), 0x45u);
  EXPECT_EQ(ReadU8(kRecord + 1), 0xFFu);
  EXPECT_EQ(ReadU8(kOther), 0xC5u);
  arrange();
  EXPECT_TRUE(Drawn("game:\\original\\prop\\chrautoshot\\a.bin"));
  EXPECT_EQ(ReadU8(kRecord), 0xC5u) << "a classic prop";
  arrange();
  WriteU32(kLinked + 8, 0);
  EXPECT_TRUE(Drawn("game:\\new\\prop\\chrautoshot\\a.bin"));
  EXPECT_EQ(ReadU8(kOther), 0xC5u) << "no record";
}

TEST_F(ModelFixes, BodyFilesOpenOnlyInsideTheDataFolder) {
  const std::filesystem::path root = "/data/assets";
  // The device name is dropped and backslashes become folder separators under the root.
  EXPECT_EQ(hooks::BodyFileOfModelPath(root, "game:\\files\\a\\b.bin"), root / "files/a/b.bin");
  EXPECT_EQ(hooks::BodyFileOfModelPath(root, "d:/files/a.bin"), root / "files/a.bin");
  // Refused are parent steps, even after a valid folder, a path without a device, a second colon,
  // and a device with nothing after it.
  for (const char* bad : {"game:\\..\\..\\etc\\passwd", "game:\\files\\..\\..\\x", "nodevice\\files\\a.bin",
                          "game:\\c:\\x.bin", "game:"})
    EXPECT_FALSE(hooks::BodyFileOfModelPath(root, bad).has_value()) << bad;
}

TEST_F(ModelFixes, DebugMenuKeyTogglesOncePerPressOnPadZero) {
  Set("tb_debug_menu", "true");
  Set("tb_debug_menu_key", "F9");
  const int kF9 = rex::ui::vk::kF1 + 8;
  auto press = [&](uint32_t pad) {
    WriteU32(0x40560004, pad);
    return Call(slots::DebugMenuKeyHook, {0x40560000, 0x40560004}).u32() != 0;
  };
  input_.Hold(kF9, true);
  EXPECT_TRUE(press(0));
  // Another pad's call neither toggles nor makes pad 0 see a new press.
  EXPECT_FALSE(press(1));
  EXPECT_FALSE(press(0)) << "held: once";
  input_.Hold(kF9, false);
  // The release has to be seen by a call before the next press can toggle.
  EXPECT_FALSE(press(0));
  input_.Hold(kF9, true);
  EXPECT_TRUE(press(0));
  Set("tb_debug_menu_key", "NoSuchKey");
  input_.Hold(kF9, false);
  // The release is seen first, so the refusal below cannot come from a key still held.
  press(0);
  input_.Hold(kF9, true);
  EXPECT_FALSE(press(0)) << "an unknown key never toggles";
}

}  // namespace
}  // namespace tb::test
