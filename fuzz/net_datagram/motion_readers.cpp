// The readers of classes 0x1d, 0x1e, 0x1f and 0x20 over a datagram's bytes,
// from a connection with a peer whose objects are remote: no read may pass
// the bytes without failing the stream, and every field read keeps to what
// its width can hold.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../fuzz_guest_memory.h"
#include "../fuzz_slot_calls.h"
#include "game_pools/pools.h"
#include "matchmaking/matchmaking.h"
#include "matchmaking/net_player_objects.h"
#include "net_records/net_player.h"
#include "net_records/peer_table.h"
#include "net_replication/player_motion.h"
#include "net_replication/shared_objects.h"
#include "net_transport/bit_stream.h"
#include "net_transport/net_clock.h"
#include "net_transport/net_messages.h"
#include "net_records/peer_slots.h"

namespace tb::fuzz {
namespace {

// Each region has to stay clear of the next: the data buffer is filled for 1024 bytes, to
// 0x5E000500, well short of kPeer.
constexpr uint32_t kHeap = 0x60000000, kHeapEnd = 0x61000000, kStackTop = 0x7FF00000;
constexpr uint32_t kStream = 0x5E000000, kData = 0x5E000100, kPeer = 0x5E010000, kObject = 0x5E020000;
constexpr uint32_t kObjectTable = 0x5E030000, kHistory = 0x5E040000;

// The next free heap address, shared by both allocation doubles and set back to kHeap before each
// message is made.
uint32_t g_next = kHeap;
PPCContext g_ctx{};

uint32_t call(uint8_t* b, const rex::GuestFunctionSlot& slot, std::initializer_list<uint32_t> args) {
  return fuzz::CallSlot(g_ctx, b, slot, args, kStackTop);
}

void check(bool ok) {
  if (!ok) std::abort();
}

void install(uint8_t* b) {
  // A bump allocator: the size comes in r3, is rounded up to 16 (20 bytes take 32), and the zeroed
  // block's address goes back in r3. Past kHeapEnd it returns 0, and since g_next stays advanced,
  // later requests fail too until it is reset.
  auto bump = [](PPCContext& c, uint8_t* m) {
    const uint32_t size = c.r3.u32;
    const uint32_t at = g_next;
    g_next += (size + 15) & ~15u;
    if (g_next > kHeapEnd) {
      c.r3.u64 = 0;
      return;
    }
    std::memset(rex::GuestToHost(m, at), 0, size);
    c.r3.u64 = at;
  };
  rex::SetDouble(slots::GameAlloc, bump);
  rex::SetDouble(slots::AllocFromPoolZero, bump);
  // Freeing does nothing, so memory comes back only when g_next is reset.
  rex::SetDouble(slots::GameFree, [](PPCContext&, uint8_t*) {});
  // The fixed clock keeps time from varying between runs of one input.
  rex::SetDouble(slots::NetTimeCachedGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1000; });
  rex::SetDouble(slots::NetClassRegister, [](PPCContext&, uint8_t*) {});
  // Only connection 3 has a peer, so the two connections tried below cover both a found and a null
  // peer.
  rex::SetDouble(slots::SlotPeerGet, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 3 ? kPeer : 0; });
  // Whatever id the bytes name, the lookup lands on the one prepared object.
  rex::SetDouble(slots::NetObjectMapFind, [](PPCContext& c, uint8_t*) { c.r3.u64 = kObject; });
  static std::vector<rex::GuestFunctionPair> table = rex::BuildFunctionTable();
  rex::SetFunctionTable(table.data());
  rex::FillIndirectTable(b, table.data());
  std::memset(rex::GuestToHost(b, kMotionWords), 0, 0x1000);
  call(b, slots::PlayerMotionClassesRegister, {});
  const std::pair<uint32_t, float> constants[] = {{kStateYawStep, 0.0123f},  {kStatePitchStep, 0.0123f},
                                                  {kStatePitchOffset, 1.57f}, {kStateFineStep, 1.0f / 256},
                                                  {kBaselineDequantScale, 0.125f}};
  for (const auto& [at, v] : constants) StoreF32(b, at, v);
  // A remote player object: owned by a peer that is not this console, with
  // a receive-side history whose two slots hold that peer's baselines.
  std::memset(rex::GuestToHost(b, kPeer), 0, sizeof(PeerRecord));
  Peer(b, kPeer).connection = 3;
  Peer(b, kPeer).remote_bases[0] = 500;
  // This base lies 256 below the 32-bit wrap, so adding 256 or more to it overflows, while the
  // other base is small.
  Peer(b, kPeer).remote_bases[1] = 0xFFFFFF00u;
  std::memset(rex::GuestToHost(b, kObject), 0, 0x400);
  Store32(b, kObject, kObjectTable);
  Store32(b, kObject + netplayer::kOwner, kPeer);
  Store32(b, kObject + kNetObjectReceiveRecord, kHistory);
  call(b, slots::RemotePlayerMotionHistoryInit, {kHistory, kObject});
  // The slots are filled after the history's init, so that init cannot overwrite them.
  for (uint32_t slot = 0; slot < 2; ++slot) {
    auto& t = View<TrackedPosition>(b, kHistory);
    t.slot_owner[slot] = kPeer;
    t.slot_time[slot] = 0;
  }
}

}  // namespace

void ReadMotionClasses(const uint8_t* data, size_t size) {
  uint8_t* b = GuestMemoryForRun();
  // Setup runs once per process, so whatever the calls below change in the peer, object or history
  // carries over to later inputs.
  static bool installed = false;
  if (!installed) {
    install(b);
    installed = true;
  }
  // At least 512 bytes of the 0xA5 fill always follow the input in the buffer.
  if (size > 512) size = 512;
  rex::SetCurrentGuestBase(b);
  rex::GuestFunctionSlot* factories[] = {&slots::PlayerStateMessageCreate, &slots::PlayerStateRefMessageCreate,
                                         &slots::PositionBaselineMessageCreate, &slots::PlayerStateChangeMessageCreate};
  for (rex::GuestFunctionSlot* factory : factories) {
    for (int32_t connection : {3, -1}) {
      g_next = kHeap;
      std::memset(rex::GuestToHost(b, kData), 0xA5, 1024);
      if (size) std::memcpy(rex::GuestToHost(b, kData), data, size);
      call(b, slots::BitStreamInit, {kStream, kData, static_cast<uint32_t>(size)});
      const uint32_t m = call(b, *factory, {});
      check(m != 0);
      View<NetMessage>(b, m).connection = connection;
      // CallGuestAddress takes the context directly, without the stack top that call() passes
      // along, so r1 is set here.
      g_ctx.r1.u64 = kStackTop - 0x1000;
      // The reader is found through the message itself, so each factory's product chooses its own.
      CallGuestAddress(g_ctx, b, MessageOperation(b, m, kMessageOpRead), {m, kStream});
      const auto& s = View<BitStream>(b, kStream);
      // A position past the end is allowed only on a failed stream; 10 bytes give a limit of 80
      // bits.
      check(bitstream::Failed(s) || bitstream::BitPosition(s) <= bitstream::CapacityBits(s));
      if (factory == &slots::PositionBaselineMessageCreate) {
        // The range must hold even when the read failed, because the message is handed on to
        // arrive either way.
        check(View<StateMessage>(b, m).buffer == 0 || View<StateMessage>(b, m).buffer == 1);
        call(b, slots::StateMessageArrive, {m});
      } else if (factory == &slots::PlayerStateChangeMessageCreate) {
        // The state is taken as signed, so a negative value is caught as well as one above 7.
        const int32_t state = View<PlayerStateChangeMessage>(b, m).state;
        check(state >= 0 && state <= 7);
        call(b, slots::PlayerStateChangeMessageApply, {m});
      } else {
        const auto& base = View<PlayerStateMessageBase>(b, m);
        check(base.valid <= 1);
        // 2047 is the largest value eleven bits can hold.
        if (factory == &slots::PlayerStateRefMessageCreate) check(View<PlayerStateRefMessage>(b, m).ref.id <= 2047);
        else check(View<PlayerStateMessage>(b, m).fine <= 1);
      }
    }
  }
}

}  // namespace tb::fuzz
