#pragma once
// The bench of the menus module's tests: player records in the table, a
// scripted random source, and the network-player objects a query walks.
#include <deque>
#include <string>
#include <vector>

#include "core_random/core_random.h"
#include "players/present_players.h"
#include "net_replication/net_replication.h"
#include "game/game_frame/frame_bench.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player_table.h"
#include "support/player_record_builder.h"
#include "net_transport/net_objects.h"

namespace tb::test {

// Callees reached only by guest address are stubbed with Stub(); call
// Install() after the last.
class MenusBench : public FrameBench {
 protected:
  static constexpr uint32_t kRecords = 0x40100000;  // four records, 0x2200 apart
  static constexpr uint32_t kRecordStride = 0x2200;

  uint32_t RecordAddress(uint32_t index) const { return kRecords + kRecordStride * index; }
  // An ASCII text as a guest wide text with its terminator, and a wide text
  // read back as ASCII.
  void WriteWide(uint32_t a, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i)
      WriteU16(a + 2 * static_cast<uint32_t>(i), i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  std::string Wide(uint32_t a) const {
    std::string s;
    for (uint16_t u; s.size() < 4096 && (u = ReadU16(a + 2 * static_cast<uint32_t>(s.size()))) != 0;)
      s.push_back(static_cast<char>(u));
    return s;
  }
  PlayerRecordBuilder Player(uint32_t index) {
    PlayerRecordBuilder p(base(), RecordAddress(index));
    p.Slot(index);
    return p;
  }
  void Order(std::initializer_list<uint32_t> order) {
    uint32_t k = 0;
    for (uint32_t v : order) WriteU32(kPlayerOrder + 4 * k++, v);
  }

  // RandomInt answers these in turn (0 once they run out) and counts its calls.
  CallRecorder& ScriptRandom(std::deque<uint32_t> values) {
    random_ = std::move(values);
    return Double(slots::RandomInt, [this](PPCContext& c, uint8_t*) {
      c.r3.u64 = random_.empty() ? 0 : random_.front();
      if (!random_.empty()) random_.pop_front();
    });
  }

  // Network-player objects in list order, each with its player number; the
  // query walk and the player-number property answer from them.
  struct NetPlayer {
    uint32_t address, number;
  };
  void NetPlayers(std::vector<NetPlayer> players) {
    net_ = std::move(players);
    Double(slots::NetObjectQueryFirst, [this](PPCContext& c, uint8_t* b) {
      cursor_ = 0;
      Store32(b, c.r3.u32 + 12, net_.empty() ? 0 : net_[0].address);
      Store32(b, c.r3.u32 + 16, 0);
      query_args_.push_back(c.r4.u32);
    });
    Double(slots::NetObjectQueryNext, [this](PPCContext& c, uint8_t* b) {
      ++cursor_;
      Store32(b, c.r3.u32 + 12, cursor_ < net_.size() ? net_[cursor_].address : 0);
    });
    Double(slots::NetPlayerSettingGet, [this](PPCContext& c, uint8_t*) {
      for (const auto& p : net_)
        if (p.address == c.r3.u32) c.r3.u64 = p.number;
    });
  }
  std::vector<uint32_t> query_args_;

 private:
  std::deque<uint32_t> random_;
  std::vector<NetPlayer> net_;
  size_t cursor_ = 0;
};

}  // namespace tb::test
