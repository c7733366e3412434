/*
 * Checks how a measured line rate becomes the rates a peer publishes, and how those rates are
 * split into send budgets. In the probe tests the QoS service's answer is set first, and each
 * Update then sets the clock and runs one frame, after which the probe record, the published
 * properties and the call counts are compared. The budget computation is only counted there. The
 * send budget tests run it for real, on rates and a probe record they fill in themselves.
 */
#include "consolelib/net_qos.h"
#include "game/net_transport/online_bench.h"
#include "net_transport/message_pacing.h"
#include "net_session/join_exchange.h"
#include "net_session/session_start.h"

namespace tb::test {
namespace {

class BandwidthProbeTest : public OnlineBench {
 protected:
  void SetUp() override {
    OnlineBench::SetUp();
    // The peer layer's lookup start, as its Part gives it.
    lookups_ = &Double(slots::QosServiceLookupStart, [](PPCContext& c, uint8_t* b) {
      const uint32_t record = c.r3.u32;
      // The byte at +4 marks a lookup as started, so a second start does nothing. It is set only
      // when the service returns 0, which is why a refused lookup leaves the probe idle.
      if (Load8(b, record + 4) != 0) return;
      if (CallGuest(c, b, slots::__imp__XNetQosServiceLookup, {0, 0, record + 8}) == 0) Store8(b, record + 4, 1);
    });
    budgets_ = &Double(slots::PeerSendBudgetCompute);
    InstallFunctionTable();
  }
  void TearDown() override {
    netlib::ForgetQos(base());
    OnlineBench::TearDown();
  }
  BandwidthProbe& P() { return Probe(base()); }
  void Update(uint32_t now) {
    now_ms_ = now;
    Call(slots::BandwidthProbeUpdate, {kBandwidthProbe});
  }
  uint32_t Published(uint32_t k) { return value_[PeerProp(Own(), k)]; }
  CallRecorder* lookups_ = nullptr;
  CallRecorder* budgets_ = nullptr;
};

TEST_F(BandwidthProbeTest, RatesBecomeUnitsCappedAt64AndClassesByThreshold) {
  struct Case {
    // One unit is 16,384 bits, rounded down: 65536 gives 4, and 1064960 would give 65 but is
    // capped at 64. A rate with the top bit set gives 0 and not the cap, as a negative number
    // would.
    uint32_t bits, units;
  } units[] = {{0, 0}, {16383, 0}, {16384, 1}, {65536, 4}, {1064959, 64}, {1064960, 64}, {0x80000000u, 0}};
  for (const auto& c : units) EXPECT_EQ(RateUnits(c.bits), c.units) << c.bits;
  struct ClassCase {
    // A rate equal to a threshold belongs to the class above it: 65535 is class 0 and 65536 class
    // 1. Class 9 is the last and has no upper end.
    int32_t bits;
    uint32_t rate_class;
  } classes[] = {{0, 0}, {32767, 0}, {32768, 0}, {65535, 0}, {65536, 1}, {2097151, 8}, {2097152, 9}, {INT32_MAX, 9}};
  for (const auto& c : classes) EXPECT_EQ(RateClassOf(P(), c.bits), c.rate_class) << c.bits;
}

TEST_F(BandwidthProbeTest, AMeasuredProbeIsPublishedInUnitsAndNeverStartedAgain) {
  netlib::SetQosServiceAnswer(base(), {.up_bits_per_second = 500000, .down_bits_per_second = 2000000});
  Update(100);
  EXPECT_EQ(P().measured, 1);
  EXPECT_EQ(P().measured_up, 500000u);
  EXPECT_EQ(P().probing, 0) << "no entry was pending";
  EXPECT_EQ(P().results, 0u);
  EXPECT_EQ(netlib::LiveQosResults(base()), 0u) << "the results were released";
  // 500000 / 16384 is 30.5, so 30 units; 2000000 / 16384 is 122, so the cap of 64. The probe keeps
  // the rounded units turned back into bits, not the raw measurement.
  EXPECT_EQ(P().up_bits, 30u * kRateUnitBits);
  EXPECT_EQ(P().down_bits, 64u * kRateUnitBits);
  EXPECT_EQ(Published(kPeerUpRateProperty), 30u);
  EXPECT_EQ(Published(kPeerDownRateProperty), 64u);
  EXPECT_EQ(budgets_->count(), 1u) << "the first budgets at once";
  Update(5000);
  EXPECT_EQ(lookups_->count(), 1u);
}

TEST_F(BandwidthProbeTest, APendingProbeIsCollectedWhenItEndsAndAnEmptyOneStartsAgain) {
  netlib::SetQosServiceAnswer(base(), {.up_bits_per_second = 200000, .immediate = false});
  Update(100);
  EXPECT_EQ(P().probing, 1);
  EXPECT_EQ(P().measured, 0);
  // Until the lookup ends, the default rate stands in for the measurement.
  EXPECT_EQ(P().up_bits, kRateUnitsDefault * kRateUnitBits);
  netlib::CompleteQosLookups(base());
  Update(200);
  EXPECT_EQ(P().measured, 1);
  // 200000 / 16384 is 12.2, rounded down to 12.
  EXPECT_EQ(P().up_bits, 12u * kRateUnitBits);

  // A set measured flag stops further lookups, so it is cleared to let the probe start again.
  P().measured = 0;
  netlib::SetQosServiceAnswer(base(), {.unmeasured = true});
  const size_t before = lookups_->count();
  Update(300);
  EXPECT_EQ(P().measured, 0) << "no complete entry";
  EXPECT_EQ(P().probing, 0);
  Update(400);
  EXPECT_EQ(lookups_->count(), before + 2) << "started again the next frame";
  netlib::SetQosServiceAnswer(base(), {.refuse = 1});
  Update(500);
  EXPECT_EQ(P().probing, 0) << "a refused lookup leaves the probe idle";
}

TEST_F(BandwidthProbeTest, TheSourceOfTheRatesIsOverrideThenSystemLinkThenMeasurement) {
  // With measured already set, no lookup is needed. 300000 bits are 18 units, a figure unlike the
  // other sources' 4 and 10, so each check shows which source was used.
  P().measured = 1;
  P().measured_up = 300000;
  P().measured_down = 300000;
  Call(slots::BandwidthOverrideSet, {kBandwidthProbe, 1, kFixedRateBits, kFixedRateBits});
  Update(10);
  EXPECT_EQ(P().up_bits, 4u * kRateUnitBits) << "the override wins over the measurement";
  // The first argument after the record switches the override; with 0 the rates passed along are
  // ignored.
  Call(slots::BandwidthOverrideSet, {kBandwidthProbe, 0, kFixedRateBits, kFixedRateBits});
  State().system_link = 1;
  Update(20);
  EXPECT_EQ(P().up_bits, 4u * kRateUnitBits) << "system link without the alternative pair: the default";
  P().alternative_valid = 1;
  P().alternative_up = 163840;
  Update(30);
  EXPECT_EQ(P().up_bits, 10u * kRateUnitBits);
  // The alternative pair is still valid here but counts only under system link, so the measurement
  // is used again.
  State().system_link = 0;
  Update(40);
  EXPECT_EQ(P().up_bits, 18u * kRateUnitBits);
}

TEST_F(BandwidthProbeTest, AChangeWaitsTenSecondsAfterAPublishAndBudgetsComeOnceASecond) {
  P().measured = 1;
  P().measured_up = P().measured_down = 65536;
  // A publish writes two properties, up and down, hence a count of 2. The waits below run from
  // this time, 50000.
  Update(50000);
  EXPECT_EQ(set_byte_->count(), 2u) << "never published: at once";
  EXPECT_EQ(budgets_->count(), 1u);
  P().measured_up = 131072;
  Update(51000);
  EXPECT_EQ(budgets_->count(), 1u) << "1,000 ms after the last budgets";
  Update(51001);
  EXPECT_EQ(budgets_->count(), 2u);
  Update(60000);
  EXPECT_EQ(Published(kPeerUpRateProperty), 4u) << "10,000 ms after the publish still waits";
  Update(60001);
  EXPECT_EQ(Published(kPeerUpRateProperty), 8u);
  // Only the up rate changed, from 4 units to 8, yet both properties are written again.
  EXPECT_EQ(set_byte_->count(), 4u);
  Update(80000);
  EXPECT_EQ(set_byte_->count(), 4u) << "unchanged rates are not published again";
}

class SendBudgetTest : public OnlineBench {
 protected:
  int32_t Budget(uint32_t peer) { return Peer(base(), peer).send_budget; }
  // The down rate comes first. It decides which bands the peer shares in.
  void Rates(uint32_t peer, uint32_t down_units, uint32_t up_units) {
    value_[PeerProp(peer, kPeerDownRateProperty)] = down_units;
    value_[PeerProp(peer, kPeerUpRateProperty)] = up_units;
  }
};

TEST_F(SendBudgetTest, InTheBottomClassOnlyTheBottomBandIsShared) {
  const uint32_t a = Remote(1, 1), b = Remote(2, 2), c = Remote(3, 3);
  for (uint32_t p : {a, b, c}) Rates(p, 64, 64);
  // 2 units are 32768 bits, still class 0, so the peers' own class 9 rates open no further band.
  // The one band is split three ways.
  Probe(base()).up_bits = 2 * kRateUnitBits;  // class 0
  Call(slots::PeerSendBudgetCompute, {kBandwidthProbe});
  const int32_t share = static_cast<int32_t>(kRateSumStart + float(kRateClassTable[0] - kRateBandFloor) / 3.0f);
  for (uint32_t p : {a, b, c}) EXPECT_EQ(Budget(p), share);
}

TEST_F(SendBudgetTest, APeerGetsTheBandsBelowItsDownClassAndAnEmptyBandIsSkipped) {
  const uint32_t fast = Remote(1, 1), slow = Remote(2, 2), gone = Remote(3, 3);
  Rates(fast, 64, 64);   // class 9 both ways
  Rates(slow, 4, 64);    // down class 1
  Rates(gone, 64, 64);
  failed_ = {gone};      // not counted, still given a budget
  Probe(base()).up_bits = 8 * kRateUnitBits;  // 131072: class 2
  Call(slots::PeerSendBudgetCompute, {kBandwidthProbe});
  // Each band is divided among the counted peers that reach it: fast and slow share bands 0 and 1,
  // and fast has band 2 alone. The sender's own class 2 ends the sum there, although fast is class
  // 9.
  const float band0 = float(kRateClassTable[0] - kRateBandFloor) / 2.0f;
  const float band1 = float(kRateClassTable[1] - kRateClassTable[0]) / 2.0f;
  const float band2 = float(kRateClassTable[2] - kRateClassTable[1]) / 1.0f;
  EXPECT_EQ(Budget(slow), static_cast<int32_t>(band0 + band1)) << "nothing from band 2 and above";
  EXPECT_EQ(Budget(fast), static_cast<int32_t>(band0 + band1 + band2));
  EXPECT_EQ(Budget(gone), static_cast<int32_t>(band0 + band1 + band2));

  // Every counted peer gone: the bands have no peers and are skipped.
  failed_ = {fast, slow, gone};
  Call(slots::PeerSendBudgetCompute, {kBandwidthProbe});
  // A band divided by zero peers would be infinite and become the largest integer when converted.
  EXPECT_EQ(Budget(fast), 0) << "not 2,147,483,647";
}

}  // namespace
}  // namespace tb::test
