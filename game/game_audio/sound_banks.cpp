// One audio engine per sound bank record: the engine, its settings, the
// in-memory wave bank and the sound bank, built from three files, with the
// game's numbers turned into the bank's cue indices once.
#include "audio_engine/engine.h"
#include "consolelib/crt.h"
#include "consolelib/file_io.h"
#include "consolelib/file_size.h"
#include "consolelib/physical_memory.h"
#include "consolelib/system_heap.h"
#include "game_audio/audio_calls.h"
#include "game_audio/game_audio.h"
#include "game_pools/pools.h"

namespace {

using namespace tb;

// Builds, uses and tears down a sound bank record, which owns an audio engine, its two banks and
// the file buffers behind them. CreateAudioEngine loads the files, hands them to the engine and
// has BuildCueIndexTable turn cue names into a table of 16-bit indices. PlayBankCue then goes from
// a game number through that table to a cue. The buffers stay with the record until
// ReleaseSoundBank, which drops the banks before the memory they were created from.
constexpr uint32_t kParameterBlockSize = 32;

// The engine's initialisation parameters, built on the stack.
struct EngineParameters {
  be<uint32_t> look_ahead;
  be<uint32_t> settings_buffer;  // +4
  be<uint32_t> settings_size;    // +8
  be<uint32_t> unused12[5];
};
static_assert(offsetof(EngineParameters, settings_size) == 8 && sizeof(EngineParameters) == kParameterBlockSize);

// Where the sound bank puts the cue it prepared or started.
struct CueWords {
  // The engine writes these words through guest addresses, so they live on the guest stack in
  // big-endian order.
  be<uint32_t> prepared;
  be<uint32_t> played;  // +4
};
constexpr uint32_t kAnyPhysicalAddress = 0xFFFFFFFF;

// The top bit marks an error: 0x8007000E is negative as a signed number and fails, while 0 and
// positive codes such as 1 pass.
bool failed(uint32_t status) { return static_cast<int32_t>(status) < 0; }

void print_status(PPCContext& ctx, uint8_t* base, uint32_t format, uint32_t value) {
  CallGuest(ctx, base, slots::CrtDebugPrint, {format, value});
}

// The shared load of a whole file: open, size, buffer, one read, close.
template <typename Allocate, typename Release>
uint32_t load_file(PPCContext& ctx, uint8_t* base, uint32_t name, uint32_t buffer_word, uint32_t size_word,
                   Allocate allocate, Release release) {
  // After any failure the size reads 0, but the buffer word is left as it was, so callers clear
  // that one themselves.
  if (size_word != 0) Store32(base, size_word, 0);
  const uint32_t handle = CallGuest(ctx, base, slots::SystemFileOpen,
                                    {name, fileio::kGenericRead, 0, 0, fileio::kOpenExisting, 0, 0});
  if (handle == fileio::kInvalidHandle) return kStatusCannotOpen;
  const uint32_t size = CallGuest(ctx, base, slots::SystemFileSize, {handle, 0});
  const uint32_t buffer = allocate(size);
  if (buffer == 0) {
    // Every way out after the open has to close the handle, this one included.
    CallGuest(ctx, base, slots::SystemHandleClose, {handle});
    return kStatusNoMemory;
  }
  GuestFrame frame(ctx, 16);
  const uint32_t read_word = frame.locals();
  Store32(base, read_word, 0);
  CallGuest(ctx, base, slots::SystemFileRead, {handle, buffer, size, read_word, 0});
  CallGuest(ctx, base, slots::SystemHandleClose, {handle});
  // The read's own result is not looked at; the byte count decides. If 4000 of 4096 bytes arrive,
  // the buffer is released and the load fails.
  if (Load32(base, read_word) != size) {
    release(buffer);
    return kStatusShortRead;
  }
  // Results are published only after a complete read, so the caller never receives a released
  // buffer. From here the caller owns it.
  if (size_word != 0) Store32(base, size_word, size);
  Store32(base, buffer_word, buffer);
  return 0;
}

}  // namespace

// The buffer comes from the default heap and must go back through SystemDefaultFree, as
// ReleaseSoundBank does for the settings and sound bank files.
TB_GUEST_SIGNED_FUNCTION(LoadFileToHeap, uint32_t arg1, uint32_t arg2, uint32_t arg3) {
  return load_file(
ctx, base, arg1, arg2, arg3,
[&](uint32_t size) { return CallGuest(ctx, base, slots::SystemDefaultAllocate, {size, 0}); },
[&](uint32_t block) { CallGuest(ctx, base, slots::SystemDefaultFree, {block, 0}); });
}

// Same load, but into physical memory, which needs SystemPhysicalFree. CreateAudioEngine uses it
// for the wave bank.
TB_GUEST_SIGNED_FUNCTION(LoadFileToPhysicalMemory, uint32_t arg1, uint32_t arg2, uint32_t arg3, uint32_t alignment) {
  return load_file(
ctx, base, arg1, arg2, arg3,
[&](uint32_t size) {
  return CallGuest(ctx, base, slots::SystemPhysicalAlloc,
                   {size, kAnyPhysicalAddress, alignment, physmem::kProtectReadWrite});
},
[&](uint32_t block) { CallGuest(ctx, base, slots::SystemPhysicalFree, {block}); });
}

TB_GUEST_SIGNED_FUNCTION(BuildCueIndexTable, uint32_t record, uint32_t names, int32_t count) {
  // Two bytes per entry, so 262 names take 524 bytes. If the allocation fails, 0 is returned and
  // PlayBankCue treats the record as having no table.
  const uint32_t table = slots::GameAlloc.Call(ctx, base, static_cast<uint32_t>(count) * 2u);
  const uint32_t sound_bank = View<SoundBankRecord>(base, record).sound_bank;
  if (table != 0) {
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t name = Load32(base, names + 4 * static_cast<uint32_t>(i));
      // A missing name still takes up its entry, which keeps game numbers and table positions in
      // step.
      uint16_t index = kNoCue;
      if (name != 0 && sound_bank != 0)
        index = static_cast<uint16_t>(CallInterface(ctx, base, sound_bank, audio::slot::kSoundBankCueIndex, {name}));
      Store16(base, table + 2 * static_cast<uint32_t>(i), index);
    }
  }
  return table;
}

// The record's address comes back even when a step failed, so success shows only in its fields. A
// missing engine or a failed settings load does not end the work; a wave bank or sound bank file
// that cannot be loaded does, leaving the cue table at 0.
TB_GUEST_SIGNED_FUNCTION(CreateAudioEngine, uint32_t record, uint32_t wave_name, uint32_t sound_name,
                         uint32_t settings_name, uint32_t names, uint32_t count) {
  auto& r = View<SoundBankRecord>(base, record);
  // The whole record starts clear, so a creation cut short leaves no stale
  // interface or table behind.
  std::memset(&r, 0, sizeof r);
  GuestFrame frame(ctx, kParameterBlockSize + 16);
  const uint32_t params = frame.locals();
  const uint32_t size_word = params + kParameterBlockSize;
  // Stack memory holds old values, so the whole block is cleared before the few fields in use are
  // set.
  for (uint32_t i = 0; i < kParameterBlockSize; i += 4) Store32(base, params + i, 0);
  Store32(base, params, kEngineLookAhead);

  // The engine pointer is the record's first word, so the record's own address serves as the
  // output address.
  uint32_t status = CallGuest(ctx, base, slots::AudioEngineCreate, {0, record});
  if (failed(status)) print_status(ctx, base, kEngineCreateFailedText, status);

  r.settings_buffer = 0;
  Store32(base, size_word, 0);
  status = slots::LoadFileToHeap.Call(ctx, base, settings_name, record + 16, size_word);
  if (failed(status)) print_status(ctx, base, kSettingsLoadFailedText, settings_name);

  // If the settings file failed to load, the engine is still initialised, with a null buffer and
  // size 0.
  if (r.engine != 0) {
    auto& parameters = View<EngineParameters>(base, params);
    parameters.settings_buffer = r.settings_buffer;
    parameters.settings_size = Load32(base, size_word);
    status = CallInterface(ctx, base, r.engine, audio::slot::kEngineInitialize, {params});
    if (failed(status)) print_status(ctx, base, kEngineInitFailedText, status);
  }

  r.wave_bank_buffer = 0;
  Store32(base, size_word, 0);
  status = slots::LoadFileToPhysicalMemory.Call(ctx, base, wave_name, record + 20, size_word, 0u);
  if (failed(status)) {
    return record;
  }
  // Without an engine a failure status is made up, so the same diagnostic is printed. On success
  // the interface lands at record + 4, the wave_bank field.
  status = r.engine == 0 ? kStatusNullPointer
                         : CallInterface(ctx, base, r.engine, audio::slot::kEngineCreateWaveBank,
                                         {r.wave_bank_buffer, Load32(base, size_word), 0, 0, record + 4});
  if (failed(status)) print_status(ctx, base, kWaveBankFailedText, status);

  r.sound_bank_buffer = 0;
  Store32(base, size_word, 0);
  status = slots::LoadFileToHeap.Call(ctx, base, sound_name, record + 24, size_word);
  if (failed(status)) {
    return record;
  }
  status = r.engine == 0 ? kStatusNullPointer
                         : CallInterface(ctx, base, r.engine, audio::slot::kEngineCreateSoundBank,
                                         {r.sound_bank_buffer, Load32(base, size_word), 0, 0, record + 8});
  if (failed(status)) print_status(ctx, base, kSoundBankFailedText, status);

  // A negative count would ask for 0xFFFFFFFF bytes; it builds no table.
  r.cue_indices = static_cast<int32_t>(count) < 0 ? 0 : slots::BuildCueIndexTable.Call(ctx, base, record, names,
                                                                                       static_cast<int32_t>(count));
  return record;
}

TB_GUEST_FUNCTION(PlayBankCue) {
  const uint32_t record = ctx.r3.u32, number = ctx.r4.u32;
  const auto& r = View<SoundBankRecord>(base, record);
  // Without a table or a sound bank, or past the table, nothing plays.
  const uint32_t count = record == Load32(base, kMusicBankWord) ? Load32(base, kMusicSoundCount)
                                                                : Load32(base, kEffectSoundCount);
  // The null test stands first so that no field of a null record is read. The number is unsigned:
  // with a count of 64, 63 is the last one accepted, and -1 arrives as 0xFFFFFFFF and is refused.
  if (record == 0 || r.cue_indices == 0 || r.sound_bank == 0 || number >= count) {
    ctx.r3.u64 = 0;
    return;
  }
  // The index may be kNoCue; it is passed on untested, and the engine's status decides what
  // happens.
  const uint16_t index = Load16(base, r.cue_indices + 2 * number);
  GuestFrame frame(ctx, 16);
  const uint32_t cue_word = frame.locals();
  auto& cues = View<CueWords>(base, cue_word);
  cues.prepared = 0;
  uint32_t status = CallInterface(ctx, base, r.sound_bank, audio::slot::kSoundBankPrepare, {index, 0, 0, cue_word});
  if (!failed(status)) {
    ctx.r3.u64 = cues.prepared;
    return;
  }
  // Starting the cue directly is the second attempt, made only when preparing it failed. The
  // diagnostic below therefore shows this call's status, not the first one's.
  cues.played = 0;
  status = CallInterface(ctx, base, r.sound_bank, audio::slot::kSoundBankPlay,
                         {index, 0, 0, cue_word + static_cast<uint32_t>(offsetof(CueWords, played))});
  if (!failed(status)) {
    ctx.r3.u64 = cues.played;
    return;
  }
  print_status(ctx, base, kCueFailedText, status);
  ctx.r3.u64 = 0;
}

TB_GUEST_FUNCTION(SetAudioCategoryVolume) {
  const uint32_t record = ctx.r3.u32, name = ctx.r4.u32;
  // The name lookup is a call of its own and may change f1, so the volume is kept here and put
  // back before the second call. CallInterface fills only integer registers.
  const double value = ctx.f1.f64;
  const uint32_t engine = record == 0 ? 0 : uint32_t(View<SoundBankRecord>(base, record).engine);
  if (engine == 0) return;
  const uint32_t index = CallInterface(ctx, base, engine, audio::slot::kEngineValueIndex, {name}) & 0xFFFF;
  ctx.f1.f64 = value;
  CallInterface(ctx, base, engine, audio::slot::kEngineSetValue, {index});
}

TB_GUEST_FUNCTION(ReleaseSoundBank) {
  const uint32_t record = ctx.r3.u32;
  auto& r = View<SoundBankRecord>(base, record);
  // Each field is tested and then cleared, so a partly built record can be released and a second
  // release finds nothing to do. The record address itself must not be null.
  if (r.wave_bank != 0) {
    CallInterface(ctx, base, r.wave_bank, audio::slot::kWaveBankDestroy, {});
    r.wave_bank = 0;
  }
  if (r.sound_bank != 0) {
    CallInterface(ctx, base, r.sound_bank, audio::slot::kSoundBankDestroy, {});
    r.sound_bank = 0;
  }
  if (r.settings_buffer != 0) {
    CallGuest(ctx, base, slots::SystemDefaultFree, {r.settings_buffer, 0});
    r.settings_buffer = 0;
  }
  // The one buffer from LoadFileToPhysicalMemory; the heap's free routine would not match it.
  if (r.wave_bank_buffer != 0) {
    CallGuest(ctx, base, slots::SystemPhysicalFree, {r.wave_bank_buffer});
    r.wave_bank_buffer = 0;
  }
  if (r.sound_bank_buffer != 0) {
    CallGuest(ctx, base, slots::SystemDefaultFree, {r.sound_bank_buffer, 0});
    r.sound_bank_buffer = 0;
  }
  // The engine goes last, since both banks were created through it.
  if (r.engine != 0) {
    CallInterface(ctx, base, r.engine, audio::slot::kEngineShutDown, {});
    r.engine = 0;
  }
}
