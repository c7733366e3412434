// The unpacker's cost over zlib's own inflate: the same archive of 32
// deflated entries of 1 MiB each, walked with every check (names, sizes,
// CRC-32) against the bare inflate of each entry into a buffer.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/update/zip_builder.h"
#include "update/zip_reader.h"

namespace {

constexpr int kEntries = 32;
constexpr size_t kEntrySize = 1 << 20;

// Text-like data: words from a small vocabulary, so it compresses as a
// program's resources and licences would (about 3:1).
std::string entry_data(int seed) {
  static const char* kWords[] = {"update", "release", "program ", "file", "\n", "licence", "0x82", "tamberlyn",
                                 "folder", "runtime ", "version", "1.0", " ", "data", "=", "check"};
  std::string text;
  text.reserve(kEntrySize);
  // The text depends only on the seed, so each run builds the same archive. The + 1 gives seed 0 a
  // starting value of 1.
  uint32_t x = static_cast<uint32_t>(seed) * 2654435761u + 1;
  while (text.size() < kEntrySize) {
    x = x * 1664525u + 1013904223u;
    // The top four bits give 0 to 15, one index for each of the 16 words. A change to the list's
    // length needs a change to this shift.
    text += kWords[x >> 28];
    // The low byte is zero once in 256 steps, and a number is then added that repeats far less
    // than the words do.
    if ((x & 0xFF) == 0) text += std::to_string(x);
  }
  // The last word can run past the end, so the text is cut to exactly kEntrySize.
  text.resize(kEntrySize);
  return text;
}

// `deflated` holds the same texts as `zip`, in the same order, as bare streams, so both sides of
// the comparison unpack equal data.
struct Archive {
  std::vector<uint8_t> zip;
  std::vector<std::string> deflated;
};

const Archive& archive() {
  static const Archive built = [] {
    Archive a;
    tb::test::ZipSpec spec;
    for (int i = 0; i < kEntries; ++i) {
      spec.entries.push_back({"Tamberlyn Q88/resources/runtime/file" + std::to_string(i), entry_data(i)});
      a.deflated.push_back(tb::test::RawDeflate(spec.entries.back().data));
    }
    a.zip = tb::test::BuildZip(spec);
    return a;
  }();
  return built;
}

void BM_WalkZip(benchmark::State& state) {
  const Archive& a = archive();
  for (auto _ : state) {
    std::string error;
    // The callback only keeps the data from being optimised away, so the time measured is the
    // walk's own.
    bool ok = tb::launcher::WalkZip(a.zip, [](const tb::launcher::ZipEntryInfo&, std::vector<uint8_t>& data) {
      benchmark::DoNotOptimize(data.data());
      return true;
    }, error);
    if (!ok) state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntries * kEntrySize);
}
BENCHMARK(BM_WalkZip)->Unit(benchmark::kMillisecond);

void BM_ZlibInflateOnly(benchmark::State& state) {
  const Archive& a = archive();
  // One buffer serves all entries and is allocated outside the loop. It is exactly one entry long,
  // so a single inflate call can finish the stream.
  std::vector<uint8_t> out(kEntrySize);
  for (auto _ : state) {
    for (const std::string& entry : a.deflated) {
      z_stream stream{};
      // Negative window bits select raw deflate, with no zlib header or checksum, which is the
      // form zip entries use.
      inflateInit2(&stream, -MAX_WBITS);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.data()));
      stream.avail_in = static_cast<uInt>(entry.size());
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      // Z_STREAM_END means the whole stream was unpacked; a full buffer or damaged data gives
      // another result. inflateEnd runs in either case and frees the stream's state.
      if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
      inflateEnd(&stream);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntries * kEntrySize);
}
BENCHMARK(BM_ZlibInflateOnly)->Unit(benchmark::kMillisecond);

void BM_UnpackZipToDisk(benchmark::State& state) {
  const Archive& a = archive();
  // The process id keeps two runs at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("tb-bench-zip-" + std::to_string(::getpid()));
  for (auto _ : state) {
    std::string error;
    if (!tb::launcher::UnpackZip(a.zip, folder, error)) state.SkipWithError(error.c_str());
  }
  // The folder goes only after the loop, so from the second iteration on each unpack meets it as
  // the previous one left it.
  std::filesystem::remove_all(folder);
  // The rate counts unpacked bytes, 32 MiB per iteration, as in the other two benchmarks, so the
  // three can be compared.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntries * kEntrySize);
}
BENCHMARK(BM_UnpackZipToDisk)->Unit(benchmark::kMillisecond);

}  // namespace
