// The stage unload's step: each player's most used item pair recorded for
// the front end, with the current player put back after.
#include <string>
#include <vector>

#include "game_menus/game_menus.h"
#include "game_setup/game_setup.h"
#include "menus_bench.h"
#include "players/present_players.h"
#include "stage_objects/player_items.h"

namespace {

using namespace tb;

// The stubs share one variable for the current player, so the recorded pairs show which player was
// selected when each pair was fetched.
class UnloadPlayersTest : public tb::test::MenusBench {};

TEST_F(UnloadPlayersTest, EachPlayersPairIsRecordedAndTheCurrentPlayerRestored) {
  uint32_t players = 0, current = 2;
  Stub(slots::CountPlayers, [&](PPCContext& c, uint8_t*) { c.r3.u64 = players; });
  Stub(slots::GetCurrentPlayerIndex, [&](PPCContext& c, uint8_t*) { c.r3.u64 = current; });
  Stub(slots::SelectCurrentPlayer, [&](PPCContext& c, uint8_t*) { current = c.r3.u32; });
  Stub(slots::MostUsedItemPair, [&](PPCContext& c, uint8_t* b) {
    // The two output addresses must be adjacent words, the second 4 bytes after the first.
    EXPECT_EQ(c.r4.u32, c.r3.u32 + 4);
    // The values carry the selected index: after select 1 the pair is 11,21, so fetching before
    // selecting would record the wrong numbers.
    Store32(b, c.r3.u32, 10 + current);
    Store32(b, c.r4.u32, 20 + current);
  });
  Stub(slots::RecordPlayerItemPair);
  for (uint32_t n : {0u, 3u}) {
    events_.clear();
    players = n;
    current = 2;
    Call(slots::UnloadPlayersStep);
    std::vector<std::string> seen;
    for (const auto& e : events_) {
      if (e.name == "SelectCurrentPlayer") seen.push_back("select " + std::to_string(e.u(3)));
      if (e.name == "RecordPlayerItemPair") seen.push_back(std::to_string(e.u(3)) + "," + std::to_string(e.u(4)));
    }
    // With three players the loop itself ends on index 2, so only the repeated select 2 at the end
    // shows the restore. With none, that restoring select is still expected.
    const std::vector<std::string> expected =
        players == 0 ? std::vector<std::string>{"select 2"}
                     : std::vector<std::string>{"select 0", "10,20", "select 1", "11,21", "select 2", "12,22", "select 2"};
    EXPECT_EQ(seen, expected) << players << " players";
    EXPECT_EQ(current, 2u);
  }
}

}  // namespace
