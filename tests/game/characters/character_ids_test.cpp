#include "game/ai_commands/ai_bench.h"
#include "characters/character_ids.h"

namespace tb::test {
namespace {

class CharacterIdsTest : public AiBench {
 protected:
  int32_t Resolve(uint32_t chr, uint32_t id) { return Call(slots::ResolveCharacterId, {chr, id}).s32(); }
  uint32_t Find(uint32_t chr, uint32_t id) { return Call(slots::FindCharacterById, {chr, id}).u32(); }
};

TEST_F(CharacterIdsTest, SpecialIdsStandForCharactersOfTheRunningOne) {
  Chr(0).id = 7;
  Chr(0).noticed[0] = 12;
  Chr(0).noticed[1] = -1;
  Chr(0).target_id = 3;
  Chr(2).id = 40;
  BodyOwnedBy(Slot(2));
  const struct {
    uint32_t id;
    int32_t resolved;
  } cases[] = {{0xFD, 7},      {0xF9, 10007}, {0xFA, 12}, {0xFB, -1},
               {0xFC, 3},      {0xF8, 40},    {0xF7, 0xF7}, {5, 5},
               {5000, 5000},   {0x1FD, 0x1FD}};  // whole ids are not special
  for (const auto& c : cases) EXPECT_EQ(Resolve(Slot(0), c.id), c.resolved) << std::hex << int(c.id);
  // No running character (an object's list): only the player's body owner resolves.
  EXPECT_EQ(Resolve(0, 0xFD), 0xFD);
  EXPECT_EQ(Resolve(0, 0xF8), 40);
  BodyOwnedBy(0);
  EXPECT_EQ(Resolve(Slot(0), 0xF8), 0xF8);
}

TEST_F(CharacterIdsTest, LookupSearchesInUseSlotsThenRunners) {
  Chr(0).id = 7;
  SetRunners({254, 10007, 254});
  EXPECT_EQ(Find(Slot(0), 0xFD), Slot(0));
  EXPECT_EQ(Find(Slot(0), 0xF9), Runner(1));  // id 10007 is no slot's
  EXPECT_EQ(Find(0, 254), Runner(0));         // runners all answer to 254: the first
  Chr(3).id = 10007;
  EXPECT_EQ(Find(Slot(0), 0xF9), Slot(3));  // slots come first
  Chr(3).model = 0;                          // a free slot is not found
  EXPECT_EQ(Find(Slot(0), 0xF9), Runner(1));
  WriteU32(kScriptRunnerCount, 0);
  EXPECT_EQ(Find(Slot(0), 0xF9), 0u);
  EXPECT_EQ(Find(Slot(0), 99), 0u);
}

}  // namespace
}  // namespace tb::test
