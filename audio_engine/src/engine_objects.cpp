// The engine's objects behind their guest tables: host state per record,
// found through the record's word +4, and the interface functions the game
// calls through the tables.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio_engine/banks.h"
#include "audio_engine/engine.h"
#include "audio_engine/mixer.h"
#include "audio_engine/wave_decode.h"
#include "consolelib/system_heap.h"
#include "rex/logging.h"

namespace tb::audio {
// Gives the game an audio engine whose objects are small guest records, while the real state lives
// in host maps keyed by the id in each record. The game calls through a guest table; the function
// locks the registry, turns the record back into host state with `find`, does its work and leaves
// a status in r3. Engines come first, are initialised, then load sound and wave banks; a cue joins
// the two by picking waves and decoding them. Playing a cue hands voices to the mixer, which
// shares their samples and category volumes. The two positioning functions stand apart and work on
// guest memory alone.
void StartOutput();
}

namespace {

using namespace tb;
using namespace tb::audio;

// Word +0 is the table address and word +4 the id; nothing else of an object is kept in guest
// memory.
constexpr uint32_t kRecordSize = 8;
constexpr uint32_t kRecordId = 4;
// One block holds all four tables: 21 + 7 + 1 + 11 slots of 4 bytes, 160 bytes. `table_of` and
// `fill_tables` both rely on this order.
constexpr uint32_t kTablesSize =
    4 * (slot::kEngineSlots + slot::kSoundBankSlots + slot::kWaveBankSlots + slot::kCueSlots);
// Bank files larger than this are refused before they are copied.
constexpr uint32_t kMaxBankFile = 256u << 20;
// A linear gain, so a category can be raised to four times its level, about +12 dB.
constexpr float kMaxCategoryVolume = 4.0f;

enum class Kind : uint8_t { kEngine, kSoundBank, kWaveBank, kCue };

// Built-in engine values (present whatever the settings file holds) and the
// cue values the positioning sets.
struct BuiltIn {
  const char* name;
  float value;
};
constexpr BuiltIn kBuiltInValues[] = {{"SpeedOfSound", 343.5f}, {"ReleaseTime", 0.0f}, {"AttackTime", 0.0f}};
// The position of a name here is the index the game gets from CueVariableIndex and the index into
// `CueState::values`. `kCueDoppler` has to follow if the order changes.
constexpr const char* kCueValueNames[] = {"Distance", "DopplerPitchScalar", "OrientationAngle"};
constexpr uint32_t kCueDoppler = 1;
// The rate a cue's Doppler value gives its voices, set before or while it
// plays: a value from a bad calculation (0 never ends the cue, below 0 runs
// the wave backwards out of its samples) is held to what the mix plays.
float doppler_rate(float value) { return std::clamp(value, 0.25f, 4.0f); }

struct EngineState;

// `decoded` and `refused` run parallel to `bank.entries`. The file bytes are kept because waves
// are decoded on first use and the entries hold offsets into them.
struct WaveBankState {
  uint32_t record = 0;
  EngineState* engine = nullptr;
  std::vector<uint8_t> file;
  WaveBankFile bank;
  std::vector<std::shared_ptr<const Pcm>> decoded;
  std::vector<bool> refused;
};

struct SoundBankState {
  uint32_t record = 0;
  EngineState* engine = nullptr;
  SoundBankFile bank;
  // One running counter per cue, used by `pick` for cues whose variations play in order.
  std::vector<uint32_t> next_variation;
  // The seed is fixed, so a newly made bank gives the same choices for the same sequence of calls.
  std::minstd_rand random{0x5EED};
};

// All that a voice needs, settled when the cue is prepared. Holding the samples by shared pointer
// lets the cue play even after its wave bank is destroyed.
struct PreparedWave {
  std::shared_ptr<const Pcm> pcm;
  uint8_t loops = 0;
  float gain = 1;
  float pitch = 1;
  // 0xFFFF means no category; `start_voices` then finds no volume at that index and leaves the
  // voice without one.
  uint16_t category = 0xFFFF;
};

// Lives from `new_cue` until the game destroys the cue or shuts the engine down. `bank` becomes
// null when the sound bank goes first, while `engine` stays valid because shut-down removes the
// cues before the engine.
struct CueState {
  uint32_t record = 0;
  EngineState* engine = nullptr;
  SoundBankState* bank = nullptr;
  uint32_t state = kCuePreparing;
  std::vector<PreparedWave> waves;
  // Shared with the mixer, so the cue can still change or question a voice that is being mixed,
  // and the mixer can finish one whose cue is gone.
  std::vector<std::shared_ptr<Voice>> voices;
  // In the order of `kCueValueNames`; the Doppler value starts at 1, which leaves the rate
  // unchanged.
  float values[3] = {0, 1, 0};
  // The last matrix set, folded to left and right per source channel; its
  // voices get it when they start.
  uint32_t matrix_sources = 0;
  float matrix[kMaxSourceChannels][2] = {};
};

// Banks and cues point here with plain pointers and their records point into `tables`, so both
// must be gone before the engine is erased and the tables are freed.
struct EngineState {
  uint8_t* base = nullptr;
  uint32_t record = 0;
  uint32_t tables = 0;
  bool initialised = false;
  std::vector<std::string> category_names;
  // Parallel to `category_names`. Each volume is a shared atomic that voices hold too, so a change
  // by AudioEngineSetValue reaches playing sounds without the mixer's lock.
  std::vector<std::shared_ptr<std::atomic<float>>> category_volume;
  // The current value of a variable is kept in its `initial` field, which AudioEngineSetValue
  // overwrites.
  std::vector<Variable> values;
};

// The mutex guards the maps, the id counter and the state they own; a pointer from `find` is good
// only while it is held. Where the mixer's lock is needed as well, the registry's is taken first,
// and keeping that order avoids a deadlock.
struct Registry {
  std::mutex mutex;
  // One counter serves all four maps, so a bank's record passed to a cue function carries an id
  // that the cue map does not hold.
  uint32_t next_id = 1;
  std::unordered_map<uint32_t, std::unique_ptr<EngineState>> engines;
  std::unordered_map<uint32_t, std::unique_ptr<WaveBankState>> wave_banks;
  std::unordered_map<uint32_t, std::unique_ptr<SoundBankState>> sound_banks;
  std::unordered_map<uint32_t, std::unique_ptr<CueState>> cues;
};

// Built on first use, which keeps it independent of the order in which other static objects are
// constructed.
Registry& registry() {
  static Registry r;
  return r;
}

auto logger() { return rex::GetLogger("audio"); }

// The offsets add up the slots of the tables before: the sound bank's starts at +84, the wave
// bank's at +112 and the cue's at +116. They must match the layout `fill_tables` writes.
uint32_t table_of(const EngineState& e, Kind kind) {
  switch (kind) {
    case Kind::kEngine: return e.tables;
    case Kind::kSoundBank: return e.tables + 4 * slot::kEngineSlots;
    case Kind::kWaveBank: return e.tables + 4 * (slot::kEngineSlots + slot::kSoundBankSlots);
    case Kind::kCue:
    default: return e.tables + 4 * (slot::kEngineSlots + slot::kSoundBankSlots + slot::kWaveBankSlots);
  }
}

void fill_tables(uint8_t* base, uint32_t tables) {
  const uint32_t unsupported = rex::GuestRoutineAddress(slots::AudioEngineUnsupported);
  // Every slot is given the not-implemented answer first, so a call through a slot that is not set
  // below still reaches a valid routine.
  for (uint32_t i = 0; i < kTablesSize; i += 4) Store32(base, tables + i, unsupported);
  auto put = [&](uint32_t table, uint32_t index, rex::GuestFunctionSlot& fn) {
    Store32(base, table + 4 * index, rex::GuestRoutineAddress(fn));
  };
  const uint32_t engine = tables;
  const uint32_t sound = engine + 4 * slot::kEngineSlots;
  const uint32_t wave = sound + 4 * slot::kSoundBankSlots;
  const uint32_t cue = wave + 4 * slot::kWaveBankSlots;
  put(engine, slot::kEngineFinalMixFormat, slots::AudioEngineFinalMixFormat);
  put(engine, slot::kEngineInitialize, slots::AudioEngineInitialize);
  put(engine, slot::kEngineShutDown, slots::AudioEngineShutDown);
  put(engine, slot::kEngineCreateSoundBank, slots::AudioEngineCreateSoundBank);
  put(engine, slot::kEngineCreateWaveBank, slots::AudioEngineCreateWaveBank);
  put(engine, slot::kEngineValueIndex, slots::AudioEngineValueIndex);
  put(engine, slot::kEngineSetValue, slots::AudioEngineSetValue);
  put(engine, slot::kEngineGetValue, slots::AudioEngineGetValue);
  put(sound, slot::kSoundBankCueIndex, slots::SoundBankCueIndex);
  put(sound, slot::kSoundBankPrepare, slots::SoundBankPrepareCue);
  put(sound, slot::kSoundBankPlay, slots::SoundBankPlayCue);
  put(sound, slot::kSoundBankDestroy, slots::SoundBankDestroy);
  put(wave, slot::kWaveBankDestroy, slots::WaveBankDestroy);
  put(cue, slot::kCuePlay, slots::CuePlay);
  put(cue, slot::kCueStop, slots::CueStop);
  put(cue, slot::kCueGetState, slots::CueGetState);
  put(cue, slot::kCueDestroy, slots::CueDestroy);
  put(cue, slot::kCueSetMatrix, slots::CueSetMatrix);
  put(cue, slot::kCueVariableIndex, slots::CueVariableIndex);
  put(cue, slot::kCueSetVariable, slots::CueSetVariable);
}

// A record of `kind` with its table and a fresh id; 0 when the heap is full.
uint32_t new_record(uint8_t* base, uint32_t table, uint32_t& id) {
  const uint32_t record =
      sysheap::Allocate(base, sysheap::DefaultHeap(base), sysheap::kZeroMemory, kRecordSize);
  // Leaves `id` as it was; callers test the record before they enter anything in a map.
  if (record == 0) return 0;
  id = registry().next_id++;
  Store32(base, record, table);
  Store32(base, record + kRecordId, id);
  return record;
}

// Also used for an engine's table block, which comes from the same heap.
void free_record(uint8_t* base, uint32_t record) {
  if (record != 0) sysheap::Free(base, sysheap::DefaultHeap(base), 0, record);
}

template <typename T>
T* find(std::unordered_map<uint32_t, std::unique_ptr<T>>& map, uint8_t* base, uint32_t record) {
  if (record == 0) return nullptr;
  // The id is read from guest memory and may hold anything, so a hit counts only when the state
  // found also names this record's address. A copied record, or an old one whose id has been
  // erased, gives null.
  auto it = map.find(Load32(base, record + kRecordId));
  if (it == map.end() || it->second->record != record) return nullptr;
  return it->second.get();
}

// A copy of a guest buffer; empty when it leaves the 32-bit space or is too
// large to be a bank.
std::vector<uint8_t> copy_guest(const uint8_t* base, uint32_t buffer, uint32_t size, std::string* why) {
  if (buffer == 0 || size == 0) {
    *why = "no file";
    return {};
  }
  // The sum is made in 64 bits, since in 32 bits it would wrap and pass. A buffer at 0xFFFFFF00
  // may hold 0x100 bytes, ending exactly at the top of the space, but not 0x101.
  if (size > kMaxBankFile || uint64_t(buffer) + size > 0x100000000ull) {
    *why = "a size of " + std::to_string(size);
    return {};
  }
  // The readers work on this host copy, so what they have checked cannot change under them when
  // the game reuses its buffer.
  std::vector<uint8_t> out(size);
  rex::ReadBytes(base, buffer, out.data(), size);
  return out;
}

// Reads at most 256 characters, so a text without its 0 ends there. A null address gives an empty
// name.
std::string read_name(const uint8_t* base, uint32_t address) {
  if (address == 0) return {};
  std::string s;
  for (uint32_t i = 0; i < 256; ++i) {
    const char c = static_cast<char>(Load8(base, address + i));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

// The console passes a float argument in f1 as a double, apart from the integer registers.
float arg_float(const PPCContext& ctx) { return static_cast<float>(ctx.f1.f64); }

// --- cue preparation ---

WaveBankState* wave_bank_named(EngineState* engine, const std::string& name) {
  for (auto& [id, w] : registry().wave_banks)
    if (w->engine == engine && w->bank.name == name) return w.get();
  return nullptr;
}

// Decodes a wave on its first use and keeps it for later cues. A refusal is remembered too, so a
// bad wave costs one attempt and one warning. The caller holds the registry's mutex, so other
// engine calls wait while a first decode runs.
std::shared_ptr<const Pcm> decoded_wave(WaveBankState& w, uint32_t index) {
  if (index >= w.bank.entries.size() || w.refused[index]) return nullptr;
  if (!w.decoded[index]) {
    std::string why;
    w.decoded[index] = DecodeWave(w.bank.entries[index], w.file, w.bank.big_endian, &why);
    if (!w.decoded[index]) {
      w.refused[index] = true;
      logger()->warn("Wave {} of wave bank \"{}\" refused: {}", index, w.bank.name, why);
    }
  }
  return w.decoded[index];
}

// Order 0 steps through the variations and starts over: with three of them the calls give 0, 1, 2,
// 0. With any other order each is equally likely. A single variation does not move the counter or
// the random sequence.
size_t pick(SoundBankState& bank, uint32_t cue_index, uint8_t order, size_t count) {
  if (count <= 1) return 0;
  if (order == 0) return bank.next_variation[cue_index]++ % count;
  return std::uniform_int_distribution<size_t>(0, count - 1)(bank.random);
}

// Resolves a wave reference in two steps, from its bank number to a name in the sound bank's list
// and from that name to a loaded wave bank of the same engine. The cue changes only if the wave
// could be decoded.
bool add_wave(SoundBankState& bank, const WaveRef& ref, uint8_t loops, float gain, float pitch,
              uint16_t category, CueState& cue) {
  if (ref.wave_bank >= bank.bank.wave_banks.size()) return false;
  const std::string& name = bank.bank.wave_banks[ref.wave_bank];
  WaveBankState* w = wave_bank_named(bank.engine, name);
  if (w == nullptr) {
    logger()->warn("Sound bank \"{}\" plays from wave bank \"{}\", which is not loaded", bank.bank.name, name);
    return false;
  }
  auto pcm = decoded_wave(*w, ref.track);
  if (!pcm) return false;
  cue.waves.push_back(PreparedWave{std::move(pcm), loops, gain, pitch, category});
  return true;
}

// The waves of cue `index`: one variation, then each track's play-wave
// events of its sound.
bool prepare(SoundBankState& bank, uint32_t index, CueState& cue) {
  const Cue& c = bank.bank.cues[index];
  if (c.variations.empty()) return false;
  const CueVariation& v = c.variations[pick(bank, index, c.play_order, c.variations.size())];
  // A variation that names a wave directly has no sound record, so it plays at unit gain and
  // pitch, outside any category.
  if (v.is_wave) return add_wave(bank, v.wave, 0, 1.0f, 1.0f, 0xFFFF, cue);
  const Sound& s = bank.bank.sounds[v.sound];
  const float sound_gain = VolumeCodeGain(s.volume);
  // Pitch is stored in hundredths of a semitone, 1200 to the octave: 1200 gives a ratio of 2, 0
  // gives 1 and -1200 gives 0.5.
  const float pitch = std::exp2(static_cast<float>(s.pitch) / 1200.0f);
  for (const SoundTrack& t : s.tracks) {
    // The track's own volume counts only when bit 0 of the sound's flags is set. The two gains
    // multiply, so their decibels add.
    const float gain = sound_gain * ((s.flags & 0x01) != 0 ? VolumeCodeGain(t.volume) : 1.0f);
    for (const PlayWaveEvent& e : t.events) {
      if (e.waves.empty()) continue;
      const size_t k = e.waves.size() == 1 ? 0 : std::uniform_int_distribution<size_t>(0, e.waves.size() - 1)(bank.random);
      // One wave that cannot be had fails the whole cue; `new_cue` then drops the half-filled
      // state, so no sound plays with parts missing.
      if (!add_wave(bank, e.waves[k], e.loop_count, gain, pitch, s.category, cue)) return false;
    }
  }
  // A cue without waves is refused, which means a playing cue has at least one voice for
  // `voices_done` to watch.
  return !cue.waves.empty();
}

void apply_matrix(const CueState& cue, Voice& v) {
  // No matrix has been set, so the voice keeps the pan it was built with.
  if (cue.matrix_sources == 0) return;
  const uint32_t ch = std::min(v.pcm().channels, kMaxSourceChannels);
  for (uint32_t k = 0; k < ch; ++k) {
    // A one-row matrix places the wave folded to one channel.
    if (cue.matrix_sources == 1) {
      // Dividing by the channel count keeps the sum at the matrix's level: a stereo wave under a
      // row of 0.8 left and 0.4 right gets 0.4 and 0.2 for each of its channels.
      v.SetPan(k, cue.matrix[0][0] / ch, cue.matrix[0][1] / ch);
    } else if (k < cue.matrix_sources) {
      // Source channels past the matrix's rows keep the pan they had.
      v.SetPan(k, cue.matrix[k][0], cue.matrix[k][1]);
    }
  }
}

// Sets each voice up completely before the mixer gets it. Until `Add` the output thread cannot see
// the voice, so its plain fields are written here without the mixer's lock.
void start_voices(CueState& cue) {
  EngineState& e = *cue.engine;
  for (const PreparedWave& w : cue.waves) {
    auto voice = std::make_shared<Voice>(w.pcm, w.loops, w.pitch);
    voice->SetGain(w.gain);
    if (w.category < e.category_volume.size()) voice->SetCategoryVolume(e.category_volume[w.category]);
    // Picks up a Doppler value set while the cue was only prepared; it is kept apart from the
    // wave's own pitch ratio, so later updates replace it without losing the pitch.
    voice->SetRateScale(doppler_rate(cue.values[kCueDoppler]));
    apply_matrix(cue, *voice);
    cue.voices.push_back(voice);
    Mixer::Get().Add(std::move(voice));
  }
}

void stop_voices(CueState& cue) {
  // `Stop` writes a plain flag that the output thread reads, hence the lock. It is not recursive,
  // so the caller must not already hold it.
  std::lock_guard lock(Mixer::Get().lock());
  for (auto& v : cue.voices) v->Stop();
}

// Needs no mixer lock, because `End` only sets an atomic flag.
void end_voices(CueState& cue) {
  for (auto& v : cue.voices) v->End();
}

// True for a cue without voices as well; CueGetState asks only when the cue is playing or
// stopping.
bool voices_done(const CueState& cue) {
  return std::all_of(cue.voices.begin(), cue.voices.end(), [](const auto& v) { return v->done(); });
}

// Creates, prepares and (when `play`) starts cue `index` of the bank.
uint32_t new_cue(uint8_t* base, SoundBankState& bank, uint32_t index, uint32_t out, bool play) {
  if (out == 0) return kStatusNullPointer;
  if (index >= bank.bank.cues.size()) return kStatusInvalidArgument;
  auto cue = std::make_unique<CueState>();
  cue->engine = bank.engine;
  cue->bank = &bank;
  // Preparation comes before the record is allocated, so a cue that cannot play takes no guest
  // memory and uses no id.
  if (!prepare(bank, index, *cue)) return kStatusFail;
  uint32_t id = 0;
  cue->record = new_record(base, table_of(*bank.engine, Kind::kCue), id);
  // Checked before any voice starts, so a full heap cannot leave sound playing that no record
  // controls.
  if (cue->record == 0) return kStatusFail;
  if (play) {
    start_voices(*cue);
    cue->state = kCuePlaying;
  }
  // The out word is written only on success; after a refusal it holds what the game left there.
  Store32(base, out, cue->record);
  registry().cues[id] = std::move(cue);
  return kStatusOk;
}

void destroy_cue(uint8_t* base, CueState* cue) {
  end_voices(*cue);
  // Erasing the entry frees `cue`, so the address is copied first, and the id is read from the
  // record before the record is freed.
  const uint32_t record = cue->record;
  registry().cues.erase(Load32(base, record + kRecordId));
  free_record(base, record);
}

// --- positioning ---

struct V3 {
  float x, y, z;
};
V3 load_v3(const uint8_t* base, uint32_t a) { return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)}; }
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A distance curve: (normalised distance, value) points in rising order;
// outside them the end values hold. No usable curve: 1 falling to 0.
float curve_value(const uint8_t* base, uint32_t curve, float distance) {
  // A curve is two guest words, the address of its points and their count; each point is two
  // floats, 8 bytes.
  const uint32_t points = curve != 0 ? Load32(base, curve) : 0;
  const uint32_t count = curve != 0 ? Load32(base, curve + 4) : 0;
  // The limit of 64 also bounds how much guest memory a garbage count can make this read.
  if (points == 0 || count == 0 || count > 64) return std::clamp(1.0f - distance, 0.0f, 1.0f);
  float prev_d = LoadF32(base, points), prev_v = LoadF32(base, points + 4);
  if (distance <= prev_d) return prev_v;
  for (uint32_t i = 1; i < count; ++i) {
    const float d = LoadF32(base, points + 8 * i), v = LoadF32(base, points + 8 * i + 4);
    if (distance <= d) {
      const float span = d - prev_d;
      // Straight line between neighbours: with points (0.2, 1.0) and (0.6, 0.5), a distance of 0.3
      // gives 1.0 - 0.5 * 0.1 / 0.4 = 0.875.
      return span > 0 ? prev_v + (v - prev_v) * (distance - prev_d) / span : v;
    }
    prev_d = d;
    prev_v = v;
  }
  return prev_v;
}

}  // namespace

// --- the engine ---

TB_GUEST_FUNCTION(AudioEngineCreate) {
  const uint32_t out = ctx.r4.u32;
  if (out == 0) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  std::lock_guard lock(registry().mutex);
  // Allocated without zeroing because `fill_tables` writes every word. Each engine has its own
  // block, which its banks and cues share.
  const uint32_t tables = sysheap::Allocate(base, sysheap::DefaultHeap(base), 0, kTablesSize);
  if (tables == 0) {
    ctx.r3.u64 = audio::kStatusFail;
    return;
  }
  fill_tables(base, tables);
  uint32_t id = 0;
  const uint32_t record = new_record(base, tables, id);
  if (record == 0) {
    // Gives the tables back, so a failed creation leaves nothing behind in the heap.
    free_record(base, tables);
    ctx.r3.u64 = audio::kStatusFail;
    return;
  }
  auto engine = std::make_unique<EngineState>();
  engine->base = base;
  engine->record = record;
  engine->tables = tables;
  registry().engines[id] = std::move(engine);
  Store32(base, out, record);
  ctx.r3.u64 = audio::kStatusOk;
}

TB_GUEST_FUNCTION(AudioEngineUnsupported) { ctx.r3.u64 = audio::kStatusNotImplemented; }

TB_GUEST_FUNCTION(AudioEngineFinalMixFormat) {
  std::lock_guard lock(registry().mutex);
  const uint32_t format = ctx.r4.u32;
  if (find(registry().engines, base, ctx.r3.u32) == nullptr || format == 0) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  // An extensible wave format: float samples, six channels, their mask.
  Store16(base, format + 0, 0xFFFE);
  Store16(base, format + 2, audio::kFinalMixChannels);
  Store32(base, format + 4, audio::kOutputRate);
  // Bytes per second: 48000 frames of six 4-byte samples, 1,152,000. The frame size of 24 bytes
  // follows below.
  Store32(base, format + 8, audio::kOutputRate * audio::kFinalMixChannels * 4);
  Store16(base, format + 12, audio::kFinalMixChannels * 4);
  Store16(base, format + 14, 32);
  // The bytes that follow the 18-byte basic header, making up the full 40.
  Store16(base, format + 16, 22);
  Store16(base, format + 18, 32);
  Store32(base, format + 20, audio::kFinalMixChannelMask);
  for (uint32_t i = 24; i < audio::kFinalMixFormatSize; i += 4) Store32(base, format + i, 0);
  ctx.r3.u64 = audio::kStatusOk;
}

TB_GUEST_FUNCTION(AudioEngineInitialize) {
  std::lock_guard lock(registry().mutex);
  EngineState* e = find(registry().engines, base, ctx.r3.u32);
  const uint32_t params = ctx.r4.u32;
  if (e == nullptr || params == 0) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  GlobalSettingsFile settings;
  const uint32_t buffer = Load32(base, params + 4), size = Load32(base, params + 8);
  // A settings file is optional. Without one the engine has no categories and just the built-in
  // values.
  if (buffer != 0 && size != 0) {
    std::string why;
    const std::vector<uint8_t> file = copy_guest(base, buffer, size, &why);
    auto read = file.empty() ? ReadResult<GlobalSettingsFile>{} : ReadGlobalSettings(file);
    if (!read) {
      logger()->error("Audio global settings refused: {}", file.empty() ? why : read.error);
      ctx.r3.u64 = audio::kStatusFail;
      return;
    }
    settings = std::move(*read.value);
  }
  // Nothing of the engine is touched until the file has been accepted, so a refused file leaves
  // earlier settings in force. On a second call, voices already playing keep the old volume
  // objects alive through their shared pointers.
  e->category_names.clear();
  e->category_volume.clear();
  for (const Category& c : settings.categories) {
    e->category_names.push_back(c.name);
    e->category_volume.push_back(std::make_shared<std::atomic<float>>(VolumeCodeGain(c.volume)));
  }
  e->values = settings.variables;
  for (const BuiltIn& b : kBuiltInValues) {
    // A variable of the same name in the file wins, with its own value and range.
    const bool present = std::any_of(e->values.begin(), e->values.end(), [&](const Variable& v) { return v.name == b.name; });
    if (!present) e->values.push_back(Variable{b.name, 0, b.value, -1e30f, 1e30f});
  }
  // Opens the way for bank creation; `bank_start` refuses until this is set.
  e->initialised = true;
  audio::StartOutput();
  ctx.r3.u64 = audio::kStatusOk;
}

TB_GUEST_FUNCTION(AudioEngineShutDown) {
  std::lock_guard lock(registry().mutex);
  Registry& r = registry();
  EngineState* e = find(r.engines, base, ctx.r3.u32);
  if (e == nullptr) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  // Everything the engine made goes with it: cues, then the banks.
  const auto made_by_engine = [&](auto& entry) {
    if (entry.second->engine != e) return false;
    free_record(base, entry.second->record);
    return true;
  };
  // The voices are ended first. The mixer may hold them a little longer, but they own their
  // samples and volumes, so nothing they read disappears with the engine.
  std::erase_if(r.cues, [&](auto& entry) {
    if (entry.second->engine == e) end_voices(*entry.second);
    return made_by_engine(entry);
  });
  std::erase_if(r.sound_banks, made_by_engine);
  std::erase_if(r.wave_banks, made_by_engine);
  // Copied because the erase below destroys `e`.
  const uint32_t record = e->record, tables = e->tables;
  r.engines.erase(Load32(base, record + kRecordId));
  free_record(base, record);
  free_record(base, tables);
  ctx.r3.u64 = audio::kStatusOk;
}

namespace {

// The common start of a bank's creation: the engine (r3), the file (r4, r5)
// read by `reader`, and the out word (r8). Answers the engine and the file,
// or null with r3 holding the refusal.
template <typename Bank>
EngineState* bank_start(rex::PPCContext& ctx, uint8_t* base, const char* kind,
                        ReadResult<Bank> (*reader)(std::span<const uint8_t>),
                        std::vector<uint8_t>& file, std::optional<Bank>& bank) {
  // r3 is both the object and the status, so it must be read before any answer is written to it.
  EngineState* e = find(registry().engines, base, ctx.r3.u32);
  if (e == nullptr || ctx.r8.u32 == 0) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return nullptr;
  }
  if (!e->initialised) {
    ctx.r3.u64 = audio::kStatusFail;
    return nullptr;
  }
  std::string why;
  file = copy_guest(base, ctx.r4.u32, ctx.r5.u32, &why);
  // An empty copy is how `copy_guest` reports a refusal, and the log then takes its reason instead
  // of the reader's.
  auto read = file.empty() ? ReadResult<Bank>{} : reader(file);
  if (!read) {
    logger()->error("{} bank refused: {}", kind, file.empty() ? why : read.error);
    ctx.r3.u64 = audio::kStatusFail;
    return nullptr;
  }
  bank = std::move(read.value);
  return e;
}

// Enters a made bank under a new record, stored at the out word (r8);
// answers the entered bank, or null when no record was left.
template <typename State>
State* bank_finish(rex::PPCContext& ctx, uint8_t* base, Kind kind, std::unique_ptr<State> bank,
                 std::unordered_map<uint32_t, std::unique_ptr<State>>& banks) {
  uint32_t id = 0;
  bank->record = new_record(base, table_of(*bank->engine, kind), id);
  if (bank->record == 0) {
    ctx.r3.u64 = audio::kStatusFail;
    return nullptr;
  }
  Store32(base, ctx.r8.u32, bank->record);
  // Taken before the move. The map receives ownership but the object stays at the same address, so
  // the pointer remains good for the caller's log line.
  State* entered = bank.get();
  banks[id] = std::move(bank);
  ctx.r3.u64 = audio::kStatusOk;
  return entered;
}

}  // namespace

TB_GUEST_FUNCTION(AudioEngineCreateSoundBank) {
  std::lock_guard lock(registry().mutex);
  std::vector<uint8_t> file;
  std::optional<SoundBankFile> read;
  EngineState* e = bank_start(ctx, base, "Sound", &ReadSoundBank, file, read);
  if (e == nullptr) return;
  auto bank = std::make_unique<SoundBankState>();
  bank->engine = e;
  bank->bank = std::move(*read);
  // One counter for every cue index; `pick` indexes it without a check.
  bank->next_variation.assign(bank->bank.cues.size(), 0);
  if (SoundBankState* made = bank_finish(ctx, base, Kind::kSoundBank, std::move(bank), registry().sound_banks))
    logger()->info("Sound bank \"{}\": {} cues, {} sounds", made->bank.name, made->bank.cues.size(),
                   made->bank.sounds.size());
}

TB_GUEST_FUNCTION(AudioEngineCreateWaveBank) {
  std::lock_guard lock(registry().mutex);
  std::vector<uint8_t> file;
  std::optional<WaveBankFile> read;
  EngineState* e = bank_start(ctx, base, "Wave", &ReadWaveBank, file, read);
  if (e == nullptr) return;
  auto bank = std::make_unique<WaveBankState>();
  bank->engine = e;
  // The file moves into the state here, whereas a sound bank lets its copy go once read. Later
  // decodes need these bytes.
  bank->file = std::move(file);
  bank->bank = std::move(*read);
  bank->decoded.resize(bank->bank.entries.size());
  bank->refused.assign(bank->bank.entries.size(), false);
  if (WaveBankState* made = bank_finish(ctx, base, Kind::kWaveBank, std::move(bank), registry().wave_banks))
    logger()->info("Wave bank \"{}\": {} waves", made->bank.name, made->bank.entries.size());
}

TB_GUEST_FUNCTION(AudioEngineValueIndex) {
  std::lock_guard lock(registry().mutex);
  EngineState* e = find(registry().engines, base, ctx.r3.u32);
  // Set after `find` has read r3, and left standing as the answer for an unknown engine or name.
  ctx.r3.u64 = audio::kInvalidIndex;
  if (e == nullptr) return;
  const std::string name = read_name(base, ctx.r4.u32);
  // Categories are searched first, so one hides a variable of the same name, and the first of two
  // equal names wins.
  for (size_t i = 0; i < e->category_names.size(); ++i)
    if (e->category_names[i] == name) {
      ctx.r3.u64 = i;
      return;
    }
  for (size_t i = 0; i < e->values.size(); ++i)
    if (e->values[i].name == name) {
      // Categories and variables share one index range: with three categories, the variable at
      // position 2 answers 5. AudioEngineSetValue and AudioEngineGetValue undo the same sum.
      ctx.r3.u64 = e->category_names.size() + i;
      return;
    }
}

TB_GUEST_FUNCTION(AudioEngineSetValue) {
  std::lock_guard lock(registry().mutex);
  EngineState* e = find(registry().engines, base, ctx.r3.u32);
  // Only 16 bits count. The 0xFFFF of a failed lookup comes out as an invalid argument unless the
  // engine really has that many values.
  const uint32_t index = ctx.r4.u32 & 0xFFFF;
  const float value = arg_float(ctx);
  if (e == nullptr) {
    ctx.r3.u64 = audio::kStatusNullPointer;
  } else if (index < e->category_volume.size()) {
    // A value that is not finite silences the category; it must not get through, as it would
    // spread into the mixed samples.
    e->category_volume[index]->store(std::isfinite(value) ? std::clamp(value, 0.0f, kMaxCategoryVolume) : 0.0f);
    ctx.r3.u64 = audio::kStatusOk;
  } else if (index - e->category_volume.size() < e->values.size()) {
    Variable& v = e->values[index - e->category_volume.size()];
    // Held to the variable's range, while a value that is not finite leaves the old one in place.
    v.initial = std::isfinite(value) ? std::clamp(value, v.minimum, v.maximum) : v.initial;
    ctx.r3.u64 = audio::kStatusOk;
  } else {
    ctx.r3.u64 = audio::kStatusInvalidArgument;
  }
}

TB_GUEST_FUNCTION(AudioEngineGetValue) {
  std::lock_guard lock(registry().mutex);
  EngineState* e = find(registry().engines, base, ctx.r3.u32);
  const uint32_t index = ctx.r4.u32 & 0xFFFF;
  const uint32_t out = ctx.r5.u32;
  if (e == nullptr || out == 0) {
    ctx.r3.u64 = audio::kStatusNullPointer;
  } else if (index < e->category_volume.size()) {
    // Reads back the value as held to its range, which may differ from what the game set.
    StoreF32(base, out, e->category_volume[index]->load());
    ctx.r3.u64 = audio::kStatusOk;
  } else if (index - e->category_volume.size() < e->values.size()) {
    StoreF32(base, out, e->values[index - e->category_volume.size()].initial);
    ctx.r3.u64 = audio::kStatusOk;
  } else {
    ctx.r3.u64 = audio::kStatusInvalidArgument;
  }
}

// --- banks ---

TB_GUEST_FUNCTION(SoundBankCueIndex) {
  std::lock_guard lock(registry().mutex);
  SoundBankState* bank = find(registry().sound_banks, base, ctx.r3.u32);
  ctx.r3.u64 = audio::kInvalidIndex;
  if (bank == nullptr) return;
  const std::string name = read_name(base, ctx.r4.u32);
  // An empty or null name matches nothing; otherwise it would find the first cue that has no name.
  for (size_t i = 0; i < bank->bank.cues.size(); ++i)
    if (!name.empty() && bank->bank.cues[i].name == name) {
      ctx.r3.u64 = i;
      return;
    }
}

TB_GUEST_FUNCTION(SoundBankPrepareCue) {
  std::lock_guard lock(registry().mutex);
  SoundBankState* bank = find(registry().sound_banks, base, ctx.r3.u32);
  // The index is the low 16 bits of r4 and r7 is the word that receives the cue's record. The
  // cue's waves are decoded before this returns.
  ctx.r3.u64 = bank == nullptr ? audio::kStatusNullPointer : new_cue(base, *bank, ctx.r4.u32 & 0xFFFF, ctx.r7.u32, false);
}

TB_GUEST_FUNCTION(SoundBankPlayCue) {
  std::lock_guard lock(registry().mutex);
  SoundBankState* bank = find(registry().sound_banks, base, ctx.r3.u32);
  ctx.r3.u64 = bank == nullptr ? audio::kStatusNullPointer : new_cue(base, *bank, ctx.r4.u32 & 0xFFFF, ctx.r7.u32, true);
}

TB_GUEST_FUNCTION(SoundBankDestroy) {
  std::lock_guard lock(registry().mutex);
  Registry& r = registry();
  SoundBankState* bank = find(r.sound_banks, base, ctx.r3.u32);
  if (bank == nullptr) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  // Its cues stop; their records stay for their owners to destroy.
  for (auto& [id, cue] : r.cues)
    if (cue->bank == bank) {
      // The voices may still be fading, but the state is already stopped, so a cue that was only
      // prepared can no longer be played: CuePlay answers with a failure.
      stop_voices(*cue);
      cue->state = audio::kCueStopped;
      // The cue outlives the bank, and this keeps it from pointing at freed state.
      cue->bank = nullptr;
    }
  const uint32_t record = bank->record;
  r.sound_banks.erase(Load32(base, record + kRecordId));
  free_record(base, record);
  ctx.r3.u64 = audio::kStatusOk;
}

TB_GUEST_FUNCTION(WaveBankDestroy) {
  std::lock_guard lock(registry().mutex);
  Registry& r = registry();
  WaveBankState* bank = find(r.wave_banks, base, ctx.r3.u32);
  if (bank == nullptr) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  // Playing voices keep their decoded waves.
  const uint32_t record = bank->record;
  // Cues already prepared from this bank still play, since each holds its samples by shared
  // pointer; preparing a new one from it fails.
  r.wave_banks.erase(Load32(base, record + kRecordId));
  free_record(base, record);
  ctx.r3.u64 = audio::kStatusOk;
}

// --- cues ---

TB_GUEST_FUNCTION(CuePlay) {
  std::lock_guard lock(registry().mutex);
  CueState* cue = find(registry().cues, base, ctx.r3.u32);
  if (cue == nullptr) {
    ctx.r3.u64 = audio::kStatusNullPointer;
  } else if (cue->state == audio::kCuePreparing || cue->state == audio::kCuePrepared) {
    start_voices(*cue);
    cue->state = audio::kCuePlaying;
    ctx.r3.u64 = audio::kStatusOk;
  } else {
    ctx.r3.u64 = audio::kStatusFail;
  }
}

TB_GUEST_FUNCTION(CueStop) {
  std::lock_guard lock(registry().mutex);
  CueState* cue = find(registry().cues, base, ctx.r3.u32);
  if (cue == nullptr) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  if (cue->state == audio::kCuePlaying) {
    stop_voices(*cue);
    cue->state = audio::kCueStopping;
  } else if (cue->state == audio::kCuePreparing || cue->state == audio::kCuePrepared) {
    // There are no voices to wait for, so the cue skips the stopping state.
    cue->state = audio::kCueStopped;
  }
  // Stopping a cue that is already stopping or stopped changes nothing and still succeeds.
  ctx.r3.u64 = audio::kStatusOk;
}

TB_GUEST_FUNCTION(CueGetState) {
  std::lock_guard lock(registry().mutex);
  CueState* cue = find(registry().cues, base, ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  if (cue == nullptr || out == 0) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  // The waves are already decoded, so the first query moves straight on and answers prepared; the
  // game never sees the preparing state here.
  if (cue->state == audio::kCuePreparing) {
    cue->state = audio::kCuePrepared;
  } else if ((cue->state == audio::kCuePlaying || cue->state == audio::kCueStopping) && voices_done(*cue)) {
    cue->state = audio::kCueStopped;
  }
  Store32(base, out, cue->state);
  ctx.r3.u64 = audio::kStatusOk;
}

TB_GUEST_FUNCTION(CueDestroy) {
  std::lock_guard lock(registry().mutex);
  CueState* cue = find(registry().cues, base, ctx.r3.u32);
  if (cue == nullptr) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  destroy_cue(base, cue);
  ctx.r3.u64 = audio::kStatusOk;
}

TB_GUEST_FUNCTION(CueSetMatrix) {
  std::lock_guard lock(registry().mutex);
  CueState* cue = find(registry().cues, base, ctx.r3.u32);
  const uint32_t sources = ctx.r4.u32, outputs = ctx.r5.u32, block = ctx.r6.u32;
  if (cue == nullptr || block == 0) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  // Checked before anything is written: the row count bounds the cue's matrix and the column count
  // bounds the fold table.
  if (sources == 0 || sources > audio::kMaxSourceChannels || outputs == 0 || outputs > 8) {
    ctx.r3.u64 = audio::kStatusInvalidArgument;
    return;
  }
  // Each row folds the final mix's channels (front pair, centre, low
  // frequencies, back pair, then side pair) to left and right.
  constexpr float kFold[8][2] = {{1, 0}, {0, 1}, {0.70710678f, 0.70710678f}, {0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 1}};
  // Rows left over from a larger earlier matrix need no clearing, because `apply_matrix` does not
  // read past this count.
  cue->matrix_sources = sources;
  for (uint32_t s = 0; s < sources; ++s) {
    cue->matrix[s][0] = cue->matrix[s][1] = 0;
    for (uint32_t d = 0; d < outputs; ++d) {
      // Rows are sources and columns are outputs: with six outputs, source 1 and output 2 sit at
      // word 8, byte 32.
      const float m = LoadF32(base, block + 4 * (s * outputs + d));
      if (!std::isfinite(m)) continue;
      // A row of 0.5 front left, 0.2 front right and 0.4 centre gives 0.5 + 0.4 * 0.707 = 0.783 on
      // the left and 0.483 on the right.
      cue->matrix[s][0] += m * kFold[d][0];
      cue->matrix[s][1] += m * kFold[d][1];
    }
  }
  // The mixer's lock is taken only now, so the output thread is not held up while guest memory is
  // read.
  std::lock_guard mix(audio::Mixer::Get().lock());
  for (auto& v : cue->voices) apply_matrix(*cue, *v);
  ctx.r3.u64 = audio::kStatusOk;
}

TB_GUEST_FUNCTION(CueVariableIndex) {
  std::lock_guard lock(registry().mutex);
  CueState* cue = find(registry().cues, base, ctx.r3.u32);
  ctx.r3.u64 = audio::kInvalidIndex;
  if (cue == nullptr) return;
  const std::string name = read_name(base, ctx.r4.u32);
  for (uint32_t i = 0; i < std::size(kCueValueNames); ++i)
    if (name == kCueValueNames[i]) ctx.r3.u64 = i;
}

TB_GUEST_FUNCTION(CueSetVariable) {
  std::lock_guard lock(registry().mutex);
  CueState* cue = find(registry().cues, base, ctx.r3.u32);
  const uint32_t index = ctx.r4.u32 & 0xFFFF;
  const float value = arg_float(ctx);
  if (cue == nullptr) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  if (index >= std::size(kCueValueNames) || !std::isfinite(value)) {
    ctx.r3.u64 = audio::kStatusInvalidArgument;
    return;
  }
  // Stored as given, even when out of range; `doppler_rate` limits it each time it is used, so 0
  // plays at 0.25 and 10 at 4.
  cue->values[index] = value;
  // The other two values are kept with the cue but change nothing in its voices.
  if (index == kCueDoppler) {
    std::lock_guard mix(audio::Mixer::Get().lock());
    for (auto& v : cue->voices) v->SetRateScale(doppler_rate(value));
  }
  ctx.r3.u64 = audio::kStatusOk;
}

// --- positioning ---

TB_GUEST_FUNCTION(PositionalInitialize) {
  // The speed of sound comes in f1 and takes up the place of r4, so the instance address is in r5.
  const uint32_t instance = ctx.r5.u32;
  if (instance == 0) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  Store32(base, instance, ctx.r3.u32);
  StoreF32(base, instance + 4, static_cast<float>(ctx.f1.f64));
  // Clears the rest of the 20-byte instance; PositionalCalculate reads only the speed at +4.
  for (uint32_t i = 8; i < 20; i += 4) Store32(base, instance + i, 0);
  ctx.r3.u64 = audio::kStatusOk;
}

TB_GUEST_FUNCTION(PositionalCalculate) {
  // r6, the flags, is not read: matrix, Doppler and distance are worked out on every call. No lock
  // is taken, as no host state is used.
  const uint32_t instance = ctx.r3.u32, listener = ctx.r4.u32, emitter = ctx.r5.u32, dsp = ctx.r7.u32;
  if (instance == 0 || listener == 0 || emitter == 0 || dsp == 0) {
    ctx.r3.u64 = audio::kStatusNullPointer;
    return;
  }
  // The listener holds front at +0, top at +12, position at +24 and velocity at +36; the emitter
  // has its position at +28 and velocity at +40.
  const V3 front = load_v3(base, listener), top = load_v3(base, listener + 12);
  const V3 to_emitter = sub(load_v3(base, emitter + 28), load_v3(base, listener + 24));
  const float distance = std::sqrt(dot(to_emitter, to_emitter));
  float scaler = LoadF32(base, emitter + 92);
  // Written as a negated test so that a NaN is replaced by 1 along with zero and negative values,
  // which keeps the division below sound.
  if (!(scaler > 0)) scaler = 1;
  // The curve works on distance in units of the scaler: 50 away with a scaler of 100 reads it at
  // 0.5, and without a curve the volume is then 0.5.
  const float volume = curve_value(base, Load32(base, emitter + 72), distance / scaler);
  // Azimuth from straight ahead, positive to the right (right = top x front).
  const V3 right = cross(top, front);
  // With top (0, 1, 0) and front (0, 0, 1), right is (1, 0, 0), so an emitter at +x gives +90
  // degrees. Height does not enter the angle, and an emitter at the listener's own place counts as
  // straight ahead.
  const float azimuth = distance > 0 ? std::atan2(dot(to_emitter, right), dot(to_emitter, front)) : 0.0f;
  const float pan = std::sin(azimuth);
  // The squares of the two gains add up to the square of the volume, so loudness holds as a sound
  // moves across: dead ahead each side gets 0.707 of it, at +90 degrees the right gets it all.
  const float left = volume * std::sqrt((1 - pan) / 2), right_gain = volume * std::sqrt((1 + pan) / 2);
  // Share of the front pair: 1 straight ahead, 0.5 at either side, 0 directly behind. The back
  // pair gets the remainder, so the two shares sum to 1.
  const float ahead = (1 + std::cos(azimuth)) / 2;
  const float row[audio::kFinalMixChannels] = {left * ahead, right_gain * ahead, 0, 0, left * (1 - ahead),
                                               right_gain * (1 - ahead)};
  const uint32_t matrix = Load32(base, dsp), sources = Load32(base, dsp + 8), outputs = Load32(base, dsp + 12);
  // The matrix is optional and is skipped when its shape is out of range; the other results are
  // written either way. It has the layout CueSetMatrix reads, with the same row for every source.
  if (matrix != 0 && sources >= 1 && sources <= audio::kMaxSourceChannels && outputs >= 1 && outputs <= 8) {
    for (uint32_t s = 0; s < sources; ++s)
      for (uint32_t d = 0; d < outputs; ++d)
        StoreF32(base, matrix + 4 * (s * outputs + d), d < audio::kFinalMixChannels ? row[d] : 0.0f);
  }
  // Doppler from the two velocities along the line between them.
  float doppler = 1;
  const float speed = LoadF32(base, instance + 4);
  if (distance > 0 && speed > 0) {
    const V3 n = {to_emitter.x / distance, to_emitter.y / distance, to_emitter.z / distance};
    const float scale = LoadF32(base, emitter + 96);
    // Both speeds are taken along the line from listener to emitter, so a positive listener speed
    // closes the gap and a positive emitter speed widens it.
    const float lv = dot(load_v3(base, listener + 36), n) * scale, ev = dot(load_v3(base, emitter + 40), n) * scale;
    const float denominator = speed + ev;
    // An emitter approaching at a tenth of the speed of sound, 34.35 against 343.5, gives 343.5 /
    // 309.15 = 1.11, a higher pitch. One approaching at or above the speed of sound leaves no
    // positive divisor, and the factor stays 1.
    if (denominator > 0) doppler = std::clamp((speed + lv) / denominator, 0.5f, 2.0f);
    StoreF32(base, dsp + 40, ev);
    StoreF32(base, dsp + 44, lv);
  } else {
    StoreF32(base, dsp + 40, 0);
    StoreF32(base, dsp + 44, 0);
  }
  StoreF32(base, dsp + 16, 1);  // low-pass direct
  StoreF32(base, dsp + 20, 1);  // low-pass reverb
  StoreF32(base, dsp + 24, 0);  // reverb level
  // The game can pass this factor on to a cue as its DopplerPitchScalar value.
  StoreF32(base, dsp + 28, doppler);
  StoreF32(base, dsp + 32, azimuth);
  StoreF32(base, dsp + 36, distance);
  ctx.r3.u64 = audio::kStatusOk;
}
