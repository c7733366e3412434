#include "game_pools/pools.h"
#include "net_transport/net_messages.h"
#include "net_transport/transport_state.h"

using namespace tb;

namespace {
NetDeliveryRecord& delivery_of(uint8_t* base, uint32_t message) {
  return View<NetDeliveryRecord>(base, View<NetMessage>(base, message).delivery);
}
}  // namespace

TB_GUEST_FUNCTION(NetMessageDeliveryGet) {
  const uint32_t delivery = View<NetMessage>(base, ctx.r3.u32).delivery;
  ctx.r3.u64 = delivery ? static_cast<uint32_t>(View<NetDeliveryRecord>(base, delivery).send_count.get()) : 0;
}

TB_GUEST_FUNCTION(DeliveryDeadlineGet) {
  ctx.r3.s64 = delivery_of(base, ctx.r3.u32).deadline;
}

TB_GUEST_FUNCTION(DeliveryNextSendTimeGet) {
  ctx.r3.s64 = delivery_of(base, ctx.r3.u32).next_send;
}

// The block is cleared: a message's fields beyond those its factory sets
// never carry what the pool held before.
TB_GUEST_FUNCTION(AllocFromPoolZero) {
  const uint32_t size = ctx.r3.u32;
  const uint32_t block = CallGuest(ctx, base, slots::PoolAllocRaw, {size, kPoolGeneral});
  if (block != 0 && size != 0) std::memset(rex::GuestToHost(base, block), 0, size);
  ctx.r3.u64 = block;
}
