// The import of a 1 GiB package against reading and hashing the same file
// alone: the import should cost at most about 1.2 times the plain read.
// The import flushes only what it wrote: beside another program's unflushed
// writes on the same disk it should cost about the same.
// The package is made in a temporary folder (TB_BENCH_DIR, else the
// system's) when the first benchmark starts and removed at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/paths.h"
#include "import/game_identity.h"
#include "import/import.h"
#include "launcher/support/console_package_writer.h"
#include "platform/files.h"
#include "platform/sha256.h"

namespace {

namespace fs = std::filesystem;
using namespace tb::launcher;

constexpr size_t kFileSize = 16u << 20;
// 1 GiB of game data; 32 MiB in the test command's short run (TB_BENCH_SMOKE).
const int kFiles = std::getenv("TB_BENCH_SMOKE") ? 2 : 64;

struct Fixture {
  fs::path folder;
  fs::path package;
  Paths paths;

  Fixture() {
    const char* dir = std::getenv("TB_BENCH_DIR");
    folder = fs::path(dir && *dir ? dir : fs::temp_directory_path().string()) /
             ("tb_import_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    package = folder / "game.pkg";
    std::string xex = test::PatternBytes(kFileSize, 1);
    {
      test::PackageLayout layout;
      layout.titleId = 0x4D5307E6;
      test::ConsolePackageWriter writer(layout);
      writer.AddPath("default.xex", xex);
      writer.AddPath("ArcadeInfo.xml", "<arcade/>");
      writer.AddPath("music.xwb", "m");
      writer.AddPath("sfx.xwb", "s");
      writer.AddPath("files/loc/english/title/default.str", test::ExpectedDefaultStr());
      std::string chunk = test::PatternBytes(kFileSize, 2);
      for (int i = 1; i < kFiles; ++i) writer.AddPath("files/data/part" + std::to_string(i) + ".bin", chunk, i % 2);
      std::string bytes = writer.Build();
      std::ofstream(package, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    GameIdentity id;
    id.titleId = 0x4D5307E6;
    id.packagePrefix = "4D5307E6";
    id.expectedXexDigest = test::Sha256Hex(xex);
    SetGameIdentity(id);
    fs::path root = folder / "install";
    test::WriteFile(root / "resources" / "runtime" / kGameFileName, "game");
    paths = BuildPathsFor(root / kLauncherFileName);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ReadAndHashPackage(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    platform::InFile in;
    in.Open(f.package, true);
    platform::Sha256Hasher hash;
    for (int64_t n; (n = in.Read(buffer.data(), buffer.size())) > 0;) hash.Add(buffer.data(), static_cast<size_t>(n));
    benchmark::DoNotOptimize(hash.HexDigest());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(f.package)));
}
BENCHMARK(BM_ReadAndHashPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor of any import: the same bytes read, written and flushed.
void BM_CopyAndFlushPackage(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    platform::InFile in;
    in.Open(f.package, true);
    platform::OutFile out;
    out.Open(f.folder / "copy.bin");
    for (int64_t n; (n = in.Read(buffer.data(), buffer.size())) > 0;) out.Write(buffer.data(), static_cast<size_t>(n));
    out.Sync();
    out.Close();
    platform::RemoveFile(f.folder / "copy.bin");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(f.package)));
}
BENCHMARK(BM_CopyAndFlushPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ImportPackage(benchmark::State& state) {
  Fixture& f = fixture();
  std::atomic<bool> cancel{false};
  Source source{SourceKind::Package, f.package, 0};
  for (auto _ : state) {
    ImportResult result = Import(f.paths, source, {}, cancel, {});
    if (!result.ok) state.SkipWithError(result.message.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(f.package)));
}
BENCHMARK(BM_ImportPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A busy machine: before each import another program's file (the argument
// in MiB) is written and left unflushed on the same file system. Flushing
// the whole file system would wait for it; the import flushes only its own.
void BM_ImportPackageBesideOtherWrites(benchmark::State& state) {
  Fixture& f = fixture();
  std::atomic<bool> cancel{false};
  Source source{SourceKind::Package, f.package, 0};
  std::string chunk = test::PatternBytes(16u << 20, 3);
  for (auto _ : state) {
    state.PauseTiming();
    {
      platform::OutFile other;
      other.Open(f.folder / "other.bin");
      for (int64_t i = 0; i < state.range(0) / 16; ++i) other.Write(chunk.data(), chunk.size());
    }
    state.ResumeTiming();
    ImportResult result = Import(f.paths, source, {}, cancel, {});
    if (!result.ok) state.SkipWithError(result.message.c_str());
    state.PauseTiming();
    platform::RemoveFile(f.folder / "other.bin");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(f.package)));
}
BENCHMARK(BM_ImportPackageBesideOtherWrites)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
