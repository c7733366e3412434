/*
 * Checks that ModelNodeDrawStep writes a state to six consecutive model nodes, 1 for the node
 * chosen by the player's outfit word and 0 for the other five. A small header supplies the node
 * table and its count, and a double maps each node address to a state word the tests can read.
 */
#include <map>

#include "character_models/character_models.h"
#include "player_control/held_item_model.h"
#include "player_support/player_support.h"
#include "support/guest_bench.h"
#include "support/player_record_builder.h"

namespace tb::test {
namespace {

constexpr uint32_t kModePlayer = 0x40D80000;
constexpr uint32_t kModeHeader = 0x40D90000;
constexpr uint32_t kModeTable = 0x40D90100;
constexpr uint32_t kModeNodes = 0x40D90400;  // node n at + 16 n
constexpr uint32_t kModeStates = 0x40D90800;  // node n's state at + 4 n
constexpr uint32_t kModeRecord = 0x40D90C00;

class ModelNodeDrawStepTest : public GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    PlayerRecordBuilder(base(), kModePlayer).Slot(0).Current();
    WriteU32(kModeHeader + 8, kModeTable);
    Double(slots::ModelNodeState, [](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kModeRecord);
      // Nodes are 16 bytes apart and their states 4, hence the division: node 3 at +48 has its
      // state at +12.
      c.r3.u64 = kModeStates + (c.r4.u32 - kModeNodes) / 4;
    });
  }
  void Nodes(uint32_t count, std::initializer_list<uint32_t> missing) {
    WriteU16(kModeHeader + 12, uint16_t(count));
    for (uint32_t n = 0; n < 40; ++n) {
      WriteU32(kModeTable + 4 * n, kModeNodes + 16 * n);
      // The filler 0xEEEE is neither 0 nor 1, so a node that was never written can be told from
      // one that was switched off.
      WriteU32(kModeStates + 4 * n, 0xEEEE);
    }
    for (uint32_t n : missing) WriteU32(kModeTable + 4 * n, 0);
  }
};

TEST_F(ModelNodeDrawStepTest, LightsTheNodeOfTheOutfit) {
  // Lit offset from b for each outfit 0..8.
  const int lit[9] = {3, 1, 4, 0, 5, 2, 1, 1, 1};
  for (uint32_t b : {29u, 4u}) {
    for (int32_t mode = 0; mode < 9; ++mode) {
      Nodes(40, {});
      WriteU32(kModePlayer + 1348, uint32_t(mode));
      Call(slots::ModelNodeDrawStep, {kModeRecord, kModeHeader, b});
      for (uint32_t k = 0; k < 6; ++k)
        EXPECT_EQ(ReadU32(kModeStates + 4 * (b + k)), k == uint32_t(lit[mode]) ? 1u : 0u) << b << " " << mode << " " << k;
      // The neighbours on both sides of the six nodes must keep the filler.
      EXPECT_EQ(ReadU32(kModeStates + 4 * (b + 6)), 0xEEEEu);
      EXPECT_EQ(ReadU32(kModeStates + 4 * (b - 1)), 0xEEEEu);
    }
  }
}

TEST_F(ModelNodeDrawStepTest, SkipsMissingNodesAndThoseBeyondTheTable) {
  // With a count of 33 only nodes 29 to 32 of the range 29 to 34 exist, and node 30 has a null
  // table entry.
  Nodes(33, {30});
  WriteU32(kModePlayer + 1348, 1);
  Call(slots::ModelNodeDrawStep, {kModeRecord, kModeHeader, 29});
  EXPECT_EQ(ReadU32(kModeStates + 4 * 29), 0u);
  EXPECT_EQ(ReadU32(kModeStates + 4 * 30), 0xEEEEu);  // lit by the outfit, but absent
  EXPECT_EQ(ReadU32(kModeStates + 4 * 32), 0u);
  EXPECT_EQ(ReadU32(kModeStates + 4 * 33), 0xEEEEu);  // at the table's count
  EXPECT_EQ(ReadU32(kModeStates + 4 * 34), 0xEEEEu);
}

}  // namespace
}  // namespace tb::test
