#include <string>
#include <utility>
#include <vector>

#include "game/net_transport/peer_bench.h"
#include "net_core/game_session.h"
#include "net_transport/message_pacing.h"
#include "net_transport/net_messages.h"
#include "rex/indirect_check.h"
#include "support/shared_object_tables.h"

namespace tb::test {
namespace {

constexpr uint32_t kImageBegin = 0x82000000, kImageEnd = 0x830F0000;
constexpr int32_t kResendLimitMs = 1000;

// Every operation the receive path calls reaches a routine, as it checks.
bool table_usable(const uint8_t* base, uint32_t table) {
  if (table == 0) return false;
  for (uint32_t op = 0; op <= kMessageOpIsReady; ++op)
    if (!rex::IndirectTargetResolves(base, Load32(base, table + 4 * op))) return false;
  return true;
}

// Every class the network's static start-up registers, over the synthetic
// game's message classes; false: with an image whose base class resends at
// the unlimited paced delay, as the synthetic game's did.
class RegisteredClassesTest : public PeerBench, public testing::WithParamInterface<bool> {
 protected:
  void BeforeStaticInit() override {
    WriteSyntheticMessageClasses(base());
    if (!GetParam())
      WriteU32(kMessageBaseClass + 4 * kMessageOpResendInterval, slots::MessageResendDelayGet.guest_address());
  }
};

// A reliable message of each class on a connection whose acknowledgements
// take a minute: every class the program builds the table of is sent again
// within 1,000 ms, and with the synthetic game's tables every other too.
TEST_P(RegisteredClassesTest, EveryClassResendsWithinTheLimitWhateverTheRoundTrip) {
  DoubleReturning(slots::MessageResendDelayGet, 60000);
  std::vector<std::pair<std::string, int32_t>> delays;
  int port_tables = 0;
  for (uint32_t r = ReadU32(kClassListHead), n = 0; r != 0 && n < 256; r = View<NetClassInfo>(base(), r).next, ++n) {
    const NetClassInfo& info = View<NetClassInfo>(base(), r);
    const std::string name = info.name != 0 ? ReadString(info.name) : std::to_string(info.class_id.get());
    const uint32_t m = Call(info.factory.get()).u32();
    if (m == 0) {
      ADD_FAILURE() << name << ": no message";
      continue;
    }
    const uint32_t table = ReadU32(m);
    const bool image_table = table >= kImageBegin && table < kImageEnd;
    if (!image_table) ++port_tables;
    if (!GetParam() && image_table) continue;
    // Classes the synthetic match sends none of (voice, the session hello,
    // the stage objects' events) have no table in its image.
    if (image_table && ReadU32(table + 4 * kMessageOpResendInterval) == 0) continue;
    View<NetMessage>(base(), m).connection = 0;
    Call(slots::NetMessageSetDelivery, {m, 300, 0xFFFFFFFFu});
    const CallResult delay = Call(ReadU32(table + 4 * kMessageOpResendInterval), {m});
    ASSERT_FALSE(delay.stopped) << name;
    delays.emplace_back(name, delay.s32());
  }
  EXPECT_GT(port_tables, 20) << "the port's own tables";
  EXPECT_GT(delays.size(), GetParam() ? 40u : 20u);
  for (const auto& [name, ms] : delays) {
    EXPECT_LE(ms, kResendLimitMs) << name;
    EXPECT_GT(ms, 0) << name;
  }
}

// Each class's message as its factory makes it, written behind a 3-bit field
// and followed by a marker, as messages share the bytes of a datagram: its
// reader takes the bits its writer wrote and leaves the marker as it came,
// so the next message reads as it was sent.
TEST_P(RegisteredClassesTest, EachReaderTakesWhatItsWriterWroteAndLeavesTheNextMessageAlone) {
  constexpr uint32_t kMarker = 0x5A5A5, kMarkerBits = 20;
  const uint32_t stream = Alloc(sizeof(BitStream)), bytes = Alloc(512);
  auto open = [&] { Call(slots::BitStreamInit, {stream, bytes, 512}); };
  int read_back = 0;
  for (uint32_t r = ReadU32(kClassListHead), n = 0; r != 0 && n < 256; r = View<NetClassInfo>(base(), r).next, ++n) {
    const NetClassInfo& info = View<NetClassInfo>(base(), r);
    const std::string name = info.name != 0 ? ReadString(info.name) : std::to_string(info.class_id.get());
    const uint32_t sent = Call(info.factory.get()).u32(), got = Call(info.factory.get()).u32();
    if (sent == 0 || got == 0 || !table_usable(base(), ReadU32(sent))) continue;
    rex::FillBytes(base(), bytes, 0, 512);
    open();
    bitstream::Write(base(), stream, 5, 3);
    CallMessageOp(ctx(), base(), sent, kMessageOpWrite, {stream});
    const uint64_t end = bitstream::BitPosition(View<BitStream>(base(), stream));
    if (end == 3) continue;  // its writer wants fields a factory leaves empty
    bitstream::Write(base(), stream, kMarker, kMarkerBits);
    open();
    bitstream::Read(base(), stream, 3);
    CallMessageOp(ctx(), base(), got, kMessageOpRead, {stream});
    EXPECT_FALSE(bitstream::Failed(View<BitStream>(base(), stream))) << name;
    EXPECT_EQ(bitstream::BitPosition(View<BitStream>(base(), stream)), end) << name;
    EXPECT_EQ(bitstream::Read(base(), stream, kMarkerBits), kMarker) << name << ": the next message's bits";
    ++read_back;
  }
  EXPECT_GT(read_back, GetParam() ? 30 : 20);
}

// The network's static start-up registers every class of the protocol once,
// newest first on the list the receive path searches (where two share an id
// the later registration is met first): the session hello, 0x58, among them
// with its own record and factory.
class NetStaticStartUpTest : public PeerBench {};

TEST_F(NetStaticStartUpTest, TheStaticStartUpRegistersEachClassOfTheProtocol) {
  const std::vector<uint32_t> expected = {34, 53, 49, 92, 89, 76, 52, 51, 50, 48, 26, 25, 24, 15, 88, 32, 31, 30, 29, 83, 65,
                                          64, 63, 62, 61, 28, 87, 27, 33, 93, 56, 55, 14, 13, 12, 11, 17, 81, 80, 8,  7,  6,
                                          4,  3,  10, 9,  91, 90, 81, 6,  5,  4,  3,  77, 23, 22, 21, 20, 18, 2,  1,  0};
  std::vector<uint32_t> ids;
  uint32_t hello = 0;
  for (uint32_t r = ReadU32(kClassListHead), n = 0; r != 0 && n < 256; r = View<NetClassInfo>(base(), r).next, ++n) {
    ids.push_back(View<NetClassInfo>(base(), r).class_id.get());
    if (ids.back() == kSessionHelloClassId) hello = r;
  }
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(hello, kSessionHelloClassRecord);
  ASSERT_NE(hello, 0u);
  EXPECT_EQ(View<NetClassInfo>(base(), hello).factory.get(), slots::SessionHelloMessageCreate.guest_address());
}

INSTANTIATE_TEST_SUITE_P(Images, RegisteredClassesTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                           return i.param ? "SyntheticGame" : "UnlimitedBaseClass";
                         });

}  // namespace
}  // namespace tb::test
