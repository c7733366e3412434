// The session handle statistics are written with: the game session's while
// it runs, else the current session record's, else none.
#include "net_records/session_record.h"
#include "net_core/game_session.h"
#include "net_transport/net_state.h"
#include "support/guest_bench.h"
#include "net_session/stats_session.h"

namespace tb::test::stats_session_test {
namespace {

class StatsSessionTest : public GuestBench {};

TEST_F(StatsSessionTest, TheRunningGameSessionComesBeforeTheCurrentRecord) {
  constexpr uint32_t kHandle = offsetof(SessionRecord, handle);
  struct Case {
    int32_t game_state;
    uint32_t current;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, kSessionRecordB, kSessionRecordB + kHandle},
      {12, kSessionRecordB, kGameSessionRecord + kHandle},
      {1, 0, kGameSessionRecord + kHandle},
  };
  for (const Case& c : cases) {
    GameSessionAt(base(), kGameSessionRecord).state = c.game_state;
    WriteU32(kCurrentSessionRecordPtr, c.current);
    EXPECT_EQ(Call(slots::StatsSessionInfoGet).u32(), c.expected) << c.game_state << " " << c.current;
  }
}

}  // namespace
}  // namespace tb::test::stats_session_test
