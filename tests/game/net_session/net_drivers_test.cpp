/*
 * Drives the guest's network start-up, its two per-frame network drivers and the statistics
 * overlay, with the routines they call replaced by doubles. Recorded doubles append their name to
 * one shared list when called, so a test can check the order of calls as well as their arguments
 * and counts. The frame tests steer the code through fixture members which the doubles read at
 * call time, so a test can change stage or mode between two frames. Player objects are laid out by
 * hand in guest memory and entered in the object list before the driver runs.
 */
#include <map>
#include <string>

#include "consolelib/net_library.h"
#include "front_end_setup/front_end_setup.h"
#include "stage_words/stage_words.h"
#include "game_overlay/game_overlay.h"
#include "lobby_control/lobby_control.h"
#include "matchmaking/matchmaking.h"
#include "net_core/net_core.h"
#include "net_core/session_debug_pass.h"
#include "net_records/id_maps.h"
#include "net_transport/net_objects.h"
#include "net_replication/net_replication.h"
#include "net_replication/effect_events.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_session/net_setup.h"
#include "net_session/net_drivers.h"
#include "net_session/online_state_machine.h"
#include "net_transport/net_state.h"
#include "net_transport/net_transport.h"
#include "net_transport/transport_state.h"
#include "support/guest_bench.h"
#include "net_session/leaving.h"

namespace tb::test {
namespace {

// Both containers are filled through Record: order_ holds one entry per call across all recorded
// slots, while recorders_ keeps the arguments and count of each slot under its name.
class NetDriversTest : public GuestBench {
 protected:
  // The lambda copies name and body because it runs long after this call has returned. The name is
  // logged before the body runs, so a body that calls another recorded slot would still leave the
  // entries in calling order.
  void Record(rex::GuestFunctionSlot& slot, DoubleBody body = {}) {
    const std::string name = slot.name();
    recorders_[name] = &Double(slot, [this, name, body](PPCContext& c, uint8_t* b) {
      order_.push_back(name);
      if (body) body(c, b);
    });
  }
  // The lookup uses at(), so asking for a slot that was not passed to Record throws instead of
  // reading as zero calls.
  size_t Count(const std::string& name) { return recorders_.at(name)->count(); }
  const RecordedCall& Last(const std::string& name) { return recorders_.at(name)->last(); }
  std::vector<std::string> order_;
  std::map<std::string, CallRecorder*> recorders_;
};

TEST_F(NetDriversTest, StartupRunsEachStepOnceInOrder) {
  for (rex::GuestFunctionSlot* s : SlotList{
           &slots::NetStaticInit, &slots::NetClockInit, &slots::NetSocketsStartup,
                  &slots::TransportAllocSet, &slots::TransportFreeSet, &slots::TransportAllocSetB,
                  &slots::TransportFreeSetB, &slots::TransportInit, &slots::MessageTableInit,
                  &slots::TransportCallbackSetA, &slots::TransportCallbackSetB, &slots::TransportCallbackSetC,
                  &slots::LinkStatusInit, &slots::LobbyManagerInit, &slots::NetObjectListsInit, &slots::VoiceStart})
    Record(*s);
  // The parameter block sits in guest memory that may be reused after the call, so it is copied
  // out while XNetStartup is running and compared at the end of the test.
  uint8_t block[13] = {};
  Double(slots::__imp__XNetStartup, [&](PPCContext& c, uint8_t* b) {
    order_.push_back("__imp__XNetStartup");
    rex::ReadBytes(b, c.r3.u32, block, 13);
  });
  InstallFunctionTable();
  Call(slots::NetStartup);
  // Comparing the whole list catches a missing step, a repeated one and a swapped pair alike.
  // Counts alone would miss the swap.
  EXPECT_EQ(order_, (std::vector<std::string>{"NetStaticInit", "NetClockInit", "__imp__XNetStartup", "NetSocketsStartup",
                                              "TransportAllocSet", "TransportFreeSet", "TransportAllocSetB",
                                              "TransportFreeSetB", "TransportInit", "MessageTableInit",
                                              "TransportCallbackSetA", "TransportCallbackSetB", "TransportCallbackSetC",
                                              "LinkStatusInit", "LobbyManagerInit", "NetObjectListsInit", "VoiceStart"}));
  // r[0] is the first integer argument and r[1] the second, so this checks the second value given
  // to NetClockInit.
  EXPECT_EQ(Last("NetClockInit").r[1], 60u);
  EXPECT_EQ(Last("TransportInit").r[0], 64u);
  EXPECT_EQ(Last("TransportInit").r[1], 44u);
  EXPECT_EQ(Last("MessageTableInit").r[0], 94u);
  EXPECT_EQ(Last("TransportAllocSet").r[0], slots::AllocFromPoolZero.guest_address());
  EXPECT_EQ(Last("TransportCallbackSetB").r[0], 0x823D22E0u);
  const uint8_t expected[13] = {13, 0, 0, 0, 64, 64, 0, 224, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(block, expected, 13), 0);
}

// The receive driver over doubles: a network game whose local players may
// be gone.
class FrameReceiveTest : public NetDriversTest {
 protected:
  // The slots in the list do nothing but record. The doubles below them answer questions the
  // driver asks, reading network_, stage_ and mode_ on each call.
  void SetUp() override {
    NetDriversTest::SetUp();
    for (auto* s : SlotList{&slots::NetTimerWrap, &slots::TransportWordSetA, &slots::TransportWordSetB,
                    &slots::TransportWordSetC, &slots::TransportWordSetD, &slots::NetStatusRecordSet,
                    &slots::SessionDebugPass, &slots::VoiceFrameUpdate, &slots::SessionFlagsFromFrame,
                    &slots::LinkStatusPoll, &slots::ReceivePump, &slots::OnlineStateUpdate, &slots::LobbyMessageSend,
                    &slots::SetFrontEndNoticeByte, &slots::SetFrontEndNetState, &slots::SetNextStage,
                    &slots::SessionFlagPropertySet, &slots::NetUserFlagSet, &slots::NetPlayerInputUpdate})
      Record(*s);
    Double(slots::IsNetworkGame, [this](PPCContext& c, uint8_t*) { c.r3.u64 = network_; });
    Double(slots::NetMultiplayerFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1; });
    Double(slots::CurrentStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage_; });
    Double(slots::IsFrontEndStage, [this](PPCContext& c, uint8_t*) { c.r3.u64 = stage_ == 90; });
    Double(slots::NetFlagGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
    Double(slots::NetModeGet, [this](PPCContext& c, uint8_t*) { c.r3.s64 = mode_; });
    // The type getter of the fake objects: it is called with the object in r3 and answers the word
    // at offset 16, where Player stores its type argument.
    types_ = &Double(slots::PlayerEventSendA, [](PPCContext& c, uint8_t* b) { c.r3.u64 = Load32(b, c.r3.u32 + 16); });
    // The two per-frame methods answer apart, so their order shows.
    Double(slots::PlayerEventSendB, [this](PPCContext& c, uint8_t*) { methods_.push_back({40, c.r3.u32}); });
    Double(slots::PlayerEventSendC, [this](PPCContext& c, uint8_t*) { methods_.push_back({44, c.r3.u32}); });
    // The driver reaches object methods through the table, so borrowed slots supply the guest
    // addresses to put there: the type getter in its own entry, the two per-frame methods at byte
    // offsets 40 and 44.
    WriteU32(kTable + 4 * kNetObjectSlotGetType, slots::PlayerEventSendA.guest_address());
    WriteU32(kTable + 40, slots::PlayerEventSendB.guest_address());
    WriteU32(kTable + 44, slots::PlayerEventSendC.guest_address());
    WriteU8(kLocalPeer + 12, 1);
    InstallFunctionTable();
  }
  // Builds a player object and enters it in the list through the guest's own NetObjectListAdd.
  // Objects lie 0x1000 apart, so player 2 is at 0x5F102000, and its user word is 0x102. The first
  // word must be kTable, since method calls go through it.
  uint32_t Player(uint32_t n, uint8_t gone, uint32_t owner = kLocalPeer, uint32_t type = 2) {
    const uint32_t o = 0x5F100000 + 0x1000 * n;
    WriteU32(o, kTable);
    WriteU32(o + 12, owner);
    WriteU32(o + 16, type);
    WriteU8(o + kNetObjectUserGone, gone);
    WriteU32(o + kNetObjectUserWord, 0x100 + n);
    Call(slots::NetObjectListAdd, {o});
    return o;
  }
  bool AskedForFrontEnd() { return Count("SetNextStage") != 0; }
  static constexpr uint32_t kTable = 0x5F000000, kLocalPeer = 0x5F010000;
  uint32_t network_ = 1, stage_ = 12;
  int32_t mode_ = 1;
  CallRecorder* types_ = nullptr;
  // The first number is the byte offset of the method in kTable, 40 or 44, which tells the two
  // methods apart when they are called on the same object.
  std::vector<std::pair<uint32_t, uint32_t>> methods_;  // (slot, object)
};

TEST_F(FrameReceiveTest, QuietSwitchesGiveZeroWordsAndTheFixedStatusWords) {
  network_ = 0;
  Call(slots::NetFrameReceive, {}, {0.5});
  EXPECT_EQ(Last("NetTimerWrap").f[0], 0.5);
  for (const char* n : {"TransportWordSetA", "TransportWordSetB", "TransportWordSetC", "TransportWordSetD"})
    EXPECT_EQ(Last(n).r[0], 0u) << n;
  // With the switches still off, the second argument is 0. The third is 0x10000 although no switch
  // is set.
  EXPECT_EQ(Last("NetStatusRecordSet").r[0], kNetFrontEndRecord);
  EXPECT_EQ(Last("NetStatusRecordSet").r[1], 0u);
  EXPECT_EQ(Last("NetStatusRecordSet").r[2], 0x10000u);
  EXPECT_EQ(ReadU8(kNetStatusBlock + kNetStatusRecordByte), 0);
  EXPECT_EQ(Count("SessionDebugPass"), 0u);
  EXPECT_EQ(order_, (std::vector<std::string>{"NetTimerWrap", "TransportWordSetA", "TransportWordSetB",
                                              "TransportWordSetC", "TransportWordSetD", "NetStatusRecordSet",
                                              "VoiceFrameUpdate", "SessionFlagsFromFrame", "LinkStatusPoll",
                                              "ReceivePump", "OnlineStateUpdate"}))
      << "outside a network game the frame ends with the state update";
  WriteU8(kNetDebugSwitchB, 3);
  WriteU8(kNetSwitchE, 1);
  WriteU8(kSessionDebugSwitch, 1);
  Call(slots::NetFrameReceive, {}, {0.5});
  EXPECT_EQ(Last("TransportWordSetB").r[0], 3u);
  EXPECT_EQ(Last("NetStatusRecordSet").r[1], 1u);
  // The count runs over both frames. It was 0 after the first, so 1 means that the second frame
  // ran the pass once.
  EXPECT_EQ(Count("SessionDebugPass"), 1u);
}

TEST_F(FrameReceiveTest, NoLocalPlayerLeftSendsTheLobbyMessageAndAsksForTheFrontEnd) {
  // No player was added, so an empty object list counts as nobody left. Stage 12 and mode 1 come
  // from the fixture's defaults.
  Call(slots::NetFrameReceive, {}, {0.5});
  EXPECT_EQ(Count("NetLeaveAnnounce"), 1u);
  ASSERT_TRUE(AskedForFrontEnd());
  // Stage 90 is the one the IsFrontEndStage double recognises as the front end.
  EXPECT_EQ(Last("SetNextStage").r[0], 90u);
  EXPECT_EQ(Last("SetFrontEndNetState").r[0], 27u);
  EXPECT_EQ(Last("SetFrontEndNoticeByte").r[0], 1u);
}

TEST_F(FrameReceiveTest, LeavingSendsNoLobbyMessageButStillReturns) {
  // Mode is the sole difference from the test above: 5 instead of 1 suppresses the message, while
  // the stage request is still made.
  mode_ = 5;
  Call(slots::NetFrameReceive, {}, {0.5});
  EXPECT_EQ(Count("NetLeaveAnnounce"), 0u);
  EXPECT_TRUE(AskedForFrontEnd());
}

TEST_F(FrameReceiveTest, OnePlayerStillHereHoldsTheReturnBack) {
  // Three players cover the three outcomes: 0 is local and gone, 1 is local and present, 2 is gone
  // but has another owner. Player 1 alone is enough to hold back the return.
  const uint32_t gone = Player(0, 1);
  Player(1, 0);
  Player(2, 1, 0x5F020000);  // another console's
  Call(slots::NetFrameReceive, {}, {0.5});
  EXPECT_FALSE(AskedForFrontEnd());
  EXPECT_EQ(Count("NetLeaveAnnounce"), 0u);
  // One call, made for player 0, shows that neither the present player nor the gone player of the
  // other owner is handled here.
  ASSERT_EQ(Count("SessionFlagPropertySet"), 1u);
  EXPECT_EQ(Last("SessionFlagPropertySet").r[0], gone);
  EXPECT_EQ(Last("NetUserFlagSet").r[0], 0u);
}

TEST_F(FrameReceiveTest, OnTheFrontEndNoStageIsAskedForAndObjectsRest) {
  stage_ = 90;
  // This frame runs before a player exists. A present player would hold the request back by
  // itself, and the result would then say nothing about the stage.
  Call(slots::NetFrameReceive, {}, {0.5});
  EXPECT_FALSE(AskedForFrontEnd());
  const uint32_t o = Player(0, 0, kLocalPeer, 1);
  Call(slots::NetPlayersFrameUpdate, {}, {0.5});
  EXPECT_EQ(Count("NetPlayerInputUpdate"), 1u);
  EXPECT_TRUE(methods_.empty());
  // Leaving the front end is not enough: with mode 0 on stage 12 the object methods still rest.
  // Mode 4 lets them run.
  stage_ = 12;
  mode_ = 0;
  Call(slots::NetPlayersFrameUpdate, {}, {0.5});
  EXPECT_TRUE(methods_.empty());
  mode_ = 4;
  Call(slots::NetPlayersFrameUpdate, {}, {0.5});
  // The list must match exactly, so it also proves that the two earlier updates added nothing and
  // that the method at 40 runs before the one at 44.
  const std::vector<std::pair<uint32_t, uint32_t>> both = {{40, o}, {44, o}};
  EXPECT_EQ(methods_, both) << "both per-frame methods of every object, in order";
}

TEST_F(NetDriversTest, TheOverlayDrawsOnlyWhileItsSwitchIsOn) {
  auto& draw = Double(slots::DrawMemoryStatsOverlay);
  InstallFunctionTable();
  Call(slots::NetStatsOverlayDraw);
  EXPECT_EQ(draw.count(), 0u);
  // The flag is read at each draw, so setting the byte takes effect on the next call without
  // further set-up.
  WriteU8(kNetStatsFlag, 1);
  Call(slots::NetStatsOverlayDraw);
  EXPECT_EQ(draw.count(), 1u);
}

}  // namespace
}  // namespace tb::test
