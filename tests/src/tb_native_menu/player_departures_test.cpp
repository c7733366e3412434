// Another console's player gone from a network game is named on the screen:
// over the lobby network double, which player's going is told and which the
// game tells itself or nobody needs to hear.
#include <gtest/gtest.h>

#include "render_text/render_text.h"
#include "support/front_end_bench.h"
#include "support/lobby_network.h"
#include "tb_native_menu/custom_texts.h"
#include "tb_native_menu/lobby_ready.h"
#include "tb_native_menu/player_departures.h"

namespace {

using namespace tb;
using namespace tb::menu;
using tb::test::LobbyNetwork;

class PlayerDeparturesTest : public tb::test::FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    ResetCustomTextsForTesting();
    ResetDeparturesForTesting();
    SetLobbyClockForTesting([this] { return now_; });
    net_.Install([this](rex::GuestFunctionSlot& s, tb::test::DoubleBody b) -> tb::test::CallRecorder& {
      return Double(s, std::move(b));
    });
    posted_ = &Double(slots::PostTimedMessage);
    console_ = &net_.Add(base(), false);
    InstallFunctionTable();
    host_ = net_.AddPlayer(*console_, {.number = 0, .name = "Alder"});
    own_ = net_.AddPlayer(*console_, {.number = 1, .local = true, .name = "Brook"});
    cedar_ = net_.AddPlayer(*console_, {.number = 2, .name = "Cedar"});
    dune_ = net_.AddPlayer(*console_, {.number = 3, .name = "Dune"});
    net_.SetHostObject(host_);
    Note();  // the players seen
  }
  void TearDown() override {
    ResetDeparturesForTesting();
    ResetCustomTextsForTesting();
    SetLobbyClockForTesting(nullptr);
    FrontEndBench::TearDown();
  }
  std::string Note() {
    PPCContext& c = ctx();
    return NoteDepartures(c, base());
  }

  LobbyNetwork net_;
  LobbyNetwork::Console* console_ = nullptr;
  tb::test::CallRecorder* posted_ = nullptr;
  uint32_t host_ = 0, own_ = 0, cedar_ = 0, dune_ = 0;
  uint64_t now_ = 50000;
};

TEST_F(PlayerDeparturesTest, AnotherConsolesPlayerGoneIsNamedOnTheScreenOnce) {
  tb::test::LogCapture logs;
  net_.RemovePlayer(cedar_);
  EXPECT_EQ(Note(), "Cedar");
  EXPECT_TRUE(logs.Contains("TBLINK the screen tells: Cedar left the game"));
  ASSERT_EQ(posted_->count(), 1u);
  EXPECT_EQ(posted_->last().r[0], kNetNoticeText);
  EXPECT_EQ(ReadWideString(CustomTextAddress(kNetNoticeText)), "Cedar left the game");
  EXPECT_EQ(Note(), "");
  EXPECT_EQ(posted_->count(), 1u);
  // This console's own player going is not told of beside another's.
  net_.RemovePlayer(dune_);
  net_.RemovePlayer(own_);
  EXPECT_EQ(Note(), "Dune");
}

// Two gone at once are named together, and stay recent for two seconds.
TEST_F(PlayerDeparturesTest, TheGoneAreNamedTogetherAndRecentForTwoSeconds) {
  net_.RemovePlayer(cedar_);
  net_.RemovePlayer(dune_);
  EXPECT_EQ(Note(), "Cedar, Dune");
  const uint64_t at = now_;
  for (auto [after, recent] : std::vector<std::pair<uint64_t, std::string>>{{0, "Cedar, Dune"}, {1999, "Cedar, Dune"}, {2000, ""}}) {
    now_ = at + after;
    EXPECT_EQ(RecentDepartures(), recent) << after;
  }
}

// The host gone ends the session under this console, which the game tells
// (its host-lost text): nobody is named, not even those who went with it.
TEST_F(PlayerDeparturesTest, TheHostGoneIsLeftToTheGame) {
  net_.RemovePlayer(host_);
  net_.RemovePlayer(cedar_);
  EXPECT_EQ(Note(), "");
  EXPECT_EQ(posted_->count(), 0u);
}

// A migration names the next host a frame before the old host's player goes:
// the old host is still not named over the game's host-lost text.
TEST_F(PlayerDeparturesTest, AHostWhoseSuccessorIsNamedFirstIsLeftToTheGame) {
  net_.SetHostObject(cedar_);
  EXPECT_EQ(Note(), "");
  net_.RemovePlayer(host_);
  EXPECT_EQ(Note(), "");
  EXPECT_EQ(posted_->count(), 0u);
  // Another player who goes later is told of as before.
  net_.RemovePlayer(dune_);
  EXPECT_EQ(Note(), "Dune");
}

// A console out of its session forgets whom it saw: the players of its next
// session are new to it, and the last session's are not told of.
TEST_F(PlayerDeparturesTest, OutsideASessionNothingIsToldAndTheLastPlayersAreForgotten) {
  console_->mode = 0;
  net_.RemovePlayer(cedar_);
  EXPECT_EQ(Note(), "");
  console_->mode = 4;
  EXPECT_EQ(Note(), "") << "seen afresh";
  net_.RemovePlayer(dune_);
  EXPECT_EQ(Note(), "Dune");
  EXPECT_EQ(posted_->count(), 1u);
}

}  // namespace
