#pragma once
// The probe's CSV files in logs/native_probe_<stamp>/ beside the program,
// opened at the first frame end that has something to write.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace tb::probe {

// A field as the CSV files write it: quoted, with quotes doubled, when it
// holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);

// logs/native_probe_YYYYMMDD_HHMMSS under `logs`, with "_2", "_3" ... when
// that name is taken, so a restart within the second keeps the first run's
// files.
std::filesystem::path NewProbeFolder(const std::filesystem::path& logs, const std::tm& local);

// The folder the probe's logs folder lies in (the program's folder unless
// set); the probe's folder once the files are open, else empty.
void SetProgramFolder(const std::filesystem::path& folder);
std::filesystem::path ProbeFolder();
uint64_t ProbeFrame();
bool SampleFrame();

// The frame end: writes the counters taken at this swap; false when the
// files cannot be opened (the counters then keep their values).
bool WriteFrameEnd();

// Captures of the hooks that write rows (the counters are the hooks' own).
// kind: 0 pixel, 1 vertex.
void CaptureRegisterShader(const uint8_t* base, int kind, uint32_t object, uint32_t microcode);
void CaptureSetShader(const uint8_t* base, int kind, uint32_t object);
void CaptureCreateShader(const uint8_t* base, int kind, uint32_t blob);
void CaptureCompileShader(const uint8_t* base, uint32_t source, uint32_t length, uint32_t entry, uint32_t profile);
void CaptureQueryIssue(const uint8_t* base, uint32_t query, uint32_t flags);
void CaptureResolve(const uint8_t* base, uint32_t flags, uint32_t source_rect, uint32_t texture, uint32_t point,
                    uint32_t level, uint32_t slice);
void CaptureSetTexture(const uint8_t* base, uint32_t device, uint32_t sampler, uint32_t texture);

// FNV-1a 64 of the bytes; 0 for none.
uint64_t Fnv1a64(const uint8_t* data, size_t size);

// Closes the files and forgets the folder and frame number (tests).
void ResetProbeLogs();

}  // namespace tb::probe
