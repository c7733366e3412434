/*
 * Formats import progress for display, thins byte counts into callback reports, and hashes files.
 * Add and FileDone share the counters: Add reports as bytes arrive, but leaves the final report to
 * FileDone when the last bytes come before the last file is counted.
 */
#include "import/progress.h"

#include <vector>

#include "platform/files.h"
#include "platform/sha256.h"

namespace tb::launcher {

namespace {
// Compared with >, so a report is due once 4194304 bytes have passed since the last.
constexpr uint64_t kReportEvery = 4194303;
constexpr size_t kHashChunk = 1 << 20;
}  // namespace

std::string FormatMegabytes(uint64_t bytes) {
  // Adding half of 1 MiB rounds to the nearest: 1572864 bytes become 2 MB.
  std::string digits = std::to_string((bytes + 524288) >> 20);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return digits + " MB";
}

std::string ProgressDetail(int filesDone, int fileCount, uint64_t bytesDone, uint64_t totalBytes) {
  return std::to_string(filesDone) + " of " + std::to_string(fileCount) + " files  \u00B7  " +
         FormatMegabytes(bytesDone) + " of " + FormatMegabytes(totalBytes);
}

void ReportProgress(const ImportProgressFn& progress, int percent, const std::string& stage,
                    const std::string& detail) {
  if (progress) progress(percent, stage, detail);
}

void ImportProgress::Add(uint64_t n) {
  done_ += n;
  if (done_ == total_ && total_ != 0 && filesDone_ < fileCount_) {
    // The file these bytes end is not counted yet: FileDone reports.
    lastPending_ = true;
  } else if (done_ - lastReport_ > kReportEvery || done_ == total_) {
    report();
  }
}

void ImportProgress::FileDone() {
  ++filesDone_;
  // Empty files may follow the last bytes, so the pending report waits for the full count.
  if (lastPending_ && filesDone_ >= fileCount_) {
    lastPending_ = false;
    report();
  }
}

void ImportProgress::report() {
  lastReport_ = done_;
  // A zero total skips the division; otherwise half the bytes give 0.5 * 80 + 5 = 45.
  int percent = total_ == 0 ? 85
                            : static_cast<int>(static_cast<double>(done_) / static_cast<double>(total_) * 80.0) + 5;
  ReportProgress(progress_, percent, "IMPORTING YOUR GAME DATA", ProgressDetail(filesDone_, fileCount_, done_, total_));
}

std::string Sha256File(const fs::path& path) {
  platform::InFile file;
  if (!file.Open(path, true)) return {};
  platform::Sha256Hasher hasher;
  std::vector<char> buffer(kHashChunk);
  for (;;) {
    int64_t n = file.Read(buffer.data(), buffer.size());
    // A read error is no digest: a digest of part of the file would be
    // taken for the file's own.
    if (n < 0) return {};
    // An empty file ends here at once and still gets a digest, unlike a failure.
    if (n == 0) break;
    hasher.Add(buffer.data(), static_cast<size_t>(n));
  }
  return hasher.HexDigest();
}

}  // namespace tb::launcher
