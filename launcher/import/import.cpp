#include "import/import.h"

#include <cerrno>
#include <exception>
#include <system_error>
#include <vector>

#include "app/file_helpers.h"
#include "app/setup_log.h"
#include "app/version.h"
#include "import/game_identity.h"
#include "import/game_start.h"
#include "import/import_state.h"
#include "import/menu_text.h"
#include "import/progress.h"
#include "import/saves_folder.h"
#include "import/settings_file.h"
#include "package/package_reader.h"
#include "platform/files.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/sha256.h"
#include "import/update_leftovers.h"

namespace tb::launcher {

namespace {

constexpr uint64_t kSpaceMargin = 64ull << 20;
constexpr size_t kWriteBuffer = 1 << 20;
constexpr const char* kCancelText = "Import cancelled. Nothing was changed.";
constexpr const char* kImporting = "IMPORTING YOUR GAME DATA";
constexpr const char* kPreviousLeft =
    "The previous game data, resources/.assets-previous, could not be removed (you may not change some of its "
    "folders); whoever imported it can delete it.";

ImportResult& fail_import(ImportResult& result, const std::string& text) {
  result.message = text;
  result.ok = false;
  SetupLog("FAILED: " + text);
  return result;
}

std::string cause() { return platform::WriteFailureCause(errno); }

std::string lock_failure(const char* name) {
  return LockFileProblem(name, errno) + ". Nothing was changed.";
}

std::string space_needed(uint64_t data_bytes) {
  return "The import needs about " + FormatMegabytes(data_bytes + kSpaceMargin) + " free (" +
         FormatMegabytes(data_bytes) + " of game data and " + FormatMegabytes(kSpaceMargin) + " to work in)";
}

ImportResult& cancel_import(ImportResult& result) {
  result.cancelled = true;
  result.message = kCancelText;
  SetupLog("Cancelled.");
  return result;
}

// Removes the staging folder on every way out but success.
struct StagingCleanup {
  fs::path folder;
  bool keep = false;
  ~StagingCleanup() { RemoveTreeUnlessKept(folder, keep); }
};

std::string marker_text(const Source& source) {
  return std::string("version = ") + kLauncherVersion + "\nsource = " + SourceLabel(source) +
         "\ndefault_xex_sha256 = " + Game().expectedXexDigest + "\n";
}

// Gathers the reader's chunks into writes of up to 1 MiB. Runs of chunks
// that follow each other in the mapped package are written straight from
// it; short pieces are copied into the buffer and written with their
// neighbours.
struct WriteSink {
  static constexpr uint64_t kDirectRun = 64 << 10;

  platform::OutFile& out;
  std::string& buffer;
  bool& writesGood;
  int& writeError;  // errno of the write that failed, before later calls change it
  ImportProgress& counter;
  const std::atomic<bool>& cancel;
  const uint8_t* run = nullptr;  // bytes after the buffer's, still in the package
  uint64_t runLength = 0;

  void write(const void* data, size_t length) {
    if (writesGood && length != 0 && !(writesGood = out.Write(data, length))) writeError = errno;
  }
  void write_buffer() {
    write(buffer.data(), buffer.size());
    buffer.clear();
  }
  void end_run() {
    if (!run) return;
    if (runLength >= kDirectRun) {
      write_buffer();
      write(run, static_cast<size_t>(runLength));
    } else {
      buffer.append(reinterpret_cast<const char*>(run), static_cast<size_t>(runLength));
    }
    run = nullptr;
    runLength = 0;
  }
  void flush() {
    end_run();
    write_buffer();
  }
  bool operator()(const uint8_t* data, uint64_t length) {
    if (run && run + runLength == data) {
      runLength += length;
    } else {
      end_run();
      run = data;
      runLength = length;
    }
    if (runLength >= kWriteBuffer) end_run();
    if (buffer.size() >= kWriteBuffer) write_buffer();
    counter.Add(length);
    return writesGood && !cancel.load();
  }
};

// Flushes every file and folder of the staged tree, all of it written by
// this import, and nothing else of the disk's pending writes.
bool flush_staged_tree(const fs::path& root) {
  std::error_code ec;
  fs::recursive_directory_iterator it(root, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code type_ec;
    bool flushed = it->is_directory(type_ec) ? platform::SyncFolder(it->path()) : platform::SyncFile(it->path());
    if (!flushed) return false;
  }
  return !ec && platform::SyncFolder(root);
}

ImportResult run_import(const Paths& paths, const Source& source, const fs::path& carryFrom,
                        const std::atomic<bool>& cancel, const ImportProgressFn& progress) {
  ImportResult result;
  const bool from_package = source.kind == SourceKind::Package;
  SetupLog(std::string("Import ") + kLauncherVersion + " from " + SourceLabel(source));
  if (!Game().configured()) {
    return fail_import(result, kNoIdentityText);
  }

  for (const char* name : kProgramFiles) {
    if (!platform::IsFile(paths.runtime / name)) {
      return fail_import(result, std::string("This download is incomplete (resources/runtime/") + name +
                                     " is missing). Extract the whole ZIP again.");
    }
  }
  if (GameRunningFromHere(paths)) {
    result.busy = true;
    return fail_import(result, GameRunningText());
  }
  // Open to whoever may write the installation's folder, as its own folders are.
  if (!platform::CreateSharedFolders(paths.resources)) {
    return fail_import(result, "Could not create the resources folder here (" + cause() + ").");
  }
  platform::NamedMutex lock;
  switch (lock.CreateAt(paths.resources / kImportLockName)) {
    case platform::NamedMutex::Status::Owned:
      break;
    case platform::NamedMutex::Status::AlreadyHeld:
      result.busy = true;
      return fail_import(result,
                         "Another import into this folder is running. Wait for it to finish; nothing was changed.");
    case platform::NamedMutex::Status::Failed:
      return fail_import(result, lock_failure(kImportLockName));
  }
  // An update of any session swaps files of this folder while it holds the
  // installation's lock; the import holds it too while it works.
  platform::NamedMutex installation;
  switch (LockInstallation(paths, installation, InstallationWork::Import)) {
    case platform::NamedMutex::Status::Owned:
      break;
    case platform::NamedMutex::Status::AlreadyHeld:
      result.busy = true;
      return fail_import(result, InstallationBusyText(paths) + " Nothing was changed.");
    case platform::NamedMutex::Status::Failed:
      return fail_import(result, lock_failure(kInstallationLockName));
  }
  // Every running game holds the installation shared, in any session or of
  // any user; none may start while the data is replaced.
  platform::NamedMutex games;
  switch (LockAgainstGames(paths, games)) {
    case platform::NamedMutex::Status::Owned:
      break;
    case platform::NamedMutex::Status::AlreadyHeld:
      result.busy = true;
      return fail_import(result, GamesHoldText(paths));
    case platform::NamedMutex::Status::Failed:
      return fail_import(result, lock_failure(kRunningLockName));
  }
  RestoreInterruptedImport(paths);
  // The import removes these folders: a package kept in one would be lost.
  if (from_package && (IsInsideFolder(source.path, paths.importStaging) || IsInsideFolder(source.path, paths.assets) ||
                       IsInsideFolder(source.path, paths.assetsPrevious))) {
    return fail_import(result,
                       "Your package lies inside resources/assets, which the import replaces. Move it "
                       "somewhere else, then try again.");
  }

  platform::RemoveTree(paths.importStaging);
  // Its folders become the game data, which the next import of any user of
  // the installation removes.
  if (!platform::CreateSharedFolders(paths.importStaging)) {
    return fail_import(result, "Could not create resources/.import (" + cause() + "). Nothing was changed.");
  }
  StagingCleanup cleanup{paths.importStaging};
  ReportProgress(progress, 1, "CHECKING YOUR PACKAGE", "Checking the game build\u2026");

  const fs::path data = source.path / "assets";
  std::vector<fs::path> copy_list;
  uint64_t total_bytes = 0;
  int file_count = 0;
  PackageReader reader;
  std::string error;

  if (!from_package) {
    for (const char* name : kRequiredGameFiles) {
      if (!platform::IsFile(data / name)) {
        return fail_import(result, std::string("The previous install is missing ") + name +
                                       ". Choose your Xbox 360 package instead.");
      }
    }
    std::string digest = Sha256File(data / "default.xex");
    if (digest.empty()) {
      return fail_import(result, "Could not read " + (data / "default.xex").string() +
                                     ". Choose your Xbox 360 package instead.");
    }
    SetupLog("previous default.xex SHA-256 " + digest);
    if (!MatchesExpectedDigest(digest)) {
      return fail_import(result,
                         "The previous install holds a different build of the game program. Choose your "
                         "Xbox 360 package instead.");
    }
    std::error_code ec;
    fs::recursive_directory_iterator it(data, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code sec;
      if (it->is_symlink(sec) || !it->is_regular_file(sec)) continue;
      if (it->path().filename() == kImportMarker) continue;
      copy_list.push_back(it->path());
      total_bytes += it->file_size(sec);
    }
    file_count = static_cast<int>(copy_list.size());
  } else {
    uint64_t size = 0;
    if (!CheckPackageFile(source.path, error, size)) return fail_import(result, error);
    if (!reader.Open(source.path, error)) return fail_import(result, error);
    for (const char* name : kRequiredGameFiles) {
      if (!reader.Find(name)) {
        return fail_import(result, std::string("This package does not contain ") + name +
                                       ". It may be damaged or incomplete.");
      }
    }
    platform::Sha256Hasher hasher;
    bool hashed = reader.Extract(
        *reader.Find("default.xex"),
        [&](const uint8_t* bytes, uint64_t length) {
          hasher.Add(bytes, static_cast<size_t>(length));
          return true;
        },
        error);
    if (!hashed) return fail_import(result, error);
    std::string digest = hasher.HexDigest();
    SetupLog("default.xex SHA-256 " + digest);
    if (!MatchesExpectedDigest(digest)) {
      return fail_import(result,
                         "This Tamberlyn Q88 package carries a different build of the game program than the "
                         "one this port was made from, so it cannot be used. Nothing was changed.");
    }
    total_bytes = reader.TotalFileBytes();
    for (const auto& entry : reader.entries()) {
      if (!entry.isFolder) ++file_count;
    }
  }

  if (cancel.load()) return cancel_import(result);
  // The margin keeps the disk from filling up to the last byte while the
  // data is written and the menus are patched.
  if (std::optional<uint64_t> free = platform::FreeBytes(paths.resources);
      free && *free < total_bytes + kSpaceMargin) {
    return fail_import(result, "There is not enough free disk space here. " + space_needed(total_bytes) + "; " +
                                   FormatMegabytes(*free) + " is free.");
  }

  ReportProgress(progress, 5, kImporting, ProgressDetail(0, file_count, 0, total_bytes));
  ImportProgress counter(total_bytes, file_count, progress);

  if (!from_package) {
    for (const fs::path& file : copy_list) {
      fs::path target = paths.importStaging / RelativePath(file, data);
      platform::CreateSharedFolders(target.parent_path());
      if (!CopyFileChunked(file, target, &cancel, [&](uint64_t n) { counter.Add(n); })) {
        if (cancel.load()) return cancel_import(result);
        return fail_import(result, "Could not copy " + file.string() + " (" + cause() + ").");
      }
      counter.FileDone();
    }
  } else {
    std::string buffer;
    buffer.reserve(kWriteBuffer + 4096);
    for (const auto& entry : reader.entries()) {
      fs::path target = paths.importStaging / entry.path;
      if (entry.isFolder) {
        platform::CreateSharedFolders(target);
        continue;
      }
      platform::CreateSharedFolders(target.parent_path());
      platform::OutFile out;
      if (!out.Open(target)) return fail_import(result, "Could not write " + target.string() + " (" + cause() + ").");
      bool writes_good = true;
      int write_error = 0;
      WriteSink sink{out, buffer, writes_good, write_error, counter, cancel};
      std::string extract_error;
      bool extracted = reader.Extract(entry, std::ref(sink), extract_error);
      sink.flush();
      out.StartWriteback();
      if (!out.Close() && writes_good) {
        writes_good = false;
        write_error = errno;
      }
      if (cancel.load()) return cancel_import(result);
      if (extracted && writes_good) {
        counter.FileDone();
        continue;
      }
      // A write that failed stops the extraction through the sink: its cause
      // is the failure, with the room the import needs when the disk is full.
      if (!writes_good) {
        std::string text = "Could not write " + target.string() + " (" + platform::WriteFailureCause(write_error) + ").";
        if (write_error == ENOSPC || write_error == EDQUOT) text += " " + space_needed(total_bytes) + ".";
        return fail_import(result, text);
      }
      if (!extract_error.empty()) return fail_import(result, extract_error);
      return fail_import(result, "Could not unpack " + entry.path + ".");
    }
    reader.Close();
  }

  if (cancel.load()) return cancel_import(result);
  ReportProgress(progress, 88, "CHECKING THE GAME DATA", "Verifying the imported files\u2026");
  for (const char* name : kRequiredGameFiles) {
    if (!platform::IsFile(paths.importStaging / name)) {
      return fail_import(result, std::string("After importing, ") + name + " is missing.");
    }
  }
  if (!MatchesExpectedDigest(Sha256File(paths.importStaging / "default.xex"))) {
    return fail_import(result,
                       "The imported default.xex does not match the package. The disk may be failing; try again.");
  }

  ReportProgress(progress, 92, "PREPARING THE MENUS", "PC SETTINGS, EXIT GAME and LAN wording");
  SetupLog(PatchMenuText(paths.importStaging));
  // The data goes to disk before the marker says the import finished, so a
  // power cut never leaves a marked folder with missing contents.
  if (!flush_staged_tree(paths.importStaging) ||
      !WriteFileAtomic(paths.importStaging / kImportMarker, marker_text(source))) {
    return fail_import(result, "Could not write to resources/.import (" + cause() + ").");
  }
  if (cancel.load()) return cancel_import(result);

  ReportProgress(progress, 96, "MOVING THE GAME DATA INTO PLACE", "");
  platform::RemoveTree(paths.assetsPrevious);
  if (platform::Exists(paths.assetsPrevious)) {
    return fail_import(result, std::string(kPreviousLeft) + " Nothing was changed.");
  }
  // Recorded before the game data goes in: an import cut off after that
  // leaves the carry-over to the next start, which would otherwise play on
  // (and write its default settings into) a saves folder without them.
  const fs::path carry_record = paths.resources / kCarryOverRecordName;
  const bool carry_recorded = platform::Exists(carry_record);
  if (!carryFrom.empty() && !RecordCarryOver(paths, carryFrom)) {
    return fail_import(result, "Could not write resources/" + std::string(kCarryOverRecordName) + " (" + cause() +
                                   "). Nothing was changed.");
  }
  auto forget_carry_over = [&] {
    if (!carry_recorded) platform::RemoveFile(carry_record);
  };
  if (platform::IsFolder(paths.assets) && !platform::RenameNoReplace(paths.assets, paths.assetsPrevious)) {
    forget_carry_over();
    return fail_import(result,
                       "The old game data in resources/assets could not be replaced. Close anything using "
                       "it and try again.");
  }
  if (!platform::RenameNoReplace(paths.importStaging, paths.assets)) {
    if (platform::IsFolder(paths.assetsPrevious)) platform::RenameNoReplace(paths.assetsPrevious, paths.assets);
    forget_carry_over();
    return fail_import(result, "The imported game data could not be moved into resources/assets.");
  }
  cleanup.keep = true;
  platform::RemoveTree(paths.assetsPrevious);
  CreateSavesFolder(paths, paths.saves);
  CarryOver carried;
  if (!carryFrom.empty() || platform::Exists(paths.resources / kCarryOverRecordName))
    carried = CarryOverUserFiles(paths, carryFrom);
  result.note = carried.message;
  result.incomplete = !carried.whole;
  if (platform::Exists(paths.assetsPrevious)) {
    // Game data another user imported before this import made its folders
    // open to the installation's users.
    SetupLog(kPreviousLeft);
    result.note += (result.note.empty() ? "" : "\n") + std::string(kPreviousLeft);
  }
  // The previous install's settings, once they can be copied, rather than
  // the defaults in their place.
  if (!carried.settingsLeft) WriteDefaultSettings(paths);
  ReportProgress(progress, 100, "READY FOR DUTY", "");
  SetupLog("Import finished.");
  result.ok = true;
  return result;
}

}  // namespace

bool GameRunningFromHere(const Paths& paths) { return platform::ProgramIsRunning(paths.gameExe); }

ImportResult Import(const Paths& paths, const Source& source, const fs::path& carryFrom,
                    const std::atomic<bool>& cancel, const ImportProgressFn& progress) {
  try {
    return run_import(paths, source, carryFrom, cancel, progress);
  } catch (const std::exception& e) {
    // The staging folder is gone by now (its clean-up ran while unwinding).
    ImportResult result;
    return fail_import(result, std::string("The import stopped on an unexpected error (") + e.what() + ").");
  }
}

}  // namespace tb::launcher
