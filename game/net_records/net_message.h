#pragma once
// The header every network message starts with, and the lists messages are
// kept on: the transport queues them, the layers above build and read them.
#include "tb_pch.h"

namespace tb {

// A list of messages: the links live in the messages themselves.
struct MessageList {
  be<uint32_t> first;
  be<uint32_t> last;
  be<uint32_t> count;
};
static_assert(sizeof(MessageList) == 12);

// The header every network message starts with; a class's fields follow.
struct NetMessage {
  be<uint32_t> class_word;     // +0 the class's table of operations
  be<int32_t> queue_key;       // +4 send order: earlier keys leave first
  be<int32_t> connection;      // +8 -1 until queued, then the connection it uses
  be<uint32_t> value;          // +12 the value of classes 0 and 1, a reference id elsewhere
  uint8_t sequenced;           // +16
  uint8_t pad17;
  be<uint16_t> sequence;       // +18
  be<uint32_t> list;           // +20 the list it is on, 0 when none
  be<uint32_t> next;           // +24 toward the list's end
  be<uint32_t> previous;       // +28
  be<uint32_t> delivery;       // +32 its delivery record, 0 when none
  be<uint32_t> queued_ms;      // +36 network time it was queued at
};
static_assert(sizeof(NetMessage) == 40 && offsetof(NetMessage, list) == 20);

// The message header as factories leave it: cleared, not yet queued.
inline void MessageHeaderDefaults(uint8_t* base, uint32_t message, uint32_t class_word) {
  auto& h = View<NetMessage>(base, message);
  std::memset(&h, 0, sizeof h);
  h.class_word = class_word;
  h.connection = -1;
}

}  // namespace tb
