/*
 * Writes the probe's counts and captures as CSV rows and shader files into one folder. The files
 * are opened by whichever frame end or capture needs them first, and rows go there until
 * ResetProbeLogs closes them. A shader is noted when it is registered and read when it is next
 * set; resolves, and bindings of the textures they wrote, are logged only in sampled frames. One
 * mutex guards the state, apart from an atomic count of waiting shaders, and the helpers that
 * touch that state expect the caller to hold it.
 */
#include "consolelib/d3d/device_record.h"
#include "tb_native_probe/probe_logs.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rex/filesystem.h"
#include "rex/logging.h"
#include "tb_native_probe/guest_readers.h"
#include "tb_native_probe/probe.h"

namespace tb::probe {
namespace {

constexpr uint64_t kSampleEvery = 300;
constexpr uint64_t kFlushEvery = 60;

enum File { kCounts, kFrames, kShaders, kQueries, kMicrocode, kResolves, kFileCount };

std::mutex g_mutex;
// The counts file doubles as the mark that the logs are open. The other five may be null after a
// failed open, so their writers test them first.
std::array<std::FILE*, kFileCount> g_files{};
std::filesystem::path g_program_folder;
std::filesystem::path g_dir;
uint64_t g_frame = 0;
bool g_sample = true;
std::chrono::steady_clock::time_point g_previous;
uint32_t g_resolve_seq = 0;
std::unordered_set<uint64_t> g_written_files;
std::unordered_map<uint32_t, int> g_pending;
// Follows the size of g_pending, so that a set call can see that nothing is waiting without taking
// the lock.
std::atomic<uint32_t> g_pending_count{0};
std::unordered_set<uint32_t> g_resolve_targets;
std::unordered_set<uint32_t> g_seen_queries;

constexpr uint32_t kContainerMagic = 0x102A11;
constexpr uint32_t kBlobLimit = 1u << 20;
const char* kKinds[2] = {"ps", "vs"};
constexpr uint32_t kMicrocodeWord[2] = {24, 32};
constexpr uint32_t kContainerOffset[2] = {40, 872};

// Shader files are named from the hash and a fixed extension only.
void write_shader_file(uint64_t hash, const char* extension, const std::vector<uint8_t>& bytes) {
  // Of the extensions used here only hlsl starts with h. Flipping the lowest bit gives source text
  // a key apart from a binary with the same hash. Binaries share one key whatever their extension,
  // so the first of bin, ps.bin or ps.phys is the file kept for a hash.
  const uint64_t key = extension[0] == 'h' ? hash ^ 1 : hash;
  // The key stays recorded even if the file cannot be opened, so a failed write is not tried again
  // for that hash.
  if (!g_written_files.insert(key).second) return;
  char name[48];
  std::snprintf(name, sizeof name, "%016" PRIX64 ".%s", hash, extension);
  std::FILE* f = std::fopen((g_dir / "shaders" / name).c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<uint8_t> read_bytes(const uint8_t* base, uint32_t address, uint64_t size, bool& ok) {
  // The buffer is allocated before the range is checked, so callers must bound the size first.
  std::vector<uint8_t> out(static_cast<size_t>(size));
  ok = size <= UINT32_MAX && ReadGuestBytes(base, out.data(), address, static_cast<uint32_t>(size));
  if (!ok) out.clear();
  return out;
}

void write_resolve_row(const uint8_t* base, const char* event, uint32_t a, uint32_t texture, uint32_t b, uint32_t c,
                       uint32_t level, uint32_t slice) {
  uint32_t fetch[6] = {};
  for (uint32_t i = 0; i < 6 && texture != 0; ++i) fetch[i] = ReadGuestWord(base, texture + 28 + 4 * i);
  const uint32_t seq = g_resolve_seq++;
  if (g_files[kResolves] == nullptr) return;
  std::fprintf(g_files[kResolves], "%" PRIu64 ",%u,%s,%08X,%08X,%08X,%08X,%u,%u,%08X,%08X,%08X,%08X,%08X,%08X\n",
               g_frame, seq, event, a, texture, b, c, level, slice, fetch[0], fetch[1], fetch[2], fetch[3], fetch[4],
               fetch[5]);
}

std::FILE* open_file(const std::filesystem::path& dir, const char* name, const char* header) {
  std::FILE* f = std::fopen((dir / name).c_str(), "wb");
  if (f != nullptr) std::fprintf(f, "%s\n", header);
  return f;
}

bool ensure_open() {
  if (g_files[kCounts] != nullptr) return true;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::filesystem::path program =
      g_program_folder.empty() ? rex::filesystem::GetExecutableFolder() : g_program_folder;
  const std::filesystem::path logs = (program.empty() ? std::filesystem::path(".") : program) / "logs";
  std::error_code error;
  std::filesystem::create_directories(logs, error);
  const std::filesystem::path dir = NewProbeFolder(logs, local);
  std::filesystem::create_directories(dir / "shaders", error);
  g_files[kCounts] = open_file(dir, "counts.csv", "frame,name,count");
  if (g_files[kCounts] == nullptr) return false;
  // Set only once counts.csv is open, so a failed first attempt leaves ProbeFolder empty.
  g_dir = dir;
  g_files[kFrames] = open_file(dir, "frames.csv",
                             "frame,ms,draws,draws_indexed,vertices,indices,pointlist,linelist,linestrip,trilist,"
                             "trifan,tristrip,rectlist_or_other,rt_sets,ds_sets,resolves,tiles,query_begin,query_end,"
                             "shader_events");
  g_files[kShaders] = open_file(dir, "shaders.csv", "frame,event,profile,entry,hash,bytes,detail");
  g_files[kQueries] = open_file(dir, "queries.csv", "frame,query,type,flags,first_seen");
  g_files[kMicrocode] = open_file(
      dir, "microcode.csv",
      "frame,kind,header,physical,container_flags,virtual_size,physical_size,hash,first_seen,method");
  g_files[kResolves] = open_file(dir, "resolves.csv",
                               "frame,seq,event,flags_or_sampler,texture,src_rect_or_device,dest_point,level,slice,"
                               "fetch0,fetch1,fetch2,fetch3,fetch4,fetch5");
  // Starts the clock for the first frame's ms. When the frame end itself opens the logs, that
  // first value is close to 0.
  g_previous = std::chrono::steady_clock::now();
  rex::RegisterLogCategory("krnl");
  if (auto* log = rex::GetLoggerRaw("krnl")) log->info("TBNATIVE probe writing to {}", dir.string());
  return true;
}

}  // namespace

// The text a"b comes out as "a""b"; text without a comma, quote or line break is returned as it
// is.
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::filesystem::path NewProbeFolder(const std::filesystem::path& logs, const std::tm& t) {
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "native_probe_%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::filesystem::path dir = logs / stamp;
  std::error_code error;
  // A second folder within the same second gets the suffix _2, the next _3. An error from exists
  // reads as false and ends the search.
  for (int n = 2; std::filesystem::exists(dir, error); ++n) dir = logs / (std::string(stamp) + "_" + std::to_string(n));
  return dir;
}

void SetProgramFolder(const std::filesystem::path& folder) {
  std::lock_guard lock(g_mutex);
  g_program_folder = folder;
}

std::filesystem::path ProbeFolder() {
  std::lock_guard lock(g_mutex);
  return g_dir;
}

uint64_t ProbeFrame() {
  std::lock_guard lock(g_mutex);
  return g_frame;
}

bool SampleFrame() {
  std::lock_guard lock(g_mutex);
  return g_sample;
}

bool WriteFrameEnd() {
  std::lock_guard lock(g_mutex);
  // A failed open returns before the counters are taken, so their values carry over to a later
  // frame end.
  if (!ensure_open()) return false;
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - g_previous).count();
  g_previous = now;
  const FrameCounts counts = TakeFrameCounts();
  for (size_t i = 0; i < kD3dEntryCount; ++i) {
    if (counts.calls[i] != 0)
      std::fprintf(g_files[kCounts], "%" PRIu64 ",%s,%u\n", g_frame, CsvField(kD3dNames[i].name).c_str(),
                   counts.calls[i]);
  }
  if (g_files[kFrames] != nullptr) {
    const auto& s = counts.statistics;
    // Bucket 0 is added to bucket 7 in the rectlist_or_other column, so draws of unlisted types
    // still appear among the primitive columns.
    std::fprintf(g_files[kFrames], "%" PRIu64 ",%.3f,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u\n", g_frame,
                 ms, s.draws, s.draws_indexed, s.vertices, s.indices, s.buckets[1], s.buckets[2], s.buckets[3],
                 s.buckets[4], s.buckets[5], s.buckets[6], s.buckets[7] + s.buckets[0], s.rt_sets, s.ds_sets,
                 s.resolves, s.tiles, s.query_begin, s.query_end, s.shader_events);
  }
  // Decides for the frame about to begin: the end of frame 299 turns sampling on for 300, and the
  // end of 300 turns it off again. Frame 0 is sampled through the initial value.
  g_sample = (g_frame + 1) % kSampleEvery == 0;
  ++g_frame;
  g_resolve_seq = 0;
  // Emptying the set at each frame end ties bind rows to textures resolved earlier in the same
  // frame.
  g_resolve_targets.clear();
  // Tested after the increment, so the end of frame 59 is the first to flush, covering rows 0 to
  // 59.
  if (g_frame % kFlushEvery == 0) {
    for (std::FILE* f : g_files)
      if (f != nullptr) std::fflush(f);
  }
  return true;
}

void ResetProbeLogs() {
  std::lock_guard lock(g_mutex);
  for (std::FILE*& f : g_files) {
    if (f != nullptr) std::fclose(f);
    f = nullptr;
  }
  g_dir.clear();
  g_frame = 0;
  g_sample = true;
  g_resolve_seq = 0;
  // The next open makes a new folder, so shaders saved in the old one have to be written again.
  g_written_files.clear();
  g_pending.clear();
  g_pending_count = 0;
  g_resolve_targets.clear();
  g_seen_queries.clear();
}

uint64_t Fnv1a64(const uint8_t* data, size_t size) {
  // Empty input gives 0 rather than the FNV offset basis, matching the hash that rows show for an
  // unreadable shader. The single byte 0x61 gives AF63DC4C8601EC8C.
  if (size == 0) return 0;
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  return h;
}

void CaptureRegisterShader(const uint8_t* base, int kind, uint32_t object, uint32_t microcode) {
  std::lock_guard lock(g_mutex);
  if (!ensure_open()) return;
  // The insertion reports true only for a new object, so registering one again replaces its kind
  // without raising the count.
  if (g_pending.insert_or_assign(object, kind).second) g_pending_count.fetch_add(1);
  if (g_files[kMicrocode] != nullptr)
    std::fprintf(g_files[kMicrocode], "%" PRIu64 ",%s,%08X,%08X,,,,,,registered\n", g_frame, kKinds[kind], object,
                 microcode);
}

void CaptureSetShader(const uint8_t* base, int kind, uint32_t object) {
  // The unlocked look at the count is only a shortcut for the common case of nothing waiting; the
  // lookup under the lock decides.
  if (object == 0 || g_pending_count.load() == 0) return;
  std::lock_guard lock(g_mutex);
  const auto it = g_pending.find(object);
  if (it == g_pending.end() || it->second != kind) return;
  if (!ensure_open()) return;
  // Removed before anything is read, so a registration yields at most one row here, even when the
  // shader turns out unreadable.
  g_pending.erase(it);
  g_pending_count.fetch_sub(1);
  const uint32_t microcode = ReadGuestWord(base, object + kMicrocodeWord[kind]);
  // Guest memory places the high window one page further; the row shows
  // the address as read.
  const uint32_t shown = microcode >= 0xE0000000u ? microcode + 4096 : microcode;
  const uint32_t container = object + kContainerOffset[kind];
  const uint32_t flags = ReadGuestWord(base, container), virtual_size = ReadGuestWord(base, container + 4),
                 physical_size = ReadGuestWord(base, container + 8);
  std::vector<uint8_t> buffer;
  const char* method = "unreadable";
  bool container_method = false;
  // The upper 24 bits of the flags mark a container: 0x102A1101 shifted right by 8 gives 0x102A11.
  // The size limits keep each of the two reads below 64 KB.
  if ((flags >> 8) == kContainerMagic && virtual_size >= 37 && virtual_size <= 65535 && physical_size < 65536) {
    bool ok_a = false, ok_b = false;
    buffer = read_bytes(base, container, virtual_size, ok_a);
    const auto code = read_bytes(base, microcode, physical_size, ok_b);
    if (ok_a && ok_b) {
      // The virtual part comes first and the microcode after it, the order in which
      // CaptureCreateShader reads a blob, so equal bytes give an equal hash in both places.
      buffer.insert(buffer.end(), code.begin(), code.end());
      method = "container";
      container_method = true;
    } else {
      buffer.clear();
    }
  }
  if (!container_method) {
    // Without a usable container the length comes from the microcode itself, tried at its start
    // and then 64 bytes in. The copy begins at the front either way: 9 words found at offset 64
    // make 64 + 36 = 100 bytes.
    for (uint32_t offset : {0u, 64u}) {
      const uint32_t n = CfMicrocodeDwords(base, microcode + offset);
      if (n == 0) continue;
      bool ok = false;
      buffer = read_bytes(base, microcode, uint64_t(offset) + 4ull * n, ok);
      method = offset == 0 ? "cf@0" : "cf@64";
      break;
    }
  }
  const uint64_t hash = Fnv1a64(buffer.data(), buffer.size());
  int first_seen = 0;
  if (buffer.empty()) {
    method = "unreadable";
  } else {
    // Asked before write_shader_file, which records the hash and would make every shader look
    // already seen.
    first_seen = g_written_files.count(hash) == 0 ? 1 : 0;
    std::string extension = std::string(kKinds[kind]) + (container_method ? ".bin" : ".phys");
    write_shader_file(hash, extension.c_str(), buffer);
  }
  if (g_files[kMicrocode] != nullptr)
    std::fprintf(g_files[kMicrocode], "%" PRIu64 ",%s,%08X,%08X,%08X,%u,%u,%016" PRIX64 ",%d,%s\n", g_frame,
                 kKinds[kind], object, shown, flags, virtual_size, physical_size, hash, first_seen, method);
}

void CaptureCreateShader(const uint8_t* base, int kind, uint32_t blob) {
  const uint32_t flags = ReadGuestWord(base, blob), virtual_size = ReadGuestWord(base, blob + 4),
                 physical_size = ReadGuestWord(base, blob + 8);
  // Added in 64 bits, so two large guest sizes cannot wrap round to a small sum that passes the
  // limit.
  const uint64_t size = uint64_t(virtual_size) + physical_size;
  bool ok = false;
  std::vector<uint8_t> bytes;
  if (size >= 1 && size <= kBlobLimit) bytes = read_bytes(base, blob, size, ok);
  const uint64_t hash = ok ? Fnv1a64(bytes.data(), bytes.size()) : 0;
  char detail[96];
  std::snprintf(detail, sizeof detail, "blob=%08X flags=%08X virtual=%u physical=%u%s", blob, flags, virtual_size,
                physical_size, ok ? "" : " unreadable");
  std::lock_guard lock(g_mutex);
  if (!ensure_open()) return;
  if (ok) write_shader_file(hash, "bin", bytes);
  if (g_files[kShaders] != nullptr)
    std::fprintf(g_files[kShaders], "%" PRIu64 ",%s,,,%016" PRIX64 ",%" PRIu64 ",%s\n", g_frame,
                 kind == 0 ? "create_ps" : "create_vs", hash, size, CsvField(detail).c_str());
}

void CaptureCompileShader(const uint8_t* base, uint32_t source, uint32_t length, uint32_t entry, uint32_t profile) {
  bool ok = false;
  std::vector<uint8_t> bytes;
  if (length >= 1 && length < kBlobLimit) bytes = read_bytes(base, source, length, ok);
  const uint64_t hash = ok ? Fnv1a64(bytes.data(), bytes.size()) : 0;
  const std::string profile_text = ReadGuestCString(base, profile), entry_text = ReadGuestCString(base, entry);
  std::lock_guard lock(g_mutex);
  if (!ensure_open()) return;
  if (ok) write_shader_file(hash, "hlsl", bytes);
  if (g_files[kShaders] != nullptr)
    std::fprintf(g_files[kShaders], "%" PRIu64 ",compile,%s,%s,%016" PRIX64 ",%u,%s\n", g_frame,
                 CsvField(profile_text).c_str(), CsvField(entry_text).c_str(), hash, length,
                 ok ? "" : "unreadable");
}

void CaptureQueryIssue(const uint8_t* base, uint32_t query, uint32_t flags) {
  const uint32_t type = ReadGuestWord(base, query + 4);
  std::lock_guard lock(g_mutex);
  if (!ensure_open()) return;
  const int first_seen = g_seen_queries.insert(query).second ? 1 : 0;
  if (g_files[kQueries] != nullptr)
    std::fprintf(g_files[kQueries], "%" PRIu64 ",%08X,%u,%u,%d\n", g_frame, query, type, flags, first_seen);
}

void CaptureResolve(const uint8_t* base, uint32_t flags, uint32_t source_rect, uint32_t texture, uint32_t point,
                    uint32_t level, uint32_t slice) {
  std::lock_guard lock(g_mutex);
  if (!g_sample || !ensure_open()) return;
  if (texture != 0) g_resolve_targets.insert(texture);
  write_resolve_row(base, "resolve", flags, texture, source_rect, point, level, slice);
}

void CaptureSetTexture(const uint8_t* base, uint32_t device, uint32_t sampler, uint32_t texture) {
  if (texture == 0) return;
  std::lock_guard lock(g_mutex);
  if (!g_sample || g_resolve_targets.count(texture) == 0 || !ensure_open()) return;
  // A bind row reuses the resolve columns: the sampler stands under the flags, the device under
  // the source rectangle, the pixel shader word under the point and the vertex shader word under
  // the level, which is printed in decimal.
  write_resolve_row(base, "bind", sampler, texture, device, ReadGuestWord(base, device + d3d::kPixelShader),
                    ReadGuestWord(base, device + d3d::kVertexShader), 0);
}

}  // namespace tb::probe
