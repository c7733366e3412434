/*
 * Turns guest vertices into tightly packed, interleaved host vertices. PlaceElements must run
 * first: it chooses host formats and offsets and sorts the elements into plain word copies,
 * widened halves and the general path. DecodeVertices cuts large ranges into batches for a shared
 * pool, and DecodeRange checks each batch against guest memory before it reads and then follows
 * the plan. DecodeElement is the plain form whose bytes the faster paths reproduce. The functions
 * at the end make keys from vertex bytes, layouts and index sources.
 */
#include "tb_native_gpu/draw/vertex_decode.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "rex/logging.h"
#include "rex/memory.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tb::native {
namespace {

bool packed_usage(uint32_t usage) { return usage == 2 || usage == 3 || usage == 6 || usage == 7; }
// Formats 31 and 32 hold 16-bit halves; the others hold 32-bit floats.
bool float_format(uint32_t f) { return f == 31 || f == 32 || f == 36 || f == 37 || f == 38 || f == 57; }

// Mode 1 swaps the bytes in each half, 2 reverses all four and 3 exchanges the halves. Guest bytes
// 12 34 56 78 load as 0x78563412 and become 0x56781234, 0x12345678 and 0x34127856.
uint32_t arrange(const uint8_t* p, uint32_t endian, bool halves16) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  switch (endian & 3) {
    case 1: v = ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu); break;
    case 2: v = __builtin_bswap32(v); break;
    case 3: v = (v << 16) | (v >> 16); break;
    default: break;
  }
  // Mode bit 2 asks for one more exchange of halves and is honoured only for formats made of
  // 16-bit parts.
  if (halves16 && (endian & 4)) v = (v << 16) | (v >> 16);
  return v;
}

float half_to_float(uint32_t h) {
  const uint32_t sign = (h >> 15) & 1, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
  uint32_t bits;
  if (exponent == 31) {
    // Infinity and NaN keep their mantissa bits.
    bits = (sign << 31) | 0x7F800000u | (mantissa << 13);
  } else if (exponent == 0) {
    // Without an implied leading one the value is the mantissa times 2^-24.
    const float v = float(mantissa) * (1.0f / 16777216.0f);
    return sign ? -v : v;
  } else {
    // The exponent bias goes from 15 to 127, hence 112. 0x3C00 has exponent 15, which becomes 127
    // and gives 1.0.
    bits = (sign << 31) | ((exponent + 112) << 23) | (mantissa << 13);
  }
  return std::bit_cast<float>(bits);
}

// The field's top bit is moved to bit 31 and shifted back with its sign: 0x3FF in 10 bits gives
// -1. The width must be 1 to 32.
int32_t sign_extend(uint32_t v, uint32_t bits) {
  const uint32_t shift = 32 - bits;
  return int32_t(v << shift) >> shift;
}

// Each component is kept both as an integer and as a float, and the write kind decides later which
// is stored. The starting values fill in components a format lacks.
struct Lanes {
  uint32_t i[4] = {0, 0, 0, 1};
  float f[4] = {0, 0, 0, 1};
};

// Components of `bits` widths from one word into both lanes.
void unpack(uint32_t word, const uint32_t* widths, const float* unsigned_max, const float* signed_max,
            uint32_t n, uint32_t first, uint32_t format, float scale, Lanes* out) {
  // Format bit 8 marks signed fields; bit 9 marks whole numbers that are not to be divided into
  // the unit range.
  const bool is_signed = format & 0x100, integer = format & 0x200;
  uint32_t shift = 0;
  for (uint32_t c = 0; c < n; ++c) {
    // Fields are taken from the lowest bit up. A 32-bit field is handled apart because a shift by
    // 32 is undefined.
    const uint32_t raw = widths[c] == 32 ? word : (word >> shift) & ((1u << widths[c]) - 1);
    shift += widths[c];
    const int32_t s = sign_extend(raw, widths[c]);
    out->i[first + c] = is_signed ? uint32_t(s) : raw;
    float v;
    // A signed field has one more negative step than positive ones: -128 / 127 would be below -1,
    // so it is held at -1, the same as -127.
    if (integer)
      v = is_signed ? float(s) : float(raw);
    else if (is_signed)
      v = std::max(float(s) / signed_max[c], -1.0f);
    else
      v = float(raw) / unsigned_max[c];
    out->f[first + c] = v * scale;
  }
}

std::atomic<uint64_t> g_warned_formats[1]{};  // bit per format number 0..63

}  // namespace

// The sizes must agree with what DecodeElement reads, because range_inside relies on them to keep
// reads in bounds. An unknown format reads nothing and has size 0.
uint32_t GuestElementBytes(uint32_t format) {
  switch (format & 0x3F) {
    case 6: case 7: case 16: case 17: case 25: case 31: case 36: return 4;
    case 26: case 32: case 37: return 8;
    case 57: return 12;
    case 38: return 16;
    default: return 0;
  }
}

// The three values are the host format, its size in bytes and the write kind. Kind 0 stores four
// full lanes, 1 floats, 2 one raw word, 3 four bytes, 4 and 5 two or four 16-bit parts, and 6
// halves still packed in words.
HostFormat HostFormatFor(const VertexElement& e) {
  using F = HostVertexFormat;
  const uint32_t f = e.format & 0x3F;
  const bool is_signed = e.format & 0x100;
  // The normalised host formats do the division themselves but know no exponent, so a scaled or
  // whole-number element has to be turned into floats here.
  const bool normalised = !(e.format & 0x200) && e.exponent == 0;
  if (packed_usage(e.usage)) {
    // The packed word goes over whole, for the shader to take apart.
    if (e.usage != 2 && (f == 16 || f == 17)) return {F::kR32Uint, 4, 2};
    if (e.usage == 2 && f == 6) return {F::kR8G8B8A8Uint, 4, 3};
    return {F::kR32G32B32A32Uint, 16, 0};
  }
  switch (f) {
    case 6:
      if (normalised) return {is_signed ? F::kR8G8B8A8Snorm : F::kR8G8B8A8Unorm, 4, 3};
      break;
    case 25:
      if (normalised) return {is_signed ? F::kR16G16Snorm : F::kR16G16Unorm, 4, 4};
      // Two floats suffice here, while the breaks in the neighbouring cases lead to the four-float
      // form at the end.
      return {F::kR32G32Float, 8, 1};
    case 26:
      if (normalised) return {is_signed ? F::kR16G16B16A16Snorm : F::kR16G16B16A16Unorm, 8, 5};
      break;
    case 31: return {F::kR16G16Float, 4, 6};
    case 32: return {F::kR16G16B16A16Float, 8, 6};
    case 36: return {F::kR32Float, 4, 1};
    case 37: return {F::kR32G32Float, 8, 1};
    case 57: return {F::kR32G32B32Float, 12, 1};
    default: break;
  }
  return {F::kR32G32B32A32Float, 16, 0};
}

void DecodeElement(const VertexElement& e, const uint8_t* guest, uint32_t endian, uint8_t* dest,
                   const HostFormat& host) {
  const uint32_t f = e.format & 0x3F;
  // A power of two from the element's exponent: 3 multiplies by 8. It reaches only the float lanes
  // filled by unpack; formats that are floats already take no scale.
  const float scale = e.exponent == 0 ? 1.0f : std::ldexp(1.0f, e.exponent);
  Lanes v;
  static constexpr float k8u[4] = {255, 255, 255, 255}, k8s[4] = {127, 127, 127, 127};
  static constexpr float k16u[2] = {65535, 65535}, k16s[2] = {32767, 32767};
  switch (f) {
    case 6: {
      static constexpr uint32_t w[4] = {8, 8, 8, 8};
      unpack(arrange(guest, endian, false), w, k8u, k8s, 4, 0, e.format, scale, &v);
      break;
    }
    case 7: {
      static constexpr uint32_t w[4] = {10, 10, 10, 2};
      // The two-bit field has a signed maximum of 1, so its values -2, -1, 0 and 1 become -1, -1,
      // 0 and 1.
      static constexpr float u[4] = {1023, 1023, 1023, 3}, s[4] = {511, 511, 511, 1};
      unpack(arrange(guest, endian, false), w, u, s, 4, 0, e.format, scale, &v);
      break;
    }
    case 16:
    case 17: {
      const uint32_t word = arrange(guest, endian, false);
      if (packed_usage(e.usage)) {
        v.i[0] = word;
        // The starting 1 in the last integer lane is cleared, leaving the raw word alone.
        v.i[1] = v.i[2] = v.i[3] = 0;
      } else {
        static constexpr uint32_t w[3] = {11, 11, 10};
        static constexpr float u[3] = {2047, 2047, 1023}, s[3] = {1023, 1023, 511};
        unpack(word, w, u, s, 3, 0, e.format, scale, &v);
      }
      break;
    }
    case 25:
    case 26: {
      static constexpr uint32_t w[2] = {16, 16};
      unpack(arrange(guest, endian, true), w, k16u, k16s, 2, 0, e.format, scale, &v);
      // The second guest word fills the third and fourth components.
      if (f == 26) unpack(arrange(guest + 4, endian, true), w, k16u, k16s, 2, 2, e.format, scale, &v);
      break;
    }
    case 31:
    case 32: {
      for (uint32_t word = 0; word < (f == 31 ? 1u : 2u); ++word) {
        const uint32_t x = arrange(guest + 4 * word, endian, true);
        // The integer lanes keep the packed pairs for write kind 6, while the float lanes hold the
        // widened values for the four-float form.
        v.i[word] = x;
        v.f[2 * word] = half_to_float(x & 0xFFFF);
        v.f[2 * word + 1] = half_to_float(x >> 16);
      }
      if (f == 31) v.i[1] = 0;
      break;
    }
    case 36:
    case 37:
    case 38:
    case 57: {
      const uint32_t n = f == 36 ? 1 : f == 37 ? 2 : f == 38 ? 4 : 3;
      for (uint32_t c = 0; c < n; ++c) {
        v.i[c] = arrange(guest + 4 * c, endian, false);
        v.f[c] = std::bit_cast<float>(v.i[c]);
      }
      break;
    }
    default: {
      const uint64_t bit = uint64_t(1) << f;
      // fetch_or returns the mask as it was, so only the first thread to meet a format warns about
      // it. The element then keeps its starting values of 0, 0, 0, 1.
      if (!(g_warned_formats[0].fetch_or(bit) & bit))
        rex::GetLogger("gpu")->warn("TBNATIVE vertex format {} (type {:08X}, usage {}) not decoded yet", f,
                                    e.format, e.usage);
      break;
    }
  }
  if (e.swizzle != kIdentitySwizzle) {
    // A copy is needed, since a lane may be overwritten before a later component selects it.
    const Lanes in = v;
    for (uint32_t c = 0; c < 4; ++c) {
      // Three bits select for each output component: 0 to 3 a source lane, 4 zero and 5 one.
      // Selectors 6 and 7 leave the component as decoded.
      const uint32_t sel = (e.swizzle >> (3 * c)) & 7;
      if (sel <= 3) {
        v.i[c] = in.i[sel];
        v.f[c] = in.f[sel];
      } else if (sel == 4) {
        v.i[c] = 0;
        v.f[c] = 0.0f;
      } else if (sel == 5) {
        v.i[c] = 1;
        v.f[c] = 1.0f;
      }
    }
  }
  switch (host.write_kind) {
    case 0: {
      // Must agree with the host format chosen in HostFormatFor: the integer form is for packed
      // usages only, and float data keeps its float lanes even there.
      const bool ints = packed_usage(e.usage) && !float_format(f) && (e.usage == 2 || f == 16 || f == 17);
      std::memcpy(dest, ints ? static_cast<const void*>(v.i) : static_cast<const void*>(v.f), 16);
      break;
    }
    case 1: std::memcpy(dest, v.f, host.size); break;
    case 2: std::memcpy(dest, v.i, 4); break;
    case 3:
      // Only the low byte is kept, which is right for signed fields too: -1 is stored as 0xFF.
      for (uint32_t c = 0; c < 4; ++c) dest[c] = uint8_t(v.i[c]);
      break;
    case 4:
    case 5:
      for (uint32_t c = 0; c < (host.write_kind == 4 ? 2u : 4u); ++c) {
        const uint16_t h = uint16_t(v.i[c]);
        std::memcpy(dest + 2 * c, &h, 2);
      }
      break;
    case 6: std::memcpy(dest, v.i, host.size); break;
    default: break;
  }
}

namespace {

// Byte order of an element's words: its endian mode, and for the formats of
// 16-bit parts the extra exchange of halves that mode bit 2 asks for.
uint8_t word_order(uint32_t format, uint32_t endian) {
  const uint32_t f = format & 0x3F;
  const bool halves16 = f == 25 || f == 26 || f == 31 || f == 32;
  // Mode 6 is a full reversal followed by an exchange of halves, which is the same as swapping the
  // bytes in each half: 2 ^ 3 = 1.
  const uint8_t order = uint8_t(endian & 3);
  // Exchanging the halves after orders 0..3 gives orders 3..0.
  return halves16 && (endian & 4) ? order ^ 3 : order;
}

// Guest words an element's host bytes are a reordering of; 0 when the
// element needs the general path (conversions, scaling, a swizzle).
uint32_t copied_words(const VertexElement& e, const HostFormat& h) {
  if (e.swizzle != kIdentitySwizzle) return 0;
  const uint32_t f = e.format & 0x3F;
  switch (h.write_kind) {
    case 0: return f == 38 ? 4 : 0;
    // Kind 1 also comes from format 25 when it is scaled or not normalised. That needs a
    // conversion, so it is left to the general path.
    case 1: return f == 36 || f == 37 || f == 57 ? h.size / 4 : 0;
    // HostFormatFor gives kind 2 only to formats 16 and 17 with a packed usage, so no format test
    // is needed.
    case 2: return 1;
    case 3: return f == 6 ? 1 : 0;
    case 4: return f == 25 ? 1 : 0;
    case 5: return f == 26 ? 2 : 0;
    case 6: return f == 31 || f == 32 ? h.size / 4 : 0;
    default: return 0;
  }
}

// Row by order, column by result byte, value the source byte. The rows must describe the same
// exchanges as reorder, or the shuffled and plain copies would differ.
constexpr uint8_t kOrderBytes[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {3, 2, 1, 0}, {2, 3, 0, 1}};

void plan_pieces(CopyRun* run) {
  run->pieces = 0;
  // A shorter run gets no pieces, because a 16-byte load would reach past its words; copy_run then
  // goes word by word.
  if (run->words < 4) return;
  auto add = [&](uint32_t first_word) {
    const uint32_t p = run->pieces++;
    run->piece_at[p] = uint8_t(first_word * 4);
    for (uint32_t k = 0; k < 4; ++k)
      for (uint32_t b = 0; b < 4; ++b)
        run->shuffle[p][4 * k + b] = uint8_t(4 * k + kOrderBytes[run->order[first_word + k]][b]);
  };
  for (uint32_t w = 0; w + 4 <= run->words; w += 4) add(w);
  // The rest is covered by a last piece that overlaps the one before. Six words give pieces at
  // words 0 and 2, so words 2 and 3 are written twice.
  if (run->words % 4) add(run->words - 4);
}

// Two or four halves widened to four floats (write kind 0 of a float
// format), nothing else converted.
bool widened_halves(const VertexElement& e, const HostFormat& h) {
  const uint32_t f = e.format & 0x3F;
  return e.swizzle == kIdentitySwizzle && h.write_kind == 0 && (f == 31 || f == 32);
}

void plan_decode(DecodeLayout* layout) {
  layout->runs.clear();
  layout->halves.clear();
  layout->general.clear();
  // Stays false on the early returns below, and DecodeRange then ignores the half-built lists and
  // takes the general path.
  layout->planned = false;
  if (layout->source_of.size() != layout->elements.size()) return;
  for (size_t j = 0; j < layout->elements.size(); ++j) {
    const VertexElement& e = layout->elements[j];
    if (layout->source_of[j] >= layout->sources.size()) return;
    if (widened_halves(e, layout->host[j])) {
      CopyRun& run = layout->halves.emplace_back();
      run.source = layout->source_of[j];
      run.guest_offset = e.offset;
      run.host_offset = layout->host_offsets[j];
      run.words = (e.format & 0x3F) == 31 ? 1 : 2;
      run.order[0] = run.order[1] = word_order(e.format, layout->sources[run.source].endian);
      continue;
    }
    const uint32_t words = copied_words(e, layout->host[j]);
    if (words == 0) {
      layout->general.push_back(uint32_t(j));
      continue;
    }
    const uint32_t source = layout->source_of[j];
    const uint8_t order = word_order(e.format, layout->sources[source].endian);
    CopyRun* last = layout->runs.empty() ? nullptr : &layout->runs.back();
    // Elements join one run when they touch in both guest and host memory and share a source. A
    // three-float position at 0 and a byte colour at 12 make four words, enough for one 16-byte
    // shuffle; their byte orders may differ, as the order is kept per word.
    const bool follows = last && last->source == source && last->guest_offset + 4 * last->words == e.offset &&
                         last->host_offset + 4 * last->words == layout->host_offsets[j] &&
                         last->words + words <= kMaxRunWords;
    if (!follows) {
      layout->runs.emplace_back();
      last = &layout->runs.back();
      last->source = source;
      last->guest_offset = e.offset;
      last->host_offset = layout->host_offsets[j];
    }
    for (uint32_t w = 0; w < words; ++w) last->order[last->words++] = order;
  }
  // Done last, since the pieces depend on the final length of each run.
  for (auto& run : layout->runs) plan_pieces(&run);
  layout->planned = true;
}

// The same exchanges as in arrange, without mode bit 2, which word_order has already folded into
// the order.
uint32_t reorder(uint32_t v, uint8_t order) {
  switch (order) {
    case 1: return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
    case 2: return __builtin_bswap32(v);
    case 3: return (v << 16) | (v >> 16);
    default: return v;
  }
}

void copy_run_words(const CopyRun& run, const uint8_t* src, uint32_t src_stride, uint8_t* dst, uint32_t dst_stride,
                    uint32_t count) {
  for (uint32_t i = 0; i < count; ++i, src += src_stride, dst += dst_stride) {
    for (uint32_t w = 0; w < run.words; ++w) {
      uint32_t v;
      std::memcpy(&v, src + 4 * w, 4);
      v = reorder(v, run.order[w]);
      std::memcpy(dst + 4 * w, &v, 4);
    }
  }
}

#if defined(__x86_64__)
// Compiled for SSSE3 whatever the build's target, so it may be called only after has_shuffle has
// said yes.
template <uint32_t Pieces>
__attribute__((target("ssse3"))) void shuffle_pieces(const CopyRun& run, const uint8_t* src, uint32_t src_stride,
                                                     uint8_t* dst, uint32_t dst_stride, uint32_t count) {
  __m128i mask[Pieces];
  uint32_t at[Pieces];
  for (uint32_t p = 0; p < Pieces; ++p) {
    mask[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.shuffle[p]));
    at[p] = run.piece_at[p];
  }
  for (uint32_t i = 0; i < count; ++i, src += src_stride, dst += dst_stride) {
    // All loads before the stores: an overlapping last piece rewrites bytes
    // the piece before it wrote, with the same values.
    __m128i v[Pieces];
    for (uint32_t p = 0; p < Pieces; ++p) v[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at[p]));
    for (uint32_t p = 0; p < Pieces; ++p)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at[p]), _mm_shuffle_epi8(v[p], mask[p]));
  }
}

// Relaxed access is enough: the flag guards no other data, and both ways produce the same bytes.
std::atomic<bool> g_shuffle_allowed{true};

bool has_shuffle() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes && g_shuffle_allowed.load(std::memory_order_relaxed);
}
#else
bool has_shuffle() { return false; }
#endif

void copy_run(const CopyRun& run, const uint8_t* src, uint32_t src_stride, uint8_t* dst, uint32_t dst_stride,
              uint32_t count) {
#if defined(__x86_64__)
  if (has_shuffle()) {
    switch (run.pieces) {
      case 1: return shuffle_pieces<1>(run, src, src_stride, dst, dst_stride, count);
      case 2: return shuffle_pieces<2>(run, src, src_stride, dst, dst_stride, count);
      case 3: return shuffle_pieces<3>(run, src, src_stride, dst, dst_stride, count);
      case 4: return shuffle_pieces<4>(run, src, src_stride, dst, dst_stride, count);
      case 5: return shuffle_pieces<5>(run, src, src_stride, dst, dst_stride, count);
      // Runs without pieces come through here to the word loop below.
      default: break;
    }
  }
#endif
  copy_run_words(run, src, src_stride, dst, dst_stride, count);
}

#if defined(__x86_64__)
// half_to_float on four lanes at once (SSE2): the same bits for every input,
// NaNs with their mantissa kept.
inline __m128i widen_halves(__m128i h) {
  // The sign is set aside, so the comparisons and the conversion below work on the magnitude, at
  // most 0x7FFF.
  const __m128i em = _mm_and_si128(h, _mm_set1_epi32(0x7FFF));
  const __m128i sign = _mm_slli_epi32(_mm_and_si128(h, _mm_set1_epi32(0x8000)), 16);
  const __m128i shifted = _mm_slli_epi32(em, 13);
  const __m128i normal = _mm_add_epi32(shifted, _mm_set1_epi32(112 << 23));
  const __m128i special = _mm_or_si128(shifted, _mm_set1_epi32(0x7F800000));
  // Where the exponent is 0 these bits are the mantissa alone, so the product is the subnormal
  // value. The other lanes' results are masked out below.
  const __m128i small = _mm_castps_si128(_mm_mul_ps(_mm_cvtepi32_ps(em), _mm_set1_ps(1.0f / 16777216.0f)));
  // Above 0x7BFF the exponent is 31; below 0x0400 it is 0.
  const __m128i is_special = _mm_cmpgt_epi32(em, _mm_set1_epi32(0x7BFF));
  const __m128i is_small = _mm_cmplt_epi32(em, _mm_set1_epi32(0x0400));
  __m128i v = _mm_or_si128(_mm_and_si128(is_special, special), _mm_andnot_si128(is_special, normal));
  v = _mm_or_si128(_mm_and_si128(is_small, small), _mm_andnot_si128(is_small, v));
  // The sign goes in last, which also keeps negative zero.
  return _mm_or_si128(v, sign);
}
#endif

#if defined(__x86_64__)
// The halves put into the low half of their lanes in the element's byte
// order by one shuffle (the high halves zero).
__attribute__((target("ssse3"))) void widen_run_shuffled(const CopyRun& run, const uint8_t* src, uint32_t src_stride,
                                                         uint8_t* dst, uint32_t dst_stride, uint32_t count) {
  alignas(16) uint8_t pick[16];
  // An index with its top bit set makes the shuffle write zero, so bytes not filled in below come
  // out empty.
  std::memset(pick, 0x80, sizeof pick);
  for (uint32_t w = 0; w < run.words; ++w) {
    for (uint32_t h = 0; h < 2; ++h) {
      // In order 2 the first word's low half takes source bytes 3 and 2, and its high half bytes 1
      // and 0.
      pick[8 * w + 4 * h] = uint8_t(4 * w + kOrderBytes[run.order[w]][2 * h]);
      pick[8 * w + 4 * h + 1] = uint8_t(4 * w + kOrderBytes[run.order[w]][2 * h + 1]);
    }
  }
  const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(pick));
  const __m128i tail = run.words == 1 ? _mm_setr_epi32(0, 0, 0, 0x3F800000) : _mm_setzero_si128();
  if (run.words == 1) {
    for (uint32_t i = 0; i < count; ++i, src += src_stride, dst += dst_stride) {
      int32_t w;
      // Only the four bytes of the element are read; a wider load could pass the end of the range
      // that was checked.
      std::memcpy(&w, src, 4);
      const __m128i h = _mm_shuffle_epi8(_mm_cvtsi32_si128(w), mask);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(widen_halves(h), tail));
    }
  } else {
    for (uint32_t i = 0; i < count; ++i, src += src_stride, dst += dst_stride) {
      const __m128i h = _mm_shuffle_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)), mask);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), widen_halves(h));
    }
  }
}
#endif

void widen_run(const CopyRun& run, const uint8_t* src, uint32_t src_stride, uint8_t* dst, uint32_t dst_stride,
               uint32_t count) {
#if defined(__x86_64__)
  if (has_shuffle()) return widen_run_shuffled(run, src, src_stride, dst, dst_stride, count);
  // One half pair ends in (0, 1.0).
  const __m128i tail = run.words == 1 ? _mm_setr_epi32(0, 0, 0, 0x3F800000) : _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (uint32_t i = 0; i < count; ++i, src += src_stride, dst += dst_stride) {
    uint32_t w0, w1 = 0;
    std::memcpy(&w0, src, 4);
    w0 = reorder(w0, run.order[0]);
    if (run.words == 2) {
      std::memcpy(&w1, src + 4, 4);
      w1 = reorder(w1, run.order[1]);
    }
    // Interleaving with zeros gives each 16-bit half a 32-bit lane of its own, low half first.
    const __m128i h = _mm_unpacklo_epi16(_mm_setr_epi32(int(w0), int(w1), 0, 0), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(widen_halves(h), tail));
  }
#else
  for (uint32_t i = 0; i < count; ++i, src += src_stride, dst += dst_stride) {
    float f[4] = {0, 0, 0, 1};
    for (uint32_t w = 0; w < run.words; ++w) {
      uint32_t v;
      std::memcpy(&v, src + 4 * w, 4);
      v = reorder(v, run.order[w]);
      f[2 * w] = half_to_float(v & 0xFFFF);
      f[2 * w + 1] = half_to_float(v >> 16);
    }
    std::memcpy(dst, f, 16);
  }
#endif
}

// One check per element covers every vertex of the range: a stale pointer
// must end the draw, never read past guest memory.
bool range_inside(const DecodeLayout& layout, uint32_t first, uint32_t count) {
  for (size_t j = 0; j < layout.elements.size(); ++j) {
    const VertexSource& s = layout.sources[layout.source_of[j]];
    // Worked out in 64 bits, so a large address, index or stride cannot wrap round and pass the
    // check.
    const uint64_t start = uint64_t(s.address) + layout.elements[j].offset + uint64_t(first) * s.stride;
    // The last vertex needs only the element's own bytes, not a full stride. For 100 vertices of
    // stride 32 and a 12-byte element the end is 99 * 32 + 12 = 3180 bytes from the start. The
    // count must not be zero, and both callers return before that.
    const uint64_t end = start + uint64_t(count - 1) * s.stride + GuestElementBytes(layout.elements[j].format);
    // A source must stay within the address range it starts in, below the high range or inside it.
    const uint64_t limit =
        s.address >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
    if (end > limit) return false;
  }
  return true;
}

void decode_general(const uint8_t* base, const DecodeLayout& layout, size_t j, uint32_t first, uint32_t count,
                    uint8_t* dest) {
  const VertexElement& e = layout.elements[j];
  const VertexSource& s = layout.sources[layout.source_of[j]];
  uint8_t* out = dest + layout.host_offsets[j];
  for (uint32_t i = 0; i < count; ++i, out += layout.host_stride) {
    const uint32_t address = uint32_t(s.address + e.offset + uint64_t(first + i) * s.stride);
    DecodeElement(e, rex::GuestToHost(base, address), s.endian, out, layout.host[j]);
  }
}

}  // namespace

// The elements, their sources and source_of must be filled in beforehand, and a change to them
// calls for another run. A three-float, a byte colour and a half pair land at 0, 12 and 16, with a
// stride of 20.
void PlaceElements(DecodeLayout* layout) {
  layout->host.clear();
  layout->host_offsets.clear();
  uint32_t offset = 0;
  for (const auto& e : layout->elements) {
    layout->host.push_back(HostFormatFor(e));
    layout->host_offsets.push_back(offset);
    offset += layout->host.back().size;
  }
  layout->host_stride = offset;
  plan_decode(layout);
}

bool DecodeUsesShuffle() { return has_shuffle(); }

void SetDecodeShuffle(bool on) {
#if defined(__x86_64__)
  g_shuffle_allowed.store(on);
#else
  (void)on;
#endif
}

bool DecodeRangeGeneral(const uint8_t* base, const DecodeLayout& layout, uint32_t first, uint32_t count,
                        uint8_t* dest) {
  if (count == 0) return true;
  if (!range_inside(layout, first, count)) return false;
  for (size_t j = 0; j < layout.elements.size(); ++j) decode_general(base, layout, j, first, count, dest);
  return true;
}

bool DecodeRange(const uint8_t* base, const DecodeLayout& layout, uint32_t first, uint32_t count,
                 uint8_t* dest) {
  // A layout without a plan is still decoded, one element at a time.
  if (!layout.planned) return DecodeRangeGeneral(base, layout, first, count, dest);
  if (count == 0) return true;
  if (!range_inside(layout, first, count)) return false;
  // Each element has host bytes of its own, so the order of the three lists does not matter.
  for (const CopyRun& run : layout.runs) {
    const VertexSource& s = layout.sources[run.source];
    // The range check keeps the run inside one window, so its host bytes
    // are contiguous from the first vertex on.
    const uint32_t address = uint32_t(s.address + run.guest_offset + uint64_t(first) * s.stride);
    copy_run(run, rex::GuestToHost(base, address), s.stride, dest + run.host_offset, layout.host_stride, count);
  }
  for (const CopyRun& run : layout.halves) {
    const VertexSource& s = layout.sources[run.source];
    const uint32_t address = uint32_t(s.address + run.guest_offset + uint64_t(first) * s.stride);
    widen_run(run, rex::GuestToHost(base, address), s.stride, dest + run.host_offset, layout.host_stride, count);
  }
  for (uint32_t j : layout.general) decode_general(base, layout, j, first, count, dest);
  return true;
}

uint32_t DecodeWorkerCount(uint32_t hardware_threads) {
  // Two hardware threads are left free and at most seven workers made: 8 threads give 6, while 2,
  // 1 or an unknown count of 0 give none. The sum is signed because it can fall below zero.
  const int64_t n = int64_t(hardware_threads == 0 ? 1 : hardware_threads) - 2;
  return uint32_t(std::clamp<int64_t>(n, 0, 7));
}

uint32_t DecodeBatchCount(uint32_t count) {
  if (count < kParallelDecodeFrom) return 1;
  // Rounded up, so one vertex more than a full batch makes two.
  return (count + kDecodeBatch - 1) / kDecodeBatch;
}

namespace {

// Process-wide pool of detached workers; never destroyed, so no worker can
// outlive its mutex.
class DecodePool {
 public:
  explicit DecodePool(uint32_t workers) : workers_(workers) {
    for (uint32_t i = 0; i < workers; ++i) std::thread([this] { worker(); }).detach();
  }
  uint32_t workers() const { return workers_; }
  uint64_t jobs() const { return jobs_.load(); }

  // Returns only when the last batch has finished, so the job may refer to the caller's locals.
  // There is one set of job fields, so calls must not overlap.
  void Run(uint32_t batches, std::function<void(uint32_t)> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = std::move(job);
    batch_count_ = batches;
    next_ = 0;
    running_ = batches;
    ++generation_;
    jobs_.fetch_add(1);
    work_.notify_all();
    // The calling thread takes batches as well, so the job gets done even if no worker wakes in
    // time.
    take_and_run(lock);
    done_.wait(lock, [this] { return running_ == 0; });
    job_ = nullptr;
  }

 private:
  void take_and_run(std::unique_lock<std::mutex>& lock) {
    while (next_ < batch_count_) {
      // Taken under the lock, so a batch number is given out once.
      const uint32_t b = next_++;
      auto job = job_;
      lock.unlock();
      job(b);
      lock.lock();
      // A batch is counted off only after it has run. The thread that finishes the last one wakes
      // Run.
      if (--running_ == 0) done_.notify_all();
    }
  }
  void worker() {
    std::unique_lock<std::mutex> lock(mutex_);
    // A worker that starts during a job counts it as seen and waits for the next one; the other
    // threads finish its batches.
    uint64_t seen = generation_;
    for (;;) {
      // Comparing generations copes with stray wake-ups and keeps a worker from joining the same
      // job twice.
      work_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      take_and_run(lock);
    }
  }

  uint32_t workers_;
  std::mutex mutex_;
  std::condition_variable work_, done_;
  // This and the counters below are read and written under the mutex.
  std::function<void(uint32_t)> job_;
  uint32_t batch_count_ = 0, next_ = 0, running_ = 0;
  uint64_t generation_ = 0;
  std::atomic<uint64_t> jobs_{0};
};

DecodePool& pool() {
  static DecodePool* p = new DecodePool(DecodeWorkerCount(std::thread::hardware_concurrency()));
  return *p;
}

}  // namespace

bool DecodeVertices(const uint8_t* base, const DecodeLayout& layout, uint32_t first, uint32_t count,
                    uint8_t* dest) {
  const uint32_t batches = DecodeBatchCount(count);
  if (batches == 1) return DecodeRange(base, layout, first, count, dest);
  // One failed batch does not stop the others, so after a false answer the destination may be
  // partly written and must not be drawn.
  std::atomic<bool> ok{true};
  auto job = [&](uint32_t b) {
    const uint32_t start = b * kDecodeBatch;
    const uint32_t n = std::min(count - start, kDecodeBatch);
    // The batches write to separate parts of the destination and need no lock among themselves.
    if (!DecodeRange(base, layout, first + start, n, dest + uint64_t(start) * layout.host_stride))
      ok.exchange(false);
  };
  DecodePool& p = pool();
  // Without workers the batches run here in turn, and the pool's job count does not move.
  if (p.workers() == 0) {
    for (uint32_t b = 0; b < batches; ++b) job(b);
  } else {
    p.Run(batches, job);
  }
  return ok.load();
}

uint64_t DecodePoolJobs() { return pool().jobs(); }

bool HashVertexRanges(const uint8_t* base, const std::vector<VertexSource>& sources, uint32_t first,
                      uint32_t count, uint64_t* hash) {
  uint64_t h = 0;
  for (const auto& s : sources) {
    const uint64_t start = uint64_t(s.address) + uint64_t(first) * s.stride;
    // Whole strides are hashed, including bytes no element uses, so a change in those alters the
    // hash too.
    const uint64_t bytes = uint64_t(count) * s.stride;
    const uint64_t limit =
        s.address >= rex::kHighRangeStart ? rex::kGuestAddressSpace : uint64_t(rex::kHighRangeStart);
    if (start + bytes > limit) return false;
    // Each hash seeds the next, so the order of the sources counts. The caller's value is set only
    // when all of them passed the check.
    h = XXH3_64bits_withSeed(rex::GuestToHost(base, uint32_t(start)), bytes, h);
  }
  *hash = h;
  return true;
}

uint64_t GeometryKey(const std::vector<VertexSource>& sources, const std::vector<VertexElement>& elements,
                     uint64_t lowest, uint32_t vertex_count) {
  // The sources are hashed as raw memory, so padding with stray contents would give equal sources
  // different keys.
  static_assert(sizeof(VertexSource) == 12);
  uint64_t key = XXH3_64bits(sources.data(), sources.size() * sizeof(VertexSource));
  for (const auto& e : elements) {
    // Multiplying before each element is mixed in makes the order of the elements count.
    key = key * 0x100000001b3ull ^ ((uint64_t(e.format) << 32) | (uint64_t(e.offset) << 16) | e.slot) ^
          (0xC2B2AE3D27D4EB4Full * ((uint64_t(e.swizzle) << 24) | (uint64_t(uint8_t(e.exponent)) << 16) |
                                    (uint64_t(e.usage) << 8) | e.usage_index));
  }
  // The vertex range is part of the key, so two draws from the same buffers with different ranges
  // stay apart. The vertex data itself is not read here.
  return key ^ (((lowest << 32) | vertex_count) * 0x9E3779B97F4A7C15ull);
}

uint64_t IndexKey(uint32_t index_address, uint32_t count, uint32_t primitive, bool wide,
                  uint32_t base_vertex) {
  // The count lands at bit 32, the primitive at bit 8 and the width in bit 0: 36 wide indices of
  // primitive 4 give 0x2400000401. The index data itself is not part of the key.
  const uint64_t seed = ((uint64_t(count) << 24 ^ primitive) << 8) | (wide ? 1 : 0);
  return XXH3_64bits_withSeed(&index_address, 4, seed) ^ (uint64_t(base_vertex) * 0x9E3779B97F4A7C15ull);
}

}  // namespace tb::native
