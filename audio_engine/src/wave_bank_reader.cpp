// The wave bank file: a header of five segments (bank data, entry metadata,
// seek tables, entry names, wave data), then the entries of the metadata
// segment, each naming its format and its region of the wave data segment.
#include <cmath>

#include "audio_engine/banks.h"
#include "byte_reader.h"

namespace tb::audio {
namespace {

// Parses a whole wave bank held in memory into a WaveBankFile, stopping with an error text at the
// first inconsistency. The signature fixes the byte order for all later reads, and the segment
// table then bounds where entries and wave data may lie. Entries come in a full or a compact
// layout, and both end in the same format and region checks. A separate helper turns volume codes
// into linear gain.
constexpr size_t kSegmentCount = 5;
constexpr size_t kBankDataSegment = 0;
constexpr size_t kEntrySegment = 1;
constexpr size_t kWaveDataSegment = 4;
constexpr uint32_t kBankDataSize = 96;
constexpr uint32_t kFullEntrySize = 24;
constexpr uint32_t kCompactEntrySize = 4;
constexpr uint32_t kBankNameSize = 64;

struct Region {
  uint32_t offset = 0;
  uint32_t length = 0;
};

ReadResult<WaveBankFile> refuse(std::string why) {
  ReadResult<WaveBankFile> r;
  r.error = std::move(why);
  return r;
}

// The packed format word: codec 2 bits, channels 3, rate 18, block
// alignment 8, bits per sample 1, from the lowest bit up.
WaveFormat unpack_format(uint32_t word) {
  // For example 0x80158888 unpacks to codec 0, 2 channels, 44100 Hz, block alignment 0 and 16
  // bits.
  WaveFormat f;
  f.codec = static_cast<WaveCodec>(word & 0x3);
  f.channels = (word >> 2) & 0x7;
  f.sample_rate = (word >> 5) & 0x3FFFF;
  f.block_align = (word >> 23) & 0xFF;
  f.bits_per_sample = ((word >> 31) & 1) != 0 ? 16 : 8;
  return f;
}

// An empty string means the format is accepted; other results complete the caller's sentence
// "entry N has ...". The 3-bit channel field can hold 0 and 7, so both ends need the test.
std::string check_format(const WaveFormat& f) {
  if (f.channels == 0 || f.channels > 6) return "a channel count outside 1..6";
  if (f.sample_rate < 1000) return "a sample rate below 1000";
  if (f.codec == WaveCodec::kWma) return "WMA data, which this engine does not play";
  return {};
}

}  // namespace

// The entries keep offsets, not samples, so decoding them later needs the same file bytes again.
ReadResult<WaveBankFile> ReadWaveBank(std::span<const uint8_t> file) {
  // 12 + 8 * 5 = 52 bytes cover the signature, two version words and the segment table, so those
  // reads cannot run out.
  if (file.size() < 12 + 8 * kSegmentCount) return refuse("shorter than its header");
  WaveBankFile bank;
  if (std::memcmp(file.data(), "DNBW", 4) == 0) {
    bank.big_endian = true;
  } else if (std::memcmp(file.data(), "WBND", 4) == 0) {
    bank.big_endian = false;
  } else {
    return refuse("no wave bank signature");
  }
  ByteReader r(file, bank.big_endian);
  r.Skip(4);
  bank.version = r.U32();
  r.U32();  // header version
  Region seg[kSegmentCount];
  for (auto& s : seg) {
    s.offset = r.U32();
    s.length = r.U32();
  }
  for (size_t i = 0; i < kSegmentCount; ++i) {
    // The offset of an empty segment is not looked at.
    if (seg[i].length != 0 && !RegionInside(seg[i].offset, seg[i].length, file.size()))
      return refuse("segment " + std::to_string(i) + " lies outside the file");
  }
  if (seg[kBankDataSegment].length < kBankDataSize) return refuse("a bank data segment too short");

  r.Seek(seg[kBankDataSegment].offset);
  bank.flags = r.U32();
  const uint32_t count = r.U32();
  bank.name = r.FixedText(kBankNameSize);
  const uint32_t entry_size = r.U32();
  r.U32();  // entry name element size
  const uint32_t alignment = r.U32();
  const uint32_t compact_format = r.U32();
  if (!r.ok()) return refuse("a bank data segment too short");
  if ((bank.flags & kWaveBankStreaming) != 0) return refuse("a streaming wave bank, not an in-memory one");
  // The count comes from the file, so it is bounded before it sizes the reserve below.
  if (count > kMaxWaveEntries) return refuse("more than 65536 entries");

  const bool compact = (bank.flags & kWaveBankCompact) != 0;
  // Full entries step by the file's own size, so one larger than 24 bytes has its tail passed
  // over.
  const uint32_t stride = compact ? kCompactEntrySize : entry_size;
  if (compact ? entry_size > kCompactEntrySize && entry_size != 0 : entry_size < kFullEntrySize)
    return refuse("an entry size of " + std::to_string(entry_size));
  // The product is taken in 64 bits: a stride of 65536 times 65536 entries would wrap to 0 in 32.
  if (uint64_t(stride) * count > seg[kEntrySegment].length) return refuse("entries past their segment");
  const Region data = seg[kWaveDataSegment];

  bank.entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    r.Seek(uint64_t(seg[kEntrySegment].offset) + uint64_t(stride) * i);
    WaveEntry e;
    if (compact) {
      // Offset in units of the alignment, 21 bits; the length is the gap to
      // the next entry (or the segment's end) less an 11-bit deviation.
      const uint32_t word = r.U32();
      const uint64_t unit = alignment == 0 ? 1 : alignment;
      // With an alignment of 2048, offset fields 3 here and 5 in the next entry, and a deviation
      // of 100, the data starts at 6144 and is 10240 - 6144 - 100 = 3996 bytes long.
      const uint64_t offset = uint64_t(word & 0x1FFFFF) * unit;
      const uint32_t deviation = word >> 21;
      uint64_t end = data.length;
      if (i + 1 < count) {
        ByteReader next(file, bank.big_endian);
        next.Seek(uint64_t(seg[kEntrySegment].offset) + uint64_t(stride) * (i + 1));
        end = uint64_t(next.U32() & 0x1FFFFF) * unit;
        if (!next.ok()) return refuse("entries past their segment");
      }
      // Tested before the unsigned subtraction, which would wrap if the next entry started earlier
      // than this one.
      if (end < offset + deviation) return refuse("entry " + std::to_string(i) + " has a negative length");
      // All compact entries share the one format word of the bank data segment.
      e.format = unpack_format(compact_format);
      e.data_offset = static_cast<uint32_t>(offset);
      e.data_length = static_cast<uint32_t>(end - offset - deviation);
    } else {
      // For example 0x3E81 holds flags 1 and duration 1000.
      const uint32_t flags_duration = r.U32();
      e.flags = flags_duration & 0xF;
      e.duration = flags_duration >> 4;
      e.format = unpack_format(r.U32());
      e.data_offset = r.U32();
      e.data_length = r.U32();
      e.loop_start = r.U32();
      e.loop_length = r.U32();
    }
    if (!r.ok()) return refuse("entries past their segment");
    if (std::string why = check_format(e.format); !why.empty())
      return refuse("entry " + std::to_string(i) + " has " + why);
    // The region is tested while its offset still counts from the segment's start.
    if (!RegionInside(e.data_offset, e.data_length, data.length))
      return refuse("entry " + std::to_string(i) + " has data outside the wave data segment");
    // From here on the offset is into the file.
    e.data_offset += data.offset;
    bank.entries.push_back(e);
  }
  ReadResult<WaveBankFile> out;
  out.value = std::move(bank);
  return out;
}

// Steps of 0.4 dB from -96 dB: code 240 is 0 dB, a gain of 1, and 255 is +6 dB, about 2. Code 0 is
// full silence rather than -96 dB.
float VolumeCodeGain(uint8_t code) {
  const float db = -96.0f + 0.4f * static_cast<float>(code);
  return code == 0 ? 0.0f : std::pow(10.0f, db / 20.0f);
}

}  // namespace tb::audio
