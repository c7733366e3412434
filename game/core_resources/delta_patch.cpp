// Delta patches: copy, replace, insert and skip commands over an item's old
// bytes, followed by the new bytes the commands take in order.
#include "core_resources/core_resources.h"

namespace tb {
namespace {

int32_t sign_magnitude(const uint8_t* p) {
  uint32_t magnitude = (uint32_t(p[3] & 0x7F) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  return (p[3] & 0x80) ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
}

struct DeltaArea {
  uint64_t old_size, new_size, stream_size;
};

// Walks the commands; with `apply` false only checks that every one stays
// inside the old data, the output and the new bytes of the stream.
bool run_commands(uint8_t* base, uint32_t old_data, uint32_t out, uint32_t stream, uint32_t count,
                  const DeltaArea& area, bool apply) {
  uint64_t commands = 12;
  uint64_t new_bytes = commands + 5ull * count;
  if (new_bytes > area.stream_size) return false;
  uint64_t old_pos = 0, new_pos = 0, out_pos = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t command = stream + static_cast<uint32_t>(commands + 5ull * i);
    uint8_t op = Load8(base, command);
    int32_t value = sign_magnitude(rex::GuestToHost(base, command + 1));
    if (op > 3) continue;
    // A negative length would run the copies over all of memory.
    if (value < 0) return false;
    uint64_t length = static_cast<uint32_t>(value);
    switch (op) {
      case 0:
        if (old_pos + length > area.old_size || out_pos + length > area.new_size) return false;
        if (apply && length)
          std::memmove(rex::GuestToHost(base, out + static_cast<uint32_t>(out_pos)),
                       rex::GuestToHost(base, old_data + static_cast<uint32_t>(old_pos)), length);
        old_pos += length;
        out_pos += length;
        break;
      case 1:
      case 2:
        if (new_bytes + new_pos + length > area.stream_size || out_pos + length > area.new_size) return false;
        if (apply && length)
          std::memmove(rex::GuestToHost(base, out + static_cast<uint32_t>(out_pos)),
                       rex::GuestToHost(base, stream + static_cast<uint32_t>(new_bytes + new_pos)), length);
        if (op == 1) old_pos += length;
        new_pos += length;
        out_pos += length;
        break;
      default:
        old_pos += length;
        break;
    }
  }
  return true;
}

}  // namespace
}  // namespace tb

TB_GUEST_SIGNED_FUNCTION(ReadSignMagnitudeLE32, uint32_t arg1) {
  return static_cast<uint64_t>(static_cast<int64_t>(tb::sign_magnitude(rex::GuestToHost(base, arg1))));
}

// (old data, old size, output, output size, stream, stream size) -> 0 applied,
// 1 when the stream is too short or a command leaves one of the three areas;
// then the output is left as it was.
TB_GUEST_SIGNED_FUNCTION(ApplyDeltaPatch, uint32_t old_data, uint32_t arg2, uint32_t out, uint32_t arg4,
                         uint32_t stream, uint32_t arg6) {
  tb::DeltaArea area{arg2, arg4, arg6};
  if (area.stream_size < 12) {
    return 1;
  }
  // The header words are rewritten as plain words once read: a stream is
  // applied once.
  int32_t header[3];
  for (uint32_t i = 0; i < 3; ++i) {
    header[i] = tb::sign_magnitude(rex::GuestToHost(base, stream + 4 * i));
    Store32(base, stream + 4 * i, static_cast<uint32_t>(header[i]));
  }
  if (header[0] <= 0) {
    return 0;
  }
  uint32_t count = static_cast<uint32_t>(header[0]);
  if (!tb::run_commands(base, old_data, out, stream, count, area, false)) {
    return 1;
  }
  tb::run_commands(base, old_data, out, stream, count, area, true);
  return 0;
}
