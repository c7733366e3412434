// The wire forms of classes 0x1d, 0x1e, 0x1f and 0x20: widths, the angle and
// time codes, the baseline-relative position and what a reader keeps when it
// cannot decode.
#include "game/net_replication/motion_bench.h"

namespace tb::test {
namespace {

class MotionMessagesTest : public MotionBench {
 protected:
  uint32_t Make(rex::GuestFunctionSlot& factory, int32_t connection = -1) {
    const uint32_t m = Call(factory).u32();
    View<NetMessage>(base(), m).connection = connection;
    return m;
  }
  PlayerStateMessageBase& M(uint32_t m) { return View<PlayerStateMessageBase>(base(), m); }
  uint32_t Write(uint32_t m, uint32_t s) {
    Call(MessageOperation(base(), m, kMessageOpWrite), {m, s});
    return Bits(s);
  }
  uint32_t ReadInto(rex::GuestFunctionSlot& factory, uint32_t s, int32_t connection = -1) {
    const uint32_t m = Make(factory, connection);
    Rewind(s);
    Call(MessageOperation(base(), m, kMessageOpRead), {m, s});
    return m;
  }
  // The bits of the stream from `at`, `width` of them.
  uint32_t Field(uint32_t s, uint32_t at, uint32_t width) {
    Rewind(s);
    if (at) Call(slots::BitStreamRead, {s, at > 32 ? 32 : at});
    for (uint32_t rest = at > 32 ? at - 32 : 0; rest > 0;) {
      const uint32_t n = rest > 32 ? 32 : rest;
      Call(slots::BitStreamRead, {s, n});
      rest -= n;
    }
    return Call(slots::BitStreamRead, {s, width}).u32();
  }
};

TEST_F(MotionMessagesTest, BaselineWidthsFollowTheLargestComponent) {
  struct Case {
    int32_t q[3];
    uint32_t width;
  } cases[] = {{{0, 0, 0}, 1}, {{255, -256, 0}, 9}, {{-1, 0, 0}, 1}, {{256, 0, 0}, 10}};
  for (const Case& c : cases) {
    const uint32_t m = Make(slots::PositionBaselineMessageCreate), s = Stream();
    auto& st = View<StateMessage>(base(), m);
    for (int i = 0; i < 3; ++i) st.qpos[i] = c.q[i];
    st.time = 123456;
    st.buffer = 1;
    // Class id 8, buffer 1, width 5, three components, time 32, reference 2.
    EXPECT_EQ(Write(m, s), 8 + 1 + 5 + 3 * c.width + 32 + 2) << c.width;
    EXPECT_EQ(Field(s, 9, 5) + 1, c.width);
    const uint32_t r = ReadInto(slots::PositionBaselineMessageCreate, s);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(View<StateMessage>(base(), r).qpos[i], c.q[i]);
    EXPECT_EQ(View<StateMessage>(base(), r).time, 123456u);
    EXPECT_EQ(View<StateMessage>(base(), r).buffer, 1);
  }
}

TEST_F(MotionMessagesTest, YawWrapsAt512StepsAndPitchClampsToItsByte) {
  const float step = kTurn / 512.0f;
  struct Case {
    float yaw, pitch;
    uint32_t yaw_code, pitch_code;
  } cases[] = {{kTurn, 0.0f, 0, 128},           {-step, 0.0f, 511, 128},      {-512 * step, 0.0f, 0, 128},
               {0.0f, -kTurn / 4 - 0.5f, 0, 0}, {0.0f, kTurn / 4, 0, 255},    {0.0f, kTurn / 4 - step, 0, 255},
               {0.0f, kTurn / 4 - 2 * step, 0, 254}};
  for (const Case& c : cases) {
    const uint32_t m = Make(slots::PlayerStateRefMessageCreate), s = Stream();
    M(m).yaw = c.yaw;
    M(m).pitch = c.pitch;
    Write(m, s);
    // Class id 8, reference kind 2 (kind 0), then yaw; pitch after w and x, y, z.
    EXPECT_EQ(Field(s, 10, 9), c.yaw_code) << c.yaw;
    const uint32_t w = Field(s, 19, 5) + 1;
    EXPECT_EQ(Field(s, 24 + 3 * w, 8), c.pitch_code) << c.pitch;
  }
}

TEST_F(MotionMessagesTest, FineWidthsCarryEightMoreBitsOfXAndZ) {
  struct Case {
    float x, y, z;
    uint8_t fine;
    uint32_t width, x_bits, y_bits;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 0, 1, 1, 1},
      {2000.0f / 256, 3.0f, 4.0f / 256, 1, 4, 12, 4},
      // y is never scaled: a y that needs more than 24 bits sends whole units.
      {1.0f, 1.0e8f, 1.0f, 1, 28, 28, 28},
  };
  for (const Case& c : cases) {
    const uint32_t m = Make(slots::PlayerStateMessageCreate), s = Stream();
    M(m).position[0] = c.x;
    M(m).position[1] = c.y;
    M(m).position[2] = c.z;
    View<PlayerStateMessage>(base(), m).fine = c.fine;
    const uint32_t bits = Write(m, s);
    // Id 8, reference 2, yaw 9, fine 1, buffer 1, w 5; pitch 8, time 1+5+1
    // (time 0 without a peer), state word 16, byte 8.
    const bool sent_fine = Field(s, 19, 1) != 0;
    EXPECT_EQ(sent_fine, c.fine != 0 && c.width <= 24) << c.y;
    EXPECT_EQ(Field(s, 21, 5) + 1, c.width) << c.y;
    EXPECT_EQ(bits, 26 + 2 * c.x_bits + c.y_bits + 8 + 7 + 24) << c.y;
  }
}

TEST_F(MotionMessagesTest, ATimeEqualToTheBaseIsOneZeroBit) {
  const uint32_t peer = Remote(4, 7);
  Peer(base(), peer).local_bases[0] = 777;
  Peer(base(), peer).local_base_selector = 0;
  Peer(base(), peer).remote_bases[0] = 5000;
  const uint32_t m = Make(slots::PlayerStateChangeMessageCreate, 4), s = Stream();
  View<PlayerStateChangeMessage>(base(), m).time = 777;
  View<PlayerStateChangeMessage>(base(), m).state = 9;
  // Id 8, reference 2, index 1, width 5, one bit, state 3.
  EXPECT_EQ(Write(m, s), 20u);
  EXPECT_EQ(Field(s, 11, 5), 0u);
  const uint32_t r = ReadInto(slots::PlayerStateChangeMessageCreate, s, 4);
  EXPECT_EQ(View<PlayerStateChangeMessage>(base(), r).state, 1);  // the low three bits
  EXPECT_EQ(View<PlayerStateChangeMessage>(base(), r).time, 5000u);  // the receiver's base
  // Without a peer the whole time is the difference.
  const uint32_t lone = Make(slots::PlayerStateChangeMessageCreate), s2 = Stream();
  View<PlayerStateChangeMessage>(base(), lone).time = 777;
  EXPECT_EQ(Write(lone, s2), 8 + 2 + 1 + 5 + 11 + 3u);
}

TEST_F(MotionMessagesTest, TheReferenceFormSendsTheIdOnlyForKind0) {
  for (uint32_t kind : {0u, 3u}) {
    const uint32_t m = Make(slots::PlayerStateRefMessageCreate), s = Stream();
    auto& ref = View<PlayerStateRefMessage>(base(), m).ref;
    ref.kind = kind;
    ref.id = 77;
    ref.flag = 5;
    const uint32_t bits = Write(m, s);
    // Id 8, ref 2, yaw 9, w 5, 3 x 1, pitch 8, time 7, then the reference.
    EXPECT_EQ(bits, 42u + (kind == 0 ? 16 : 5)) << kind;
    const uint32_t r = ReadInto(slots::PlayerStateRefMessageCreate, s);
    EXPECT_EQ(View<PlayerStateRefMessage>(base(), r).ref.kind, kind);
    EXPECT_EQ(View<PlayerStateRefMessage>(base(), r).ref.id, kind == 0 ? 77u : 0u);
  }
}

TEST_F(MotionMessagesTest, ThePositionTravelsRelativeToTheBaselineThePeerHolds) {
  const uint32_t sender_peer = Remote(6, 11);
  const uint32_t local = Object(Own(), 3, true);
  auto& entry = View<LocalPlayerMotionRecord>(base(), SendRecord(local)).ring.entries[6];
  entry.current = 1;
  entry.settled = 1;
  entry.position[1][0] = 100.0f;
  entry.position[1][1] = 10.0f;
  entry.position[1][2] = -50.0f;
  const uint32_t m = Make(slots::PlayerStateMessageCreate, 6), s = Stream();
  View<PlayerStateMessage>(base(), m).fine = 1;
  Names(M(m).object, 3);
  M(m).position[0] = 103.25f;
  M(m).position[1] = 12.0f;
  M(m).position[2] = -51.5f;
  M(m).state_word = 0xBEEF;
  M(m).state_byte = 0x42;
  M(m).time = 20000;
  const uint32_t written = Write(m, s);

  // On the receiving console the same index names the remote player, whose
  // slot 1 holds the same baseline from that peer.
  const uint32_t remote = Object(sender_peer, 3, false);
  WriteF32(kScratch, 100.0f);
  WriteF32(kScratch + 4, 10.0f);
  WriteF32(kScratch + 8, -50.0f);
  Call(slots::TrackedPositionStore, {History(remote), sender_peer, 1, kScratch, 19000});
  const uint32_t r = ReadInto(slots::PlayerStateMessageCreate, s, 6);
  EXPECT_EQ(Bits(s), written);
  EXPECT_EQ(M(r).valid, 1);
  EXPECT_FLOAT_EQ(M(r).position[0], 103.25f);
  EXPECT_FLOAT_EQ(M(r).position[1], 12.0f);
  EXPECT_FLOAT_EQ(M(r).position[2], -51.5f);
  EXPECT_EQ(M(r).state_word, 0xBEEF);
  EXPECT_EQ(M(r).state_byte, 0x42);

  // The same message naming an object owned here: read through, not valid.
  objects_by_index_[3] = local;
  const uint32_t own = ReadInto(slots::PlayerStateMessageCreate, s, 6);
  EXPECT_EQ(Bits(s), written);
  EXPECT_EQ(M(own).valid, 0);
  EXPECT_FLOAT_EQ(M(own).position[0], 0.0f);
  EXPECT_EQ(M(own).state_word, 0xBEEF);
}

TEST_F(MotionMessagesTest, AStateMessageGoesBackToItsPoolOnlyWhenItsDestroyIsToldToFree) {
  auto& freed = Double(slots::PoolFreeDefault);
  Call(slots::PlayerStateMessageDestroy, {Make(slots::PlayerStateMessageCreate), 0});
  EXPECT_EQ(freed.count(), 0u);
  const uint32_t m = Make(slots::PlayerStateMessageCreate);
  Call(slots::PlayerStateMessageDestroy, {m, 1});
  ASSERT_EQ(freed.count(), 1u);
  EXPECT_EQ(freed.last().r[0], m);
}

TEST_F(MotionMessagesTest, DestroyingAChangeMessageUnlinksItFromItsRecord) {
  const uint32_t o = Object(Own(), 3, true), r = SendRecord(o);
  uint32_t m[3];
  for (uint32_t& x : m) {
    x = Call(slots::AllocFromPoolZero, {sizeof(PlayerStateChangeMessage)}).u32();
    Call(slots::PlayerStateChangeInit, {x, o, 100, 2, r});
  }
  auto head = [&] { return View<LocalPlayerMotionRecord>(base(), r).change_messages.get(); };
  auto next = [&](uint32_t x) { return View<PlayerStateChangeMessage>(base(), x).list_next.get(); };
  ASSERT_EQ(head(), m[2]);
  DestroyMessage(ctx(), base(), m[1]);  // the middle joins its neighbours
  EXPECT_EQ(next(m[2]), m[0]);
  EXPECT_EQ(View<PlayerStateChangeMessage>(base(), m[0]).list_prev, m[2]);
  DestroyMessage(ctx(), base(), m[2]);  // the head's next becomes the head
  EXPECT_EQ(head(), m[0]);
  const uint32_t lone = Call(slots::PlayerStateChangeMessageCreate).u32();
  DestroyMessage(ctx(), base(), lone);
  EXPECT_EQ(head(), m[0]);
}

}  // namespace
}  // namespace tb::test
