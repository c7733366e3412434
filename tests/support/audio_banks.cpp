/*
 * Builds wave bank, sound bank and global settings images in memory from plain descriptions, in
 * big- or little-endian order. A Writer appends fields front to back; an offset that is not known
 * yet is written as zero, its position is remembered, and it is patched once its target has been
 * placed. The order of the append calls is therefore the layout, and adding or resizing a field
 * moves what follows it. Sound numbers in a cue index the caller's sound list and must lie inside
 * it.
 */
#include "support/audio_banks.h"

#include <cstring>

namespace tb::test {
namespace {

// Writes numbers in the byte order fixed at construction. The Patch methods overwrite bytes that
// must already exist, so a placeholder of the same width has to be appended first.
class Writer {
 public:
  explicit Writer(bool big) : big_(big) {}
  std::vector<uint8_t> bytes;
  size_t size() const { return bytes.size(); }
  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) { Put(v, 2); }
  void U32(uint32_t v) { Put(v, 4); }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  // Writes exactly n bytes: a longer string is cut, a shorter one padded with zeros. A string of n
  // characters fills the field with no terminator, so callers that need one pass size() + 1.
  void Text(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
  }
  // Copies four characters as they stand, whatever the byte order, which is why callers pass the
  // tag reversed for big-endian.
  void Raw(const char* s) { bytes.insert(bytes.end(), s, s + 4); }
  void Zero(size_t n) { bytes.insert(bytes.end(), n, 0); }
  void PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * (big_ ? 3 - i : i)));
  }
  void PatchU16(size_t at, uint32_t v) {
    for (int i = 0; i < 2; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * (big_ ? 1 - i : i)));
  }

 private:
  // Big-endian takes the most significant byte first: 0x1234 in two bytes gives 12 34,
  // little-endian 34 12. Bits above the n bytes are dropped.
  void Put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) U8(v >> (8 * (big_ ? n - 1 - i : i)));
  }
  bool big_;
};

}  // namespace

std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& samples, bool big_endian) {
  Writer w(big_endian);
  for (int16_t s : samples) w.U16(static_cast<uint16_t>(s));
  return w.bytes;
}

// The duration counts frames, not samples: 100 frames of 2 channels give 200 samples, 400 bytes
// and a duration of 100. The samples take PcmBytes's default big-endian order, and the bank
// writers copy wave data unswapped.
TestWave ConstantWave(int16_t value, uint32_t frames, uint32_t channels, uint32_t rate) {
  TestWave w;
  w.channels = channels;
  w.rate = rate;
  w.duration = frames;
  w.data = PcmBytes(std::vector<int16_t>(size_t(frames) * channels, value));
  return w;
}

namespace {

constexpr uint32_t kCompactBank = 0x20000;  // the bank flag: one format for every entry

// Bits 0-1 hold the codec, 2-4 the channels, 5-22 the rate, 23-30 the block_align field and 31 the
// 16-bit flag; the masks cut wider values. A default 48000 Hz mono wave packs to 0x80177004.
uint32_t packed_format(const TestWave& t) {
  return (t.codec & 3) | ((t.channels & 7) << 2) | ((t.rate & 0x3FFFF) << 5) | ((t.block_align & 0xFF) << 23) |
         (t.sixteen_bits ? 1u << 31 : 0);
}

// Serves both public wave bank writers: an alignment of 0 selects 24-byte entries, any other value
// the 4-byte compact ones. Compact entries carry no duration or loop, and the header takes the
// first wave's format for the whole bank.
std::vector<uint8_t> write_wave_bank(const std::string& name, const std::vector<TestWave>& waves, bool big,
                                     uint32_t compact_alignment) {
  const bool compact = compact_alignment != 0;
  Writer w(big);
  w.Raw(big ? "DNBW" : "WBND");
  w.U32(46);
  w.U32(44);
  const size_t segments = w.size();
  w.Zero(5 * 8);
  const uint32_t bank_data = static_cast<uint32_t>(w.size());
  w.U32(compact ? kCompactBank : 0);  // in memory
  w.U32(static_cast<uint32_t>(waves.size()));
  w.Text(name, 64);
  w.U32(compact ? 4 : 24);
  w.U32(64);
  w.U32(compact ? compact_alignment : 4);
  w.U32(compact && !waves.empty() ? packed_format(waves[0]) : 0);
  w.Zero(8);
  const uint32_t entries = static_cast<uint32_t>(w.size());
  uint32_t offset = 0;
  for (const TestWave& t : waves) {
    const uint32_t size = static_cast<uint32_t>(t.data.size());
    if (compact) {
      // With an alignment of 2048, 3000 bytes pad to 4096, so the entry's top 11 bits hold 1096.
      // Those bits reach 2047, so alignments up to 2048 keep the padding inside its field.
      const uint32_t padded = (size + compact_alignment - 1) / compact_alignment * compact_alignment;
      w.U32((offset / compact_alignment) | ((padded - size) << 21));
      offset += padded;
      continue;
    }
    w.U32((t.duration << 4));
    w.U32(packed_format(t));
    w.U32(offset);
    w.U32(size);
    w.U32(t.loop_start);
    w.U32(t.loop_length);
    offset += size;
  }
  const uint32_t entry_length = static_cast<uint32_t>(w.size()) - entries;
  const uint32_t data = static_cast<uint32_t>(w.size());
  for (const TestWave& t : waves) {
    // The padding must match what the entry loop counted, because the offsets were written before
    // the data. It is measured from the start of the data, not of the image.
    w.bytes.insert(w.bytes.end(), t.data.begin(), t.data.end());
    while (compact && (w.size() - data) % compact_alignment != 0) w.U8(0xEE);
  }
  // Five offset and length pairs, known only now. 96 is the fixed size of the bank data from the
  // flags to the eight zero bytes, and must change with those fields. The last length includes
  // compact padding.
  const uint32_t regions[5][2] = {{bank_data, 96}, {entries, entry_length}, {0, 0}, {0, 0}, {data, offset}};
  for (int i = 0; i < 5; ++i) {
    w.PatchU32(segments + 8 * i, regions[i][0]);
    w.PatchU32(segments + 8 * i + 4, regions[i][1]);
  }
  return w.bytes;
}

}  // namespace

std::vector<uint8_t> WriteWaveBank(const std::string& name, const std::vector<TestWave>& waves, bool big) {
  return write_wave_bank(name, waves, big, 0);
}

std::vector<uint8_t> WriteCompactWaveBank(const std::string& name, const std::vector<TestWave>& waves,
                                          uint32_t alignment, bool big) {
  return write_wave_bank(name, waves, big, alignment);
}

std::vector<uint8_t> WriteSoundBank(const std::string& name, const std::vector<std::string>& wave_banks,
                                    const std::vector<TestSound>& sounds, const std::vector<TestCue>& cues,
                                    bool big) {
  Writer w(big);
  // Anything but one sound without waves needs a variation table, even a cue with no sounds. Later
  // passes repeat this test, which keeps the counts, cue tables and names in step.
  auto is_simple = [](const TestCue& c) { return c.sounds.size() == 1 && c.waves.empty(); };
  uint32_t simple = 0;
  for (const TestCue& c : cues) simple += is_simple(c) ? 1 : 0;
  // Simple cues come first in the file, so the cue order below keeps them
  // first as well: callers list them first.
  w.Raw(big ? "KBDS" : "SDBK");
  w.U16(46);
  w.U16(43);
  w.U16(0);
  w.Zero(8);
  w.U8(3);
  w.U16(simple);
  w.U16(static_cast<uint32_t>(cues.size()) - simple);
  w.U16(0);
  w.U16(static_cast<uint32_t>(cues.size()));
  w.U8(static_cast<uint32_t>(wave_banks.size()));
  w.U16(static_cast<uint32_t>(sounds.size()));
  w.U16(0);
  w.U16(0);
  const size_t offsets = w.size();
  w.Zero(10 * 4);
  w.Text(name, 64);
  const uint32_t wave_names = static_cast<uint32_t>(w.size());
  for (const std::string& n : wave_banks) w.Text(n, 64);

  const uint32_t sounds_at = static_cast<uint32_t>(w.size());
  std::vector<uint32_t> sound_offsets;
  struct Clip {
    size_t field;
    uint16_t track;
    const std::vector<TestWaveChoice>* choices;  // or one wave of `track`
  };
  std::vector<Clip> clips;
  for (const TestSound& s : sounds) {
    const size_t at = w.size();
    sound_offsets.push_back(static_cast<uint32_t>(at));
    const bool complex = !s.track_waves.empty() || !s.wave_choices.empty();
    w.U8(complex ? 1 : 0);
    w.U16(s.category);
    w.U8(s.volume);
    w.U16(static_cast<uint16_t>(s.pitch));
    w.U8(0);
    // The length covers the whole entry from its first byte: 12 for a simple sound, 10 plus 9 per
    // track otherwise, so 28 for two tracks.
    const size_t length = w.size();
    w.U16(0);
    if (complex) {
      const bool choices = !s.wave_choices.empty();
      w.U8(static_cast<uint32_t>(s.track_waves.size() + (choices ? 1 : 0)));
      auto track = [&](uint16_t t, const std::vector<TestWaveChoice>* c) {
        w.U8(240);
        // Clips are written after the last sound entry, so the position of their offset is kept
        // for patching. The choices pointer refers into the caller's sounds, which outlive this
        // list.
        clips.push_back({w.size(), t, c});
        w.U32(0);
        w.U16(0);
        w.U16(0);
      };
      for (uint16_t t : s.track_waves) track(t, nullptr);
      if (choices) track(0, &s.wave_choices);
    } else {
      w.U16(s.track);
      w.U8(s.wave_bank);
    }
    w.PatchU16(length, static_cast<uint32_t>(w.size() - at));
  }
  // Clips: one play-wave event each, or one play-wave-variation event.
  for (const Clip& clip : clips) {
    w.PatchU32(clip.field, static_cast<uint32_t>(w.size()));
    w.U8(1);
    w.U32(clip.choices ? 3 : 1);  // at time 0
    w.U16(0);
    w.U8(0);
    w.U8(0);  // flags
    if (clip.choices) {
      w.U8(0);  // loops
      w.U16(0);
      w.U16(0);
      w.U16(static_cast<uint32_t>(clip.choices->size()));
      w.U8(0);
      w.Zero(4);
      for (const TestWaveChoice& c : *clip.choices) {
        w.U16(c.track);
        w.U8(c.wave_bank);
        w.U8(c.weight_min);
        w.U8(c.weight_max);
      }
      continue;
    }
    // The byte after the track is 0 here, whatever the sound's wave_bank says.
    w.U16(clip.track);
    w.U8(0);
    w.U8(0);
    w.U16(0);
    w.U16(0);
  }

  const uint32_t simple_at = static_cast<uint32_t>(w.size());
  for (const TestCue& c : cues)
    if (is_simple(c)) {
      w.U8(0);
      w.U32(sound_offsets[c.sounds[0]]);
    }
  const uint32_t complex_at = static_cast<uint32_t>(w.size());
  std::vector<size_t> variation_fields;
  for (const TestCue& c : cues)
    if (!is_simple(c)) {
      w.U8(0);
      // The variation loop below visits the same cues in the same order, so its counter k pairs
      // each table with the field saved here.
      variation_fields.push_back(w.size());
      w.U32(0);
      w.U32(0);
      w.U8(c.instance_limit);
      w.U16(0);
      w.U16(0);
      w.U8(0);
    }
  const uint32_t variations_at = static_cast<uint32_t>(w.size());
  size_t k = 0;
  for (const TestCue& c : cues)
    if (!is_simple(c)) {
      w.PatchU32(variation_fields[k++], static_cast<uint32_t>(w.size()));
      // Waves win: a cue with both waves and sounds gets a table of waves, and its sounds are not
      // written.
      if (!c.waves.empty()) {
        w.U16(static_cast<uint32_t>(c.waves.size()));
        w.U16(c.play_order);  // weighted wave entries
        w.U16(0);
        w.U16(0);
        for (const TestWaveChoice& v : c.waves) {
          w.U16(v.track);
          w.U8(v.wave_bank);
          w.U8(v.weight_min);
          w.U8(v.weight_max);
        }
        continue;
      }
      w.U16(static_cast<uint32_t>(c.sounds.size()));
      // Bit 3 marks sound entries and the play order sits below it, so order 1 gives 9. A play
      // order of 8 or more would disturb the marker.
      w.U16(1u << 3 | c.play_order);  // sound entries
      w.U16(0);
      w.U16(0);
      for (uint32_t s : c.sounds) {
        w.U32(sound_offsets[s]);
        w.U8(0);
        w.U8(255);
      }
    }
  // Names in cue order: simple cues first, then the rest.
  std::vector<const TestCue*> ordered;
  // Names must follow the order of the cue tables. Given a table cue A and then a simple cue B,
  // the image lists B, A, so cue numbers match the caller's only when simple cues come first.
  for (const TestCue& c : cues)
    if (is_simple(c)) ordered.push_back(&c);
  for (const TestCue& c : cues)
    if (!is_simple(c)) ordered.push_back(&c);
  const uint32_t entries_at = static_cast<uint32_t>(w.size());
  std::vector<size_t> name_fields;
  for (size_t i = 0; i < ordered.size(); ++i) {
    name_fields.push_back(w.size());
    w.U32(0);
    w.U16(0xFFFF);
  }
  const uint32_t names_at = static_cast<uint32_t>(w.size());
  for (size_t i = 0; i < ordered.size(); ++i) {
    w.PatchU32(name_fields[i], static_cast<uint32_t>(w.size()));
    w.Text(ordered[i]->name, ordered[i]->name.size() + 1);
  }
  // Slots follow the header's order, not the order of writing, and 0xFFFFFFFF fills those without
  // a section here. An empty section still gets an offset: with no simple cues, simple_at equals
  // complex_at.
  const uint32_t table[10] = {simple_at, complex_at, names_at, 0xFFFFFFFF, variations_at,
                              0xFFFFFFFF, wave_names, 0xFFFFFFFF, entries_at, sounds_at};
  for (int i = 0; i < 10; ++i) w.PatchU32(offsets + 4 * i, table[i]);
  return w.bytes;
}

std::vector<uint8_t> WriteGlobalSettings(const std::vector<TestCategory>& categories,
                                         const std::vector<TestVariable>& variables, bool big) {
  Writer w(big);
  w.Raw(big ? "FSGX" : "XGSF");
  w.U16(46);
  w.U16(42);
  w.U16(0);
  w.Zero(8);
  w.U8(3);
  w.U16(static_cast<uint32_t>(categories.size()));
  w.U16(static_cast<uint32_t>(variables.size()));
  w.Zero(10);
  const size_t offsets = w.size();
  w.Zero(5 * 4);
  const uint32_t category_at = static_cast<uint32_t>(w.size());
  for (const TestCategory& c : categories) {
    w.U8(255);
    w.U16(0);
    w.U16(0);
    w.U8(0);
    w.U16(0xFFFF);
    w.U8(c.volume);
    w.Zero(6);
  }
  const uint32_t variable_at = static_cast<uint32_t>(w.size());
  for (const TestVariable& v : variables) {
    w.U8(1);
    w.F32(v.initial);
    w.F32(v.minimum);
    w.F32(v.maximum);
  }
  // Appends an index of 6-byte entries and then its strings, and returns where the index starts.
  // With two items the first name lies 12 bytes after that point.
  auto names = [&](auto& list) {
    const uint32_t index = static_cast<uint32_t>(w.size());
    std::vector<size_t> fields;
    for (size_t i = 0; i < list.size(); ++i) {
      fields.push_back(w.size());
      w.U32(0);
      w.U16(0xFFFF);
    }
    for (size_t i = 0; i < list.size(); ++i) {
      w.PatchU32(fields[i], static_cast<uint32_t>(w.size()));
      w.Text(list[i].name, list[i].name.size() + 1);
    }
    return index;
  };
  const uint32_t category_names = names(categories);
  const uint32_t variable_names = names(variables);
  const uint32_t table[5] = {category_at, variable_at, 0xFFFFFFFF, category_names, variable_names};
  for (int i = 0; i < 5; ++i) w.PatchU32(offsets + 4 * i, table[i]);
  return w.bytes;
}

}  // namespace tb::test
