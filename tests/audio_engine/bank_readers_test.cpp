// The three bank readers: what they read from well-formed files in either
// byte order, and the damaged files they refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "audio_engine/banks.h"
#include "support/audio_banks.h"

namespace {

using namespace tb::audio;
using namespace tb::test;

std::vector<TestWave> two_waves() {
  TestWave adpcm;
  adpcm.codec = 2;
  adpcm.channels = 2;
  adpcm.rate = 22050;
  adpcm.block_align = 14;  // 36 bytes per channel
  adpcm.duration = 64;
  adpcm.data.assign(72, 0);
  TestWave pcm = ConstantWave(1000, 10, 1, 44100);
  pcm.loop_start = 2;
  pcm.loop_length = 4;
  return {pcm, adpcm};
}

class ByteOrder : public ::testing::TestWithParam<bool> {};

TEST_P(ByteOrder, WaveBankEntriesKeepTheirFormatsAndRegions) {
  const auto file = WriteWaveBank("effects", two_waves(), GetParam());
  const auto read = ReadWaveBank(file);
  ASSERT_TRUE(read) << read.error;
  const WaveBankFile& bank = *read.value;
  EXPECT_EQ(bank.big_endian, GetParam());
  EXPECT_EQ(bank.name, "effects");
  ASSERT_EQ(bank.entries.size(), 2u);
  const WaveEntry& pcm = bank.entries[0];
  EXPECT_EQ(pcm.format.codec, WaveCodec::kPcm);
  EXPECT_EQ(pcm.format.channels, 1u);
  EXPECT_EQ(pcm.format.sample_rate, 44100u);
  EXPECT_EQ(pcm.format.bits_per_sample, 16u);
  EXPECT_EQ(pcm.duration, 10u);
  EXPECT_EQ(pcm.data_length, 20u);
  EXPECT_EQ(pcm.loop_start, 2u);
  EXPECT_EQ(pcm.loop_length, 4u);
  const WaveEntry& adpcm = bank.entries[1];
  EXPECT_EQ(adpcm.format.codec, WaveCodec::kAdpcm);
  EXPECT_EQ(adpcm.format.channels, 2u);
  EXPECT_EQ(adpcm.format.sample_rate, 22050u);
  EXPECT_EQ(adpcm.format.block_align, 14u);
  // Offsets are into the file: the second entry follows the first's data.
  EXPECT_EQ(adpcm.data_offset, pcm.data_offset + 20);
  EXPECT_EQ(adpcm.data_offset + adpcm.data_length, file.size());
}

TEST_P(ByteOrder, SoundBankCuesReachTheirSoundsAndWaves) {
  const std::vector<TestSound> sounds = {{.volume = 200, .pitch = -1200, .category = 1, .track = 3, .wave_bank = 1},
                                         {.track_waves = {0, 1}}};
  const auto file = WriteSoundBank("sfx", {"music", "effects"}, sounds,
                                   {{"shot", {0}}, {"door", {1}}, {"either", {0, 1}, {}, 3}}, GetParam());
  const auto read = ReadSoundBank(file);
  ASSERT_TRUE(read) << read.error;
  const SoundBankFile& bank = *read.value;
  EXPECT_EQ(bank.wave_banks, (std::vector<std::string>{"music", "effects"}));
  ASSERT_EQ(bank.cues.size(), 3u);
  EXPECT_EQ(bank.cues[0].name, "shot");
  EXPECT_EQ(bank.cues[1].name, "door");
  EXPECT_EQ(bank.cues[2].name, "either");
  ASSERT_EQ(bank.cues[2].variations.size(), 2u);
  EXPECT_EQ(bank.cues[2].variations[1].sound, 1u);
  EXPECT_EQ(bank.cues[2].instance_limit, 3);
  EXPECT_EQ(bank.cues[0].instance_limit, 255);
  ASSERT_EQ(bank.sounds.size(), 2u);
  const Sound& simple = bank.sounds[0];
  EXPECT_EQ(simple.volume, 200);
  EXPECT_EQ(simple.pitch, -1200);
  EXPECT_EQ(simple.category, 1);
  ASSERT_EQ(simple.tracks.size(), 1u);
  EXPECT_EQ(simple.tracks[0].events[0].waves[0].track, 3);
  EXPECT_EQ(simple.tracks[0].events[0].waves[0].wave_bank, 1);
  const Sound& tracks = bank.sounds[1];
  ASSERT_EQ(tracks.tracks.size(), 2u);
  EXPECT_EQ(tracks.tracks[1].events[0].waves[0].track, 1);
}

// A sound's wave-variation event and a cue's table of waves: each wave
// keeps its track, its wave bank and its weight range.
TEST_P(ByteOrder, WaveVariationsKeepTheirBanksAndWeights) {
  const std::vector<TestWaveChoice> choices = {{.track = 2, .wave_bank = 1, .weight_min = 10, .weight_max = 90},
                                               {.track = 4, .wave_bank = 0, .weight_min = 91, .weight_max = 200}};
  const auto file = WriteSoundBank("sfx", {"music", "effects"}, {{.wave_choices = choices}},
                                   {{"one", {0}}, {"pick", {}, choices}}, GetParam());
  const auto read = ReadSoundBank(file);
  ASSERT_TRUE(read) << read.error;
  ASSERT_EQ(read.value->sounds.size(), 1u);
  ASSERT_EQ(read.value->sounds[0].tracks.size(), 1u);
  const auto& events = read.value->sounds[0].tracks[0].events;
  ASSERT_EQ(events.size(), 1u);
  ASSERT_EQ(events[0].waves.size(), 2u);
  ASSERT_EQ(read.value->cues.size(), 2u);
  const auto& table = read.value->cues[1].variations;
  ASSERT_EQ(table.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const WaveRef& w = events[0].waves[i];
    EXPECT_EQ(w.track, choices[i].track) << i;
    EXPECT_EQ(w.wave_bank, choices[i].wave_bank) << i;
    EXPECT_EQ(w.weight_min, choices[i].weight_min) << i;
    EXPECT_EQ(w.weight_max, choices[i].weight_max) << i;
    EXPECT_TRUE(table[i].is_wave) << i;
    EXPECT_EQ(table[i].wave.track, choices[i].track) << i;
    EXPECT_EQ(table[i].wave.wave_bank, choices[i].wave_bank) << i;
    EXPECT_EQ(table[i].weight_min, choices[i].weight_min) << i;
    EXPECT_EQ(table[i].weight_max, choices[i].weight_max) << i;
  }
}

TEST_P(ByteOrder, GlobalSettingsNameTheirCategoriesAndVariables) {
  const auto file = WriteGlobalSettings({{"Global", 240}, {"Music", 100}}, {{"SpeedOfSound", 340, 0, 1000}}, GetParam());
  const auto read = ReadGlobalSettings(file);
  ASSERT_TRUE(read) << read.error;
  ASSERT_EQ(read.value->categories.size(), 2u);
  EXPECT_EQ(read.value->categories[1].name, "Music");
  EXPECT_EQ(read.value->categories[1].volume, 100);
  ASSERT_EQ(read.value->variables.size(), 1u);
  EXPECT_EQ(read.value->variables[0].name, "SpeedOfSound");
  EXPECT_EQ(read.value->variables[0].initial, 340.0f);
  EXPECT_EQ(read.value->variables[0].maximum, 1000.0f);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ByteOrder, ::testing::Bool());

void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

uint32_t get32(const std::vector<uint8_t>& f, size_t at) {
  return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | f[at + 3];
}

struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
};

// Offsets of the big-endian wave bank the writer lays out: five segments
// from 12, bank data at 52, entries at 148 (24 bytes each), data after.
TEST(WaveBankReader, RefusesDamagedFiles) {
  const Damage cases[] = {
      {"no signature", [](auto& f) { f[0] = 'X'; }},
      {"header cut", [](auto& f) { f.resize(40); }},
      {"segment past the end", [](auto& f) { put32(f, 12 + 8 * 4 + 4, 0x10000); }},
      {"entry data past its segment", [](auto& f) { put32(f, 148 + 12, 21); }},
      {"entry offset past its segment", [](auto& f) { put32(f, 148 + 8, 0xFFFFFFF0); }},
      {"streaming bank", [](auto& f) { put32(f, 52, 1); }},
      {"more entries than the segment", [](auto& f) { put32(f, 56, 3); }},
      {"an entry count past the bound", [](auto& f) { put32(f, 56, 0x7FFFFFFF); }},
      {"an entry of no channels", [](auto& f) { put32(f, 148 + 4, (44100u << 5) | (1u << 31)); }},
      {"an entry size too small", [](auto& f) { put32(f, 52 + 72, 8); }},
  };
  const auto good = WriteWaveBank("w", {ConstantWave(1, 10)});
  ASSERT_TRUE(ReadWaveBank(good));
  for (const Damage& d : cases) {
    auto file = good;
    d.apply(file);
    const auto read = ReadWaveBank(file);
    EXPECT_FALSE(read) << d.what;
    EXPECT_FALSE(read.error.empty()) << d.what;
  }
}

// A compact bank: every entry shares the bank's format, and each entry's
// length is the gap to the next entry's aligned offset less its padding.
TEST_P(ByteOrder, CompactWaveBankEntriesTakeTheBanksFormatAndTheirLengthsFromTheGaps) {
  std::vector<TestWave> waves = {ConstantWave(7, 5, 2, 32000), ConstantWave(7, 33), ConstantWave(7, 32)};
  waves[1].data.resize(33);  // an odd length, padded to 48
  const auto file = WriteCompactWaveBank("compact", waves, 16, GetParam());
  const auto read = ReadWaveBank(file);
  ASSERT_TRUE(read) << read.error;
  const auto& entries = read.value->entries;
  ASSERT_EQ(entries.size(), 3u);
  // 20 bytes padded to 32, 33 to 48, 64 unpadded.
  const uint32_t data = static_cast<uint32_t>(file.size()) - (32 + 48 + 64);
  const uint32_t offsets[] = {data, data + 32, data + 80};
  const uint32_t lengths[] = {20, 33, 64};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].data_offset, offsets[i]);
    EXPECT_EQ(entries[i].data_length, lengths[i]);
    EXPECT_EQ(entries[i].format.codec, WaveCodec::kPcm);
    EXPECT_EQ(entries[i].format.channels, 2u);
    EXPECT_EQ(entries[i].format.sample_rate, 32000u);
    EXPECT_EQ(entries[i].format.bits_per_sample, 16u);
  }
}

// With no alignment the offsets count bytes, over all 21 bits of the word.
TEST(WaveBankReader, CompactOffsetsOfAnUnalignedBankAreBytes) {
  TestWave big = ConstantWave(3, 0x80000), small = ConstantWave(3, 8);
  auto file = WriteCompactWaveBank("w", {big, small}, 16);
  put32(file, 52 + 80, 0);             // the alignment
  put32(file, 152, 0x100000);          // the second entry, 1 MiB in
  const auto read = ReadWaveBank(file);
  ASSERT_TRUE(read) << read.error;
  const auto& entries = read.value->entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].data_length, 0x100000u);
  EXPECT_EQ(entries[1].data_offset, entries[0].data_offset + 0x100000u);
  EXPECT_EQ(entries[1].data_length, 16u);
}

// The compact bank's entries at 148, 4 bytes each; its entry size at 52 + 72.
TEST(WaveBankReader, CompactEntriesRefuseANegativeLengthAndAnEntrySizeOverFour) {
  const auto good = WriteCompactWaveBank("w", {ConstantWave(1, 8), ConstantWave(1, 8)}, 16);
  ASSERT_TRUE(ReadWaveBank(good));
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    bool reads;
  } cases[] = {
      {"padding as long as the gap", [](auto& f) { put32(f, 148, 16u << 21); }, true},
      {"padding past the gap", [](auto& f) { put32(f, 148, 17u << 21); }, false},
      {"the last entry's padding past the segment's end", [](auto& f) { put32(f, 152, 1 | (17u << 21)); }, false},
      {"an entry size of 0", [](auto& f) { put32(f, 52 + 72, 0); }, true},
      {"an entry size of 5", [](auto& f) { put32(f, 52 + 72, 5); }, false},
  };
  for (const Case& c : cases) {
    auto file = good;
    c.apply(file);
    const auto read = ReadWaveBank(file);
    EXPECT_EQ(static_cast<bool>(read), c.reads) << c.what << ": " << read.error;
  }
}

TEST(WaveBankReader, EntryDataReachingTheSegmentsEndIsRead) {
  auto file = WriteWaveBank("w", {ConstantWave(1, 10)});
  put32(file, 148 + 12, 20);  // exactly the data segment
  EXPECT_TRUE(ReadWaveBank(file));
}

// The bank data is read where its segment says, not where the header ends:
// moved to the file's end, with its old place filled, it still reads.
TEST(WaveBankReader, TheBankDataIsReadWhereItsSegmentSays) {
  auto file = WriteWaveBank("moved", {ConstantWave(1, 10)});
  const std::vector<uint8_t> bank_data(file.begin() + 52, file.begin() + 52 + 96);
  const uint32_t moved = static_cast<uint32_t>(file.size());
  file.insert(file.end(), bank_data.begin(), bank_data.end());
  std::fill(file.begin() + 52, file.begin() + 52 + 96, 0x5A);
  put32(file, 12, moved);  // the bank data segment's offset
  const auto read = ReadWaveBank(file);
  ASSERT_TRUE(read) << read.error;
  EXPECT_EQ(read.value->name, "moved");
  ASSERT_EQ(read.value->entries.size(), 1u);
  EXPECT_EQ(read.value->entries[0].data_length, 20u);
}

// Moves the bank's one complex cue record to the end of the file, its first
// `keep` bytes only; the complex cue offset is at 38.
void complex_cue_at_end(std::vector<uint8_t>& f, size_t keep) {
  const uint32_t at = get32(f, 38);
  const std::vector<uint8_t> record(f.begin() + at, f.begin() + at + static_cast<std::ptrdiff_t>(keep));
  put32(f, 38, static_cast<uint32_t>(f.size()));
  f.insert(f.end(), record.begin(), record.end());
}

// Moves the first `keep` bytes of the one complex cue's variation table to
// the end of the file and points the cue there; the table's whole length is
// its 8-byte head and 6 bytes for each sound.
void variation_table_at_end(std::vector<uint8_t>& f, size_t keep) {
  const size_t target = size_t{get32(f, 38)} + 1;
  const uint32_t at = get32(f, target);
  const std::vector<uint8_t> table(f.begin() + at, f.begin() + at + static_cast<std::ptrdiff_t>(keep));
  put32(f, target, static_cast<uint32_t>(f.size()));
  f.insert(f.end(), table.begin(), table.end());
}

TEST(SoundBankReader, RefusesDamagedFiles) {
  const auto good = WriteSoundBank("s", {"w"}, {{.track = 0}, {.track_waves = {0}}}, {{"a", {0}}, {"b", {0, 1}}});
  ASSERT_TRUE(ReadSoundBank(good));
  // Header fields: simple cue offset at 34, sounds offset at 70, total cue
  // count at 25, wave bank count at 27, sound count at 28; the first sound
  // at 202, the second at 214 with its length at 221.
  const Damage cases[] = {
      {"no signature", [](auto& f) { f[1] = 'X'; }},
      {"header cut", [](auto& f) { f.resize(100); }},
      {"cue counts that do not add up", [](auto& f) { f[26] = 5; }},
      {"simple cues past the end", [](auto& f) { put32(f, 34, 0xFFFFFF00); }},
      {"a cue naming no sound", [](auto& f) { put32(f, 70, 203); }},
      {"a sound on a missing wave bank", [](auto& f) { f[27] = 0; }},
      {"cut inside the cues", [](auto& f) { f.resize(f.size() - 12); }},
      {"a last simple sound cut after its length",
       [](auto& f) {
         // The second sound's length reaches the end, where a third sound's
         // first nine bytes follow: its length, 12, but no wave.
         const size_t end = f.size();
         f[221] = static_cast<uint8_t>((end - 214) >> 8);
         f[222] = static_cast<uint8_t>(end - 214);
         f[29] = 3;
         f.insert(f.end(), {0, 0, 0, 0, 0, 0, 0, 0, 12});
       }},
      {"the last complex cue one byte short", [](auto& f) { complex_cue_at_end(f, 14); }},
      {"a variation table one byte short", [](auto& f) { variation_table_at_end(f, 19); }},
      {"a variation table cut inside its first sound", [](auto& f) { variation_table_at_end(f, 10); }},
  };
  for (const Damage& d : cases) {
    auto file = good;
    d.apply(file);
    EXPECT_FALSE(ReadSoundBank(file)) << d.what;
  }
  // A complex cue record that ends with the file is read whole.
  auto whole = good;
  complex_cue_at_end(whole, 15);
  const auto read = ReadSoundBank(whole);
  ASSERT_TRUE(read) << read.error;
  ASSERT_EQ(read.value->cues.size(), 2u);
  EXPECT_EQ(read.value->cues[1].variations.size(), 2u);
  // So is a variation table that ends with the file.
  auto table = good;
  variation_table_at_end(table, 20);
  const auto read_table = ReadSoundBank(table);
  ASSERT_TRUE(read_table) << read_table.error;
  ASSERT_EQ(read_table.value->cues.size(), 2u);
  const auto& variations = read_table.value->cues[1].variations;
  ASSERT_EQ(variations.size(), 2u);
  EXPECT_EQ(variations[0].sound, 0u);
  EXPECT_EQ(variations[1].sound, 1u);
}

// A file shorter than the header is told as such before its signature or
// header is looked at; one of the header's length goes on to its fields.
TEST(SoundBankReader, AFileShorterThanTheHeaderIsToldSo) {
  const auto good = WriteSoundBank("s", {"w"}, {{.track = 0}}, {{"a", {0}}});
  ASSERT_GT(good.size(), 138u);
  for (const size_t size : {size_t{2}, size_t{137}}) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    const auto read = ReadSoundBank(cut);
    EXPECT_FALSE(read) << size;
    EXPECT_EQ(read.error, "shorter than its header") << size;
  }
  const std::vector<uint8_t> header(good.begin(), good.begin() + 138);
  const auto read = ReadSoundBank(header);
  EXPECT_FALSE(read);
  EXPECT_NE(read.error, "shorter than its header");
  EXPECT_FALSE(read.error.empty());
}

// A file shorter than the header is told as such before its signature is
// looked at; one of the header's length, without tables, is read.
TEST(GlobalSettingsReader, AFileShorterThanTheHeaderIsToldSo) {
  const auto header = WriteGlobalSettings({}, {});
  ASSERT_EQ(header.size(), 53u);
  const auto read = ReadGlobalSettings(header);
  ASSERT_TRUE(read) << read.error;
  EXPECT_TRUE(read.value->categories.empty());
  EXPECT_TRUE(read.value->variables.empty());
  for (const size_t size : {size_t{4}, size_t{52}}) {
    std::vector<uint8_t> cut(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(size));
    cut[3] = 'Y';  // no signature either
    const auto short_read = ReadGlobalSettings(cut);
    EXPECT_FALSE(short_read) << size;
    EXPECT_EQ(short_read.error, "shorter than its header") << size;
  }
}

// A name index of 0xFFFFFFFF is none: the table's records have no names. An
// index past the file is damage.
TEST(GlobalSettingsReader, ATableWithoutANameIndexHasNoNames) {
  auto file = WriteGlobalSettings({{"Global"}}, {{"V"}});
  put32(file, 45, 0xFFFFFFFF);  // the categories' names
  put32(file, 49, 0xFFFFFFFF);  // the variables'
  const auto read = ReadGlobalSettings(file);
  ASSERT_TRUE(read) << read.error;
  ASSERT_EQ(read.value->categories.size(), 1u);
  EXPECT_EQ(read.value->categories[0].name, "");
  ASSERT_EQ(read.value->variables.size(), 1u);
  EXPECT_EQ(read.value->variables[0].name, "");
  put32(file, 45, 0xFFFFFFF0);
  EXPECT_FALSE(ReadGlobalSettings(file));
}

TEST(GlobalSettingsReader, RefusesDamagedFiles) {
  const auto good = WriteGlobalSettings({{"Global"}}, {{"V"}});
  ASSERT_TRUE(ReadGlobalSettings(good));
  const Damage cases[] = {
      {"no signature", [](auto& f) { f[3] = 'Y'; }},
      {"header cut", [](auto& f) { f.resize(30); }},
      {"categories past the end", [](auto& f) { put32(f, 33, 0xFFFFFFF0); }},
      {"variables past the end", [](auto& f) { put32(f, 37, 0xFFFFFFF0); }},
      {"a name without its end", [](auto& f) { f.resize(f.size() - 1); }},
  };
  for (const Damage& d : cases) {
    auto file = good;
    d.apply(file);
    const auto read = ReadGlobalSettings(file);
    EXPECT_FALSE(read) << d.what;
    // The tables past the end are refused as such, before anything is read from them.
    if (std::string(d.what).ends_with("past the end")) {
      EXPECT_EQ(read.error, d.what);
    }
  }
}

}  // namespace
