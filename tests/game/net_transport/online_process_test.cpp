// The host of three online consoles runs in a process of its own (this test
// program again, on the second test below) and is killed outright once the
// two clients here are in session with it and every link is live: the
// clients elect a new host and both move into its session.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "game/net_transport/online_consoles.h"
#include "net_records/peer_slots.h"
#include "support/scratch_folder.h"

namespace tb::test {
namespace {

constexpr const char* kChildTest = "OnlineProcessTest.AHostInAProcessOfItsOwn";
constexpr const char* kKeyVariable = "TB_ONLINE_HOST_KEY";
// Bounds of the waits on the other process, so neither outlives a failure
// of the other: 30 s for it to start, 60 s of frames for it in all.
constexpr int kStartWaitMs = 30000, kHostFrames = 30000;

class OnlineProcessTest : public HostMigrationConsolesTest {
 protected:
  OnlineProcessTest() : HostMigrationConsolesTest(true) {}
  void SetUp() override {
    const char* key = std::getenv(kKeyVariable);
    const bool child = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) ==
                       "AHostInAProcessOfItsOwn";
    if (child && !key) {
      GuestBench::SetUp();
      GTEST_SKIP() << "run by OnlineProcessTest.AKilledHostProcessIsReplacedAndTheClientsMoveIntoTheNewSession";
    }
    if (key) {
      elsewhere_ = {1, 2};
      place_ = NetworkPlace{static_cast<uint32_t>(std::strtoul(std::getenv("TB_ONLINE_ADDRESS"), nullptr, 10)),
                            static_cast<uint16_t>(std::strtoul(std::getenv("TB_ONLINE_PORT_BASE"), nullptr, 10))};
      session_key_ = netconsoles::KeyFromText(key);
    } else {
      elsewhere_ = {kHost};
    }
    HostMigrationConsolesTest::SetUp();
  }
  // Whole frames kept to 2 ms of wall time each, so the two processes'
  // clocks run alike.
  void PacedFrames(int n) {
    for (int f = 0; f < n; ++f) {
      Frames(1);
      pace_ += std::chrono::milliseconds(2);
      std::this_thread::sleep_until(pace_);
    }
  }
  // Console i has heard console j on a link that is up and never retried.
  bool Heard(int i, int j) {
    const PeerRecord& p = Peer(B(i), Record(i, j));
    return p.seen != 0 && p.live_state == kPeerLive && p.connection >= 0 && p.connect_retries == 0 &&
           p.retry_started == 0;
  }
  std::chrono::steady_clock::time_point pace_ = std::chrono::steady_clock::now();
};

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

TEST_F(OnlineProcessTest, AKilledHostProcessIsReplacedAndTheClientsMoveIntoTheNewSession) {
  JoinPlayers();
  ScratchFolder scratch;
  const std::string report = (scratch / "host").string();
  const NetworkPlace place = network_->place();
  const pid_t child = SpawnPeerProcess(kChildTest, {{kKeyVariable, netconsoles::KeyText(netconsoles::SessionKey(*network_))},
                                                    {"TB_ONLINE_ADDRESS", std::to_string(place.first_address)},
                                                    {"TB_ONLINE_PORT_BASE", std::to_string(place.port_base)},
                                                    {"TB_ONLINE_REPORT", report}});
  ASSERT_GT(child, 0);
  // Whatever happens below, the other process does not outlive the test.
  struct Reap {
    pid_t pid;
    bool done = false;
    bool Kill() { return done ? false : (done = true, KillPeerProcess(pid)); }
    ~Reap() { Kill(); }
  } reap{child};

  // It is set up (its players joined) before the frames start on either side.
  for (int ms = 0; ms < kStartWaitMs && !Exists(report + ".ready"); ms += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(Exists(report + ".ready")) << "the host's process started";
  pace_ = std::chrono::steady_clock::now();

  // In session: at least the frames the in-process change runs first, until
  // each client here has heard the host and the other client and the host
  // has heard both.
  int frames = 0;
  for (; frames < 3000; ++frames) {
    if (frames >= 30 && Heard(1, kHost) && Heard(1, 2) && Heard(2, kHost) && Heard(2, 1) && Exists(report + ".heard"))
      break;
    PacedFrames(1);
  }
  ASSERT_LT(frames, 3000) << "every link went live";
  ASSERT_TRUE(stopped_.empty()) << "a console reached a routine that is not built";
  uint32_t host_stopped = 1, host_mode = 0;
  std::ifstream(report + ".heard") >> host_stopped >> host_mode;
  EXPECT_EQ(host_stopped, 0u) << "the host reached a routine that is not built";
  EXPECT_EQ(host_mode, 4u) << "the host is in session";
  for (int i : {1, 2}) {
    EXPECT_EQ(S(i).mode, 4u) << i;
    EXPECT_EQ(S(i).online_phase, 0u) << i;
    EXPECT_EQ(S(i).host_migration, 0u) << i;
  }

  ASSERT_TRUE(reap.Kill()) << "the host's process ran until it was killed";
  ExpectClientsMoveIntoNewSession();
}

// Console 0 of the test above, the host, run by it in a process of its own:
// it runs frames until it is killed.
TEST_F(OnlineProcessTest, AHostInAProcessOfItsOwn) {
  const std::string report = std::getenv("TB_ONLINE_REPORT");
  JoinPlayers();
  std::ofstream(report + ".ready") << "1\n";
  pace_ = std::chrono::steady_clock::now();
  bool heard = false;
  for (int f = 0; f < kHostFrames; ++f) {
    PacedFrames(1);
    if (heard || !Heard(kHost, 1) || !Heard(kHost, 2)) continue;
    heard = true;
    std::ofstream(report + ".part") << stopped_.size() << " " << static_cast<uint32_t>(S(kHost).mode) << "\n";
    std::rename((report + ".part").c_str(), (report + ".heard").c_str());
  }
  ADD_FAILURE() << "never killed";
}

}  // namespace
}  // namespace tb::test
