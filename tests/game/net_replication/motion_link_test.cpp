// A scripted walk on one console replayed on another over the network
// library's sockets, through both transport engines: baselines go reliably,
// state messages relative to them, and the receiver's playback shows the
// walk behind the sender's time, never ahead of it, with loss, reordering
// and the millisecond counter's wrap on the way.
#include <map>

#include "game/net_core/lobby_consoles.h"
#include "game/net_core/lobby_tables.h"
#include "game/net_replication/motion_bench.h"
#include "game_state.h"
#include "net_transport/net_clock.h"
#include "net_records/net_player_table.h"
#include "matchmaking/net_player_objects.h"

namespace tb::test {
namespace {

constexpr uint32_t kObject = 0x5D000000, kObjectTable = 0x5D0F0000, kPlayer = 0x5D100000, kOut = 0x5D200000;
constexpr uint32_t kRecordAt = 0x5D300000, kIndex = 5;
constexpr float kSpeed = 120.0f;  // units a second along x

// Network times run this far ahead of the consoles' clocks (past 5,000 ms,
// or to just before the counter's wrap).
uint32_t g_offset = 0;
std::map<uint8_t*, uint32_t> g_objects;

void answer_zero(PPCContext& c, uint8_t*) { c.r3.u64 = 0; }
void answer_one(PPCContext& c, uint8_t*) { c.r3.u64 = 1; }

class MotionLinkTest : public LobbyConsolesTest {
 protected:
  void BeforeNetwork(int i) override {
    uint8_t* b = B(i);
    const float turn = kTurn;
    const std::pair<uint32_t, float> constants[] = {
        {kBaselineQuantScale, 8.0f},       {kBaselineDequantScale, 0.125f}, {kBaselineRounding, 0.5f},
        {kPlaybackCatchUpRate, 120.0f},    {kPlaybackRounding, 0.5f},       {kStateAngleScale, 512.0f / turn},
        {kStateRoundOffset, 0.5f},         {kStateFineScale, 256.0f},       {kStateFineStep, 1.0f / 256},
        {kStatePitchOffset, turn / 4},     {kStatePitchSpan, turn / 2},     {kStateYawStep, turn / 512},
        {kStatePitchStep, turn / 512},     {kDegreesToMotionAngle, turn / 360}, {kMotionFullTurn, turn},
        {kMotionPitchLower, -turn / 4},    {kFineRadius, 16.0f}};
    for (const auto& [at, v] : constants) StoreF32(b, at, v);
    // The motion classes' transport operations, as the image's base class has them.
    const uint32_t zero = BindHost(b, &answer_zero), one = BindHost(b, &answer_one);
    const uint32_t interval = BindHost(b, +[](PPCContext& c, uint8_t* m) {
      const uint32_t d = View<NetMessage>(m, c.r3.u32).delivery;
      c.r3.s64 = d ? View<NetDeliveryRecord>(m, d).resend_interval.get() : 0;
    });
    const uint32_t on_queued = BindHost(b, +[](PPCContext& c, uint8_t* m) {
      View<NetMessage>(m, c.r3.u32).queue_key = static_cast<int32_t>(c.r4.u32);
    });
    for (uint32_t word : {kPlayerStateClassWord, kPlayerStateRefClassWord, kPositionBaselineClassWord, kPlayerStateChangeClassWord}) {
      const uint32_t cls = Load32(b, word);
      for (uint32_t op : {4u, 5u, 6u, 7u, 9u, 10u, 11u, 14u}) Store32(b, cls + 4 * op, zero);
      for (uint32_t op : {15u, 16u, 17u}) Store32(b, cls + 4 * op, one);
      Store32(b, cls + 4 * kMessageOpResendInterval, interval);
      Store32(b, cls + 4 * kMessageOpOnQueued, on_queued);
    }
    Store32(b, kObjectTable + kNetObjectGetTypeSlot, BindHost(b, +[](PPCContext& c, uint8_t*) { c.r3.u64 = 2; }));
    Store32(b, kInvalidIdWord, 0xFFFF);
  }

  void SetUp() override {
    Start(2, 2);
    Double(slots::NetObjectMapFind, [](PPCContext& c, uint8_t* b) { c.r3.u64 = c.r3.u32 == kIndex ? g_objects[b] : 0; });
    Double(slots::NetPlayerSettingGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
    Double(slots::NetTimeCachedGet,
           [](PPCContext& c, uint8_t* b) { c.r3.u64 = NetClockRecord(b).cached_ms + g_offset; });
    InstallFunctionTable();
    g_objects.clear();
    // Console 0 owns the player; console 1 sees it as console 0's.
    for (int i = 0; i < 2; ++i) {
      uint8_t* b = B(i);
      std::memset(rex::GuestToHost(b, kObject), 0, 0x1000);
      Store32(b, kObject, kObjectTable);
      Store32(b, kObject + netplayer::kOwner, Record(i, 0));
      Store32(b, kObject + kNetObjectSelfIndex, kIndex);
      Store8(b, kObject + kNetObjectInSession, 1);
      g_objects[b] = kObject;
    }
    M(0).Call(slots::LocalPlayerMotionRecordInit, {kRecordAt, kObject});
    Store32(B(0), kObject + kNetObjectSendRecord, kRecordAt);
    M(1).Call(slots::RemotePlayerMotionHistoryInit, {kRecordAt, kObject});
    Store32(B(1), kObject + kNetObjectReceiveRecord, kRecordAt);
    Store32(B(0), kPlayerRecords, kPlayer);
    Peer(B(0), Record(0, 1)).flag_b = 1;
  }

  uint32_t Now(int i) { return NetClockRecord(B(i)).cached_ms + g_offset; }

  // Frames of the walk; the receiver's shown times are checked against the
  // sender's clock each frame after the first second.
  void Walk(int frames, uint32_t* worst_lag, int* shown) {
    uint32_t start = 0;
    *worst_lag = 0;
    *shown = 0;
    for (int f = 0; f < frames; ++f) {
      Frame([&](int i) {
        uint8_t* b = B(i);
        if (i == 0) {
          if (f == 0) start = Now(0);
          StoreF32(b, kPlayer + kPlayerPositionField, kSpeed * static_cast<float>(Now(0) - start) / 1000.0f);
          M(0).Call(slots::PeerStateRingAdvance, {kRecordAt});
          M(0).Call(slots::PlayerStateSend, {kRecordAt, Record(0, 1)});
          return;
        }
        M(1).Call(slots::SampleHistoryInterpolate, {kRecordAt, kOut, kOut + 4, kOut + 8, kOut + 12});
        const uint32_t a = Load32(b, kOut), c = Load32(b, kOut + 4);
        if (a == 0 || f < 60) return;
        float x = LoadF32(b, a + 8);
        if (c != 0) x += LoadF32(b, kOut + 8) * (LoadF32(b, c + 8) - x);
        // The walk's time at the shown spot, against the sender's now.
        const int32_t shown_ms = static_cast<int32_t>(std::lround(x * 1000.0f / kSpeed));
        const int32_t lag = static_cast<int32_t>(Now(1) - start) - shown_ms;
        EXPECT_GE(lag, -2) << "frame " << f << ": the replay is ahead of the walk";
        *worst_lag = std::max(*worst_lag, static_cast<uint32_t>(std::max(lag, 0)));
        ++*shown;
      });
    }
  }
};

TEST_F(MotionLinkTest, AWalkIsReplayedBehindTheSenderOnAPerfectLink) {
  // A match starts a while after the network: the first baseline waits
  // until 5,000 ms after the clock's start.
  g_offset = 6000;
  uint32_t worst = 0;
  int shown = 0;
  Walk(300, &worst, &shown);
  EXPECT_GT(shown, 200);
  EXPECT_LE(worst, 200u);
}

TEST_F(MotionLinkTest, LossReorderingAndTheCountersWrapKeepTheReplayBehind) {
  g_offset = 0xFFFFFFFFu - Now(0) - 500;
  for (auto [from, to] : {std::pair{0, 1}, std::pair{1, 0}}) {
    LinkImpairment impairment;
    impairment.loss = 0.1;
    impairment.reorder = 0.1;
    network_->Impair(from, to, impairment);
  }
  uint32_t worst = 0;
  int shown = 0;
  Walk(480, &worst, &shown);
  EXPECT_GT(shown, 300);
  EXPECT_LE(worst, 600u);
  EXPECT_LT(Now(0), 0x10000000u) << "the walk crossed the wrap";
}

}  // namespace
}  // namespace tb::test
