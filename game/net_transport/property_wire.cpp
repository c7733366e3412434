// Property values on the wire: a bit for booleans, an offset from the
// definition's minimum in its bit width, or for length-coded 32-bit
// definitions a 5-bit length and just the significant bits.
#include "net_transport/property_wire.h"
#include "net_records/properties.h"
#include "net_transport/bit_stream.h"

using namespace tb;

namespace {

uint32_t wire_write(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t value, uint32_t bits) {
  return slots::BitStreamWrite.Call(ctx, base, stream, value, bits);
}
uint32_t wire_read(PPCContext& ctx, uint8_t* base, uint32_t stream, uint32_t bits) {
  return slots::BitStreamRead.Call(ctx, base, stream, bits);
}
uint32_t value_word(uint8_t* base, uint32_t value) { return View<PropertyValue>(base, value).word; }

void read_byte(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t kind) {
  const uint32_t definition = arg1, stream = arg2, value = arg3;
  const auto& d = View<ByteDefinition>(base, definition);
  // The bits are read before value is tested, so a caller passing 0 skips the field and the stream
  // still stands at the next one.
  const uint32_t r = wire_read(ctx, base, stream, d.bits);
  if (value == 0) return;
  auto& v = View<PropertyValue>(base, value);
  v.kind = kind;
  // The sum wraps to a byte, which serves both signs: a minimum of -10 is stored as 246, and an
  // offset of 4 gives 250, or -6 as a signed byte.
  v.bytes[0] = static_cast<uint8_t>(r + d.minimum);
}

// Takes its arguments from the registers and copies them out first, since the calls below run on
// the same ctx. The result left in r3 is that of the last write.
void write_word(PPCContext& ctx, uint8_t* base, bool is_signed) {
  const uint32_t definition = ctx.r3.u32, stream = ctx.r4.u32, value = ctx.r5.u32;
  const auto& d = View<WordDefinition>(base, definition);
  const uint32_t v = value_word(base, value);
  if (d.variable == 0) {
    // The difference wraps in 32 bits, so a signed minimum works too: value 3 with minimum -5 is
    // sent as 8.
    ctx.r3.u64 = wire_write(ctx, base, stream, v - d.minimum, d.bits);
    return;
  }
  const uint32_t n = is_signed ? slots::BitsNeededSigned.Call(ctx, base, static_cast<int32_t>(v))
                               : slots::BitsNeededUnsigned.Call(ctx, base, v);
  // Sending the length less one lets five bits cover 1 to 32. If n is 3, a 2 is sent and then
  // three value bits; if n is 0, the length is 0 and one bit follows.
  const uint32_t length = n > 0 ? n - 1 : 0;
  wire_write(ctx, base, stream, length, 5);
  ctx.r3.u64 = wire_write(ctx, base, stream, v, length + 1);
}

void read_word(PPCContext& ctx, uint8_t* base, uint32_t arg1, uint32_t arg2, uint32_t arg3, bool is_signed) {
  const uint32_t definition = arg1, stream = arg2, value = arg3;
  const auto& d = View<WordDefinition>(base, definition);
  uint32_t v;
  if (d.variable == 0) {
    v = wire_read(ctx, base, stream, d.bits) + d.minimum;
  } else {
    const uint32_t length = wire_read(ctx, base, stream, 5);
    // A negative number was sent without its upper bits, so the signed form needs the reader that
    // restores the sign.
    v = is_signed ? static_cast<uint32_t>(slots::BitStreamReadSigned.Call(ctx, base, stream, length + 1))
                  : wire_read(ctx, base, stream, length + 1);
  }
  // As in read_byte, the bits are already consumed when the caller wants no value.
  if (value == 0) return;
  auto& out = View<PropertyValue>(base, value);
  out.word = v;
  out.kind = is_signed ? kValueInt32 : kValueUInt32;
}

}  // namespace

TB_GUEST_SIGNED_FUNCTION(PropertyWriteBool, uint32_t, uint32_t stream, uint32_t value) {
  // Any non-zero byte is sent as 1, so the reader gets back 0 or 1 and not the original byte.
  const uint32_t bit = View<PropertyValue>(base, value).bytes[0] != 0 ? 1 : 0;
  return wire_write(ctx, base, stream, bit, 1);
}

TB_GUEST_SIGNED_FUNCTION(PropertyReadBool, uint32_t, uint32_t stream, uint32_t value) {
  const uint32_t bit = wire_read(ctx, base, stream, 1);
  if (value == 0) return;
  auto& v = View<PropertyValue>(base, value);
  v.bytes[0] = static_cast<uint8_t>(bit);
  v.kind = kValueBool;
}

TB_GUEST_SIGNED_FUNCTION(PropertyWriteByte, uint32_t definition, uint32_t stream, uint32_t value) {
  const auto& d = View<ByteDefinition>(base, definition);
  // The cast drops the borrow above the low byte. Value 3 with minimum -10, stored as 246, gives
  // 13; without the cast the upper bits would be set too.
  const uint8_t offset = static_cast<uint8_t>(View<PropertyValue>(base, value).bytes[0] - d.minimum);
  return wire_write(ctx, base, stream, offset, d.bits);
}

TB_GUEST_SIGNED_FUNCTION(PropertyReadInt8, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { read_byte(ctx, base, arg1, arg2, arg3, kValueInt8); }
TB_GUEST_SIGNED_FUNCTION(PropertyReadUInt8, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { read_byte(ctx, base, arg1, arg2, arg3, kValueUInt8); }
TB_GUEST_FUNCTION(PropertyWriteVarInt) { write_word(ctx, base, true); }
TB_GUEST_SIGNED_FUNCTION(PropertyReadVarInt, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { read_word(ctx, base, arg1, arg2, arg3, true); }
TB_GUEST_FUNCTION(PropertyWriteVarUInt) { write_word(ctx, base, false); }
TB_GUEST_SIGNED_FUNCTION(PropertyReadVarUInt, uint32_t arg1, uint32_t arg2,
                         uint32_t arg3) { read_word(ctx, base, arg1, arg2, arg3, false); }
