// The sound bank file: a header with the counts and offsets of its tables,
// the names of the wave banks its sounds draw on, simple cues (one sound),
// complex cues (one sound or a variation table), the cue names, and the
// sounds with their tracks, clips and play-wave events.
#include <map>

#include "audio_engine/banks.h"
#include "byte_reader.h"

namespace tb::audio {
namespace {

// The sum of what header() reads plus the signature: 4 + 15 bytes up to the platform, 15 of
// counts, 40 of offsets and 64 of name.
constexpr uint32_t kHeaderSize = 138;
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr size_t kNameLimit = 256;
constexpr size_t kWaveBankNameSize = 64;
constexpr size_t kBankNameSize = 64;
constexpr uint32_t kSimpleCueSize = 5;
// Flags 1, target 4, transitions 4, limit 1, fades 2 + 2, instance flags 1. Cues are located by
// multiplying this size, so it has to match the record even where fields are ignored.
constexpr uint32_t kComplexCueSize = 15;
constexpr uint32_t kCueNameEntrySize = 6;
constexpr uint8_t kSoundComplex = 0x01;
constexpr uint8_t kSoundExtras = 0x0E;
constexpr uint8_t kCueOneSound = 0x04;
constexpr uint32_t kEventPlayWave = 1;
constexpr uint32_t kEventPlayWaveVariation = 3;

struct Header {
  uint16_t version = 0;
  uint16_t simple_cues = 0, complex_cues = 0, total_cues = 0, sounds = 0;
  uint8_t wave_banks = 0;
  uint32_t simple_offset = 0, complex_offset = 0, names_offset = 0, variations_offset = 0;
  uint32_t wave_bank_names = 0, name_entries = 0, sounds_offset = 0;
  std::string name;
};

// Parses one bank in one pass. Steps return an empty string on success or the reason for refusal.
// The file is borrowed, so its bytes must outlive the parser.
class SoundBankParser {
 public:
  SoundBankParser(std::span<const uint8_t> file, bool big) : file_(file), big_(big), r_(file, big) {}

  std::string Parse(SoundBankFile& bank) {
    if (std::string why = header(); !why.empty()) return why;
    bank.version = h_.version;
    bank.name = h_.name;
    for (uint32_t i = 0; i < h_.wave_banks; ++i) {
      ByteReader n(file_, big_);
      n.Seek(uint64_t(h_.wave_bank_names) + kWaveBankNameSize * i);
      bank.wave_banks.push_back(n.FixedText(kWaveBankNameSize));
      if (!n.ok()) return "wave bank names past the end";
    }
    // Sounds go before cues: this step fills offsets_, through which the cues find their sounds.
    if (std::string why = sounds(bank); !why.empty()) return why;
    if (std::string why = cues(bank); !why.empty()) return why;
    return {};
  }

 private:
  std::string header() {
    r_.Seek(4);
    h_.version = r_.U16();
    r_.U16();  // format version
    r_.U16();  // checksum
    r_.U64();  // last modified
    r_.U8();   // platform
    h_.simple_cues = r_.U16();
    h_.complex_cues = r_.U16();
    r_.U16();
    h_.total_cues = r_.U16();
    h_.wave_banks = r_.U8();
    h_.sounds = r_.U16();
    r_.U16();  // cue name table length
    r_.U16();
    h_.simple_offset = r_.U32();
    h_.complex_offset = r_.U32();
    h_.names_offset = r_.U32();
    r_.U32();
    h_.variations_offset = r_.U32();
    r_.U32();
    h_.wave_bank_names = r_.U32();
    r_.U32();  // cue name hash table
    h_.name_entries = r_.U32();
    h_.sounds_offset = r_.U32();
    h_.name = r_.FixedText(kBankNameSize);
    if (!r_.ok()) return "shorter than its header";
    // cues() splits the range up to total_cues at simple_cues, so the two counts have to cover it
    // exactly.
    if (uint32_t(h_.simple_cues) + h_.complex_cues != h_.total_cues)
      return "cue counts that do not add up";
    return {};
  }

  std::string sounds(SoundBankFile& bank) {
    // Sounds have no index table; they lie back to back, and each start is known only from the
    // length of the one before.
    uint64_t at = h_.sounds_offset;
    for (uint32_t i = 0; i < h_.sounds; ++i) {
      Sound s;
      ByteReader r(file_, big_);
      r.Seek(at);
      s.flags = r.U8();
      s.category = r.U16();
      s.volume = r.U8();
      // Read unsigned, then taken as signed: 0xFF9C becomes -100.
      s.pitch = static_cast<int16_t>(r.U16());
      s.priority = r.U8();
      const uint16_t length = r.U16();
      uint8_t track_count = 1;
      WaveRef single;
      if ((s.flags & kSoundComplex) != 0) {
        track_count = r.U8();
      } else {
        single.track = r.U16();
        single.wave_bank = r.U8();
      }
      if ((s.flags & kSoundExtras) != 0) {
        const uint16_t extra = r.U16();
        // The size includes its own two bytes: 7 means five more to skip. Below 2 the subtraction
        // would go negative.
        if (extra < 2 || !r.Skip(extra - 2)) return "sound " + std::to_string(i) + " has extras past the end";
      }
      if (!r.ok()) return "sound " + std::to_string(i) + " lies past the end";
      if ((s.flags & kSoundComplex) == 0) {
        if (single.wave_bank >= h_.wave_banks) return "sound " + std::to_string(i) + " names a missing wave bank";
        SoundTrack t;
        // A simple sound is given one track with a single event, so both kinds of sound leave here
        // in the same shape.
        t.events.push_back(PlayWaveEvent{0, 0, {single}});
        s.tracks.push_back(std::move(t));
      } else {
        for (uint32_t k = 0; k < track_count; ++k) {
          SoundTrack t;
          t.volume = r.U8();
          const uint32_t clip = r.U32();
          r.U16();  // filter flags
          r.U16();  // filter frequency
          if (!r.ok()) return "sound " + std::to_string(i) + " has tracks past the end";
          // The clip lies elsewhere in the file and is read through a reader of its own, which
          // leaves r at the next track entry.
          if (std::string why = clip_events(clip, t); !why.empty())
            return "sound " + std::to_string(i) + ": " + why;
          s.tracks.push_back(std::move(t));
        }
      }
      // The length must cover what was read: a simple sound without extras takes 12 bytes, so 11
      // is refused. This also refuses 0, which would leave the walk standing on the same sound.
      if (length < r.position() - at) return "sound " + std::to_string(i) + " is longer than its length";
      offsets_[static_cast<uint32_t>(at)] = i;
      bank.sounds.push_back(std::move(s));
      at += length;
    }
    return {};
  }

  // Appends the clip's play-wave events to the track, stopping at the first event of another kind.
  std::string clip_events(uint32_t clip, SoundTrack& t) {
    ByteReader r(file_, big_);
    r.Seek(clip);
    const uint8_t count = r.U8();
    for (uint32_t e = 0; e < count && r.ok(); ++e) {
      const uint32_t info = r.U32();
      r.U16();  // random time offset
      r.U8();
      // The low 5 bits hold the type and the next 16 the time: 0x7D01 is type 1 at 1000 ms.
      const uint32_t type = info & 0x1F;
      PlayWaveEvent ev;
      ev.time_ms = (info >> 5) & 0xFFFF;
      if (type == kEventPlayWave) {
        r.U8();  // flags
        WaveRef w;
        w.track = r.U16();
        w.wave_bank = r.U8();
        ev.loop_count = r.U8();
        r.U16();  // pan angle
        r.U16();  // pan arc
        ev.waves.push_back(w);
      } else if (type == kEventPlayWaveVariation) {
        r.U8();  // flags
        ev.loop_count = r.U8();
        r.U16();
        r.U16();
        const uint16_t n = r.U16();
        r.U8();  // variation flags
        r.Skip(4);
        // An entry is 5 bytes: track 2, bank 1, weights 1 + 1. Checking the whole run first keeps
        // a large count in a short file from filling the list with failed reads.
        if (!r.Has(uint64_t(n) * 5)) return "a variation past the end";
        for (uint32_t k = 0; k < n; ++k) {
          WaveRef w;
          w.track = r.U16();
          w.wave_bank = r.U8();
          w.weight_min = r.U8();
          w.weight_max = r.U8();
          ev.waves.push_back(w);
        }
      } else {
        // Events of other kinds (pitch, volume, markers) have their own
        // lengths; the clip's waves end before the first of them.
        break;
      }
      if (!r.ok()) return "events past the end";
      // Checked before the event is stored, so waves kept in a track refer to an entry of
      // bank.wave_banks.
      for (const WaveRef& w : ev.waves)
        if (w.wave_bank >= h_.wave_banks) return "an event names a missing wave bank";
      t.events.push_back(std::move(ev));
    }
    // Still needed after the loop: it catches a clip whose count could not be read, and a cut-off
    // event header that led to the break.
    if (!r.ok()) return "events past the end";
    return {};
  }

  // Turns a sound's file offset, as cues store it, into its index in bank.sounds. Only exact
  // starts match: with 12-byte sounds at 200 and 212, offset 212 gives 1 and 205 is refused.
  std::string sound_index(uint32_t offset, uint32_t& index) {
    auto it = offsets_.find(offset);
    if (it == offsets_.end()) return "a cue names no sound";
    index = it->second;
    return {};
  }

  std::string variation_table(uint32_t offset, Cue& cue) {
    ByteReader r(file_, big_);
    r.Seek(offset);
    const uint16_t count = r.U16();
    const uint16_t flags = r.U16();
    r.U16();
    r.U16();  // interactive variable
    cue.play_order = flags & 0x7;
    // Play order is in bits 0 to 2 and the entry kind in bits 3 to 5: flags 0x19 mean order 1,
    // kind 3.
    const uint32_t type = (flags >> 3) & 0x7;
    for (uint32_t k = 0; k < count && r.ok(); ++k) {
      CueVariation v;
      // The kind fixes the entry's layout and size: 0 is a wave with weights (5 bytes), 4 a wave
      // alone (3), 1 a sound with weights (6), 3 a sound with 12 skipped bytes (16). Kinds 3 and 4
      // leave the weights at their defaults.
      if (type == 0 || type == 4) {
        v.is_wave = true;
        v.wave.track = r.U16();
        v.wave.wave_bank = r.U8();
        if (type == 0) {
          v.weight_min = r.U8();
          v.weight_max = r.U8();
        }
        // The bank is judged only if it was really read; a short read is reported as a table past
        // the end instead.
        if (r.ok() && v.wave.wave_bank >= h_.wave_banks) return "a variation names a missing wave bank";
      } else if (type == 1 || type == 3) {
        const uint32_t sound = r.U32();
        if (type == 1) {
          v.weight_min = r.U8();
          v.weight_max = r.U8();
        } else {
          r.Skip(12);  // interactive range and flags
        }
        if (!r.ok()) break;
        if (std::string why = sound_index(sound, v.sound); !why.empty()) return why;
      } else {
        // Without a known entry size the table cannot be stepped through. A table with no entries
        // does not get here and leaves the cue without variations.
        return "a variation table of kind " + std::to_string(type);
      }
      cue.variations.push_back(v);
    }
    if (!r.ok()) return "a variation table past the end";
    return {};
  }

  // Cues are numbered with the simple ones first, then the complex ones, and the name entries
  // follow the same numbering.
  std::string cues(SoundBankFile& bank) {
    for (uint32_t i = 0; i < h_.total_cues; ++i) {
      Cue cue;
      ByteReader r(file_, big_);
      if (i < h_.simple_cues) {
        r.Seek(uint64_t(h_.simple_offset) + uint64_t(kSimpleCueSize) * i);
        cue.flags = r.U8();
        const uint32_t sound = r.U32();
        if (!r.ok()) return "simple cues past the end";
        CueVariation v;
        if (std::string why = sound_index(sound, v.sound); !why.empty()) return why;
        cue.variations.push_back(v);
      } else {
        // Complex records count from zero again: with 10 simple cues, cue 12 is record 2, 30 bytes
        // into the table.
        r.Seek(uint64_t(h_.complex_offset) + uint64_t(kComplexCueSize) * (i - h_.simple_cues));
        cue.flags = r.U8();
        const uint32_t target = r.U32();
        r.U32();  // transitions
        cue.instance_limit = r.U8();
        r.U16();  // fade in
        r.U16();  // fade out
        r.U8();   // instance flags
        if (!r.ok()) return "complex cues past the end";
        // The flag decides what target points at: a sound, or a variation table.
        if ((cue.flags & kCueOneSound) != 0) {
          CueVariation v;
          if (std::string why = sound_index(target, v.sound); !why.empty()) return why;
          cue.variations.push_back(v);
        } else if (std::string why = variation_table(target, cue); !why.empty()) {
          return why;
        }
      }
      // Either offset set to kNone means the bank has no cue names, and the cues stay unnamed.
      // names_offset serves only as this sign; the text is reached through the entries.
      if (h_.names_offset != kNone && h_.name_entries != kNone) {
        ByteReader n(file_, big_);
        n.Seek(uint64_t(h_.name_entries) + uint64_t(kCueNameEntrySize) * i);
        const uint32_t name = n.U32();
        if (!n.ok()) return "cue names past the end";
        cue.name = n.TextAt(name, kNameLimit);
        if (!n.ok()) return "a cue name past the end";
      }
      bank.cues.push_back(std::move(cue));
    }
    return {};
  }

  std::span<const uint8_t> file_;
  bool big_;
  ByteReader r_;
  Header h_;
  // Sound start offset in the file to index in bank.sounds; filled by sounds(), read by
  // sound_index().
  std::map<uint32_t, uint32_t> offsets_;
};

}  // namespace

ReadResult<SoundBankFile> ReadSoundBank(std::span<const uint8_t> file) {
  ReadResult<SoundBankFile> out;
  // Comes before the signature test, which reads four bytes straight from the data.
  if (file.size() < kHeaderSize) {
    out.error = "shorter than its header";
    return out;
  }
  SoundBankFile bank;
  // The signature also tells the byte order: the same four letters appear reversed in a big-endian
  // bank.
  if (std::memcmp(file.data(), "KBDS", 4) == 0) {
    bank.big_endian = true;
  } else if (std::memcmp(file.data(), "SDBK", 4) == 0) {
    bank.big_endian = false;
  } else {
    out.error = "no sound bank signature";
    return out;
  }
  SoundBankParser parser(file, bank.big_endian);
  out.error = parser.Parse(bank);
  // A failed parse can leave the bank partly filled, so it is handed over only when there is no
  // error.
  if (out.error.empty()) out.value = std::move(bank);
  return out;
}

}  // namespace tb::audio
