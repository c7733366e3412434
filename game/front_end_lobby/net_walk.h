#pragma once
// What the network screens share: a property's value, the walk over the
// network player objects, and the menu font with its inline tags off while
// a text from a peer is measured or drawn.
#include <cstddef>

#include "front_end_setup/menu_calls.h"
#include "net_records/properties.h"
#include "net_records/net_object_records.h"
#include "net_replication/net_replication.h"
#include "render_text/render_text.h"
#include "tb_pch.h"
#include "text_engine/text_engine.h"
#include "net_transport/net_objects.h"

namespace tb::netfront {

inline uint32_t PropertyValueOf(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return CallVirtual(ctx, base, property, kPropertyValueSlot);
}
inline uint32_t PropertyByte(PPCContext& ctx, uint8_t* base, uint32_t property) {
  return PropertyValueOf(ctx, base, property) & 0xFF;
}

// The network player objects in query order, at most `limit`: every
// machine's (mode 0) or this machine's own (mode 2); the walk ends at a null
// object or the query's end marker.
template <typename F>
uint32_t EachNetPlayer(PPCContext& ctx, uint8_t* base, uint32_t limit, F&& visit, uint32_t mode = 0) {
  GuestFrame frame(ctx, sizeof(NetObjectQuery));
  const uint32_t q = frame.locals();
  for (uint32_t k = 0; k < sizeof(NetObjectQuery); k += 4) Store32(base, q + k, 0);
  Store32(base, q, kNetObjectQueryClass);
  slots::NetObjectQueryFirst.Call(ctx, base, q, mode, 0u, kNetObjectTypePlayer);
  uint32_t i = 0;
  for (; i < limit; ++i) {
    const uint32_t object = Load32(base, q + offsetof(NetObjectQuery, current));
    if (object == 0 || object == Load32(base, q + offsetof(NetObjectQuery, filter))) break;
    visit(i, object);
    slots::NetObjectQueryNext.Call(ctx, base, q);
  }
  Store32(base, q, kNetObjectQueryBaseClass);
  return i;
}
// Enough for any session: the walk stops at its end marker long before.
inline constexpr uint32_t kWalkLimit = 64;

class PlainMenuText {
 public:
  explicit PlainMenuText(uint8_t* base) : base_(base), block_(View<FontRecord>(base, Load32(base, menu::kFontA)).block) {
    if (block_ != 0) {
      saved_ = View<DrawStateBlock>(base, block_).tags_on;
      View<DrawStateBlock>(base, block_).tags_on = 0;
    }
  }
  ~PlainMenuText() {
    if (block_ != 0) View<DrawStateBlock>(base_, block_).tags_on = saved_;
  }
  PlainMenuText(const PlainMenuText&) = delete;
  PlainMenuText& operator=(const PlainMenuText&) = delete;

 private:
  uint8_t* base_;
  uint32_t block_;
  uint8_t saved_ = 0;
};

// A name a peer sent, as UTF-16 into `units` units (terminator included):
// at most 16 characters, control characters dropped.
inline void PeerNameToText(uint8_t* base, uint32_t to, uint32_t units, uint32_t from, uint32_t from_bytes) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < from_bytes && n + 1 < units && n < 16; ++i) {
    const uint8_t c = Load8(base, from + i);
    if (c == 0) break;
    if (c < 0x20 || c == 0x7F) continue;
    Store16(base, to + 2 * n++, c);
  }
  Store16(base, to + 2 * n, 0);
}

}  // namespace tb::netfront
