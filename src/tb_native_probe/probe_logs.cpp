#include "tb_native_probe/probe_logs.h"

#include <array>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "rex/filesystem.h"
#include "rex/logging.h"
#include "tb_native_probe/probe.h"

namespace tb::probe {
namespace {

constexpr uint64_t kSampleEvery = 300;
constexpr uint64_t kFlushEvery = 60;

enum File { kCounts, kFrames, kShaders, kQueries, kMicrocode, kResolves, kFileCount };

std::mutex g_mutex;
std::array<std::FILE*, kFileCount> g_files{};
std::filesystem::path g_program_folder;
std::filesystem::path g_dir;
uint64_t g_frame = 0;
bool g_sample = true;
std::chrono::steady_clock::time_point g_previous;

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
  g_previous = std::chrono::steady_clock::now();
  rex::RegisterLogCategory("krnl");
  if (auto* log = rex::GetLoggerRaw("krnl")) log->info("TBNATIVE probe writing to {}", dir.string());
  return true;
}

}  // namespace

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
    std::fprintf(g_files[kFrames], "%" PRIu64 ",%.3f,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u\n", g_frame,
                 ms, s.draws, s.draws_indexed, s.vertices, s.indices, s.buckets[1], s.buckets[2], s.buckets[3],
                 s.buckets[4], s.buckets[5], s.buckets[6], s.buckets[7] + s.buckets[0], s.rt_sets, s.ds_sets,
                 s.resolves, s.tiles, s.query_begin, s.query_end, s.shader_events);
  }
  g_sample = (g_frame + 1) % kSampleEvery == 0;
  ++g_frame;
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
}

}  // namespace tb::probe
