#pragma once
// The front-end bench with the neighbours of the later screens: the port's
// hooks answering as the port's do, the network, session, statistics and
// sign-in calls as recording doubles, and fixtures of found LAN games,
// search sessions, statistics rows, pose entries and showcase rows. The
// console dialogs are the tests' own doubles.
#include <string>
#include <vector>

#include "support/front_end_bench.h"

namespace tb::test {

struct ShowcaseRowSpec {
  int32_t body = 1;
  int32_t head = -1;
  uint16_t lines[3] = {100, 101, 102};
};

struct PoseSpec {
  uint32_t animation = 0;
  float a = 0.0f, b = 0.0f;
  uint32_t item = 0;
};

class LaterScreensBench : public FrontEndBench {
 protected:
  static constexpr uint32_t kFoundGames = 0x42400000;  // 120-byte entries
  static constexpr uint32_t kStatusBlock = 0x42500000;
  static constexpr uint32_t kSessionObject = 0x42510000;
  static constexpr uint32_t kNetGameRecord = 0x42520000;
  static constexpr uint32_t kStatsResult = 0x42530000;
  static constexpr uint32_t kControl = 0x42540000;
  static constexpr uint32_t kFriends = 0x42550000;  // 16-byte friend records
  static constexpr uint32_t kShowModel = 0x42560000, kShowModelData = 0x42561000;
  static constexpr uint32_t kShowParts = 0x42562000, kShowNodes = 0x42563000;
  static constexpr uint32_t kPool = 0x42570000;

  void SetUp() override;
  void TearDown() override;

  // n found games; entry i's first word is 0x1000 + i.
  void FoundGames(uint32_t n);
  // A finished search with n sessions counted; entry words for each of them
  // (the record has room for more than the ten asked for).
  void Sessions(uint32_t n);
  // A finished statistics read of one specification (the board's view, or
  // `spec_view`) whose reply holds that view's first n rows: row i's user id
  // 0x100 + i, rank 0xC0 + i, rating 0xB0 + i, name "row<i>", 64-bit
  // columns 60 (0xD0 + i) and 61 (0xE0 + i).
  static constexpr uint32_t kStatsBoardView = 0x5150;
  void StatsRows(uint32_t n, uint32_t spec_view = kStatsBoardView);
  // The pose list (ended by a negative word) and sequence rows.
  void Poses(const std::vector<PoseSpec>& poses);
  void ShowcaseRows(const std::vector<ShowcaseRowSpec>& rows);

  // The function table with the front-end bench's address doubles (in
  // place of InstallFunctionTable, which would drop them).
  void InstallAll();

  // Calls of the network, session and statistics doubles, by name, in order.
  Recorded<FrontEndCall> NetCalls(const std::string& name) const;
  size_t NetCount(const std::string& name) const { return NetCalls(name).size(); }

  bool games_gone_ = false;  // the found games left the list after the count
  uint32_t net_mode_ = 0;
  bool event_flags_[20] = {};
  bool timed_active_ = false;
  uint32_t online_slot_ = kSlot;
  uint64_t user_id_ = 0x9000000000000001ull;
  uint32_t friends_ = 0;
  int32_t task_slot_ = 3;  // -1: all task slots busy
  bool settings_page_ = false;
  int32_t row_select_ = -2;  // -2: the hook leaves the row
  std::vector<uint64_t> id_list_;  // the user ids of the last friends read
  std::vector<uint32_t> random_;  // answers of RandomInt, then 0
  size_t next_random_ = 0;

 private:
  void Stub(rex::GuestFunctionSlot& slot, const std::string& name, DoubleBody body = {});
  std::vector<FrontEndCall> net_calls_;
};

}  // namespace tb::test
