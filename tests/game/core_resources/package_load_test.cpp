/*
 * Loads well-formed packages in both byte orders, packed and stored, and follows them through
 * symbol lookup, the walk over their entries and their release. The named-resource tests cover the
 * layers above the load: type handlers, log lines, name length, completion routines and the
 * fallback record. The last group drives StartPackageLoad with an object whose routines do the
 * opening, reading, expanding and closing. A package stays allocated until ReleasePackage or
 * ForEachRegisteredEntry hands it back, so tests that count live blocks release it first.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "consolelib/crt.h"
#include "consolelib/file_io.h"
#include "debug_menu/debug_menu.h"
#include "debug_menu/menu_drawing.h"
#include "scene/scene.h"
#include "core_resources/core_resources.h"
#include "game_resource_startup/resource_startup.h"
#include "game/core_resources/package_bench.h"
#include "support/block_encoder.h"
#include "render_models/render_models.h"
#include "image_constants.h"

// The routines of an asynchronous load's object, as the game hands them.
TB_DECLARE_GUEST(TestAsyncOpen, 0x0000C040)
TB_DECLARE_GUEST(TestAsyncRead, 0x0000C050)
TB_DECLARE_GUEST(TestAsyncDecompress, 0x0000C060)
TB_DECLARE_GUEST(TestAsyncClose, 0x0000C070)

namespace {

using namespace tb::test;
using rex::Load32;
using rex::PPCContext;
using rex::Store32;

constexpr uint32_t kHandleWord = 0x30E00000;  // the caller's file-handle word
constexpr uint32_t kOutWord = 0x30E00010;
constexpr uint32_t kEntryWord = 0x30E00020;

void put_field(std::vector<uint8_t>& data, size_t at, uint32_t v, bool console) {
  PutPackageWord(data, at, v, console);
}

// Two entries of the test type in the default section, a large blob in a
// physical-memory section that the first entry points into, and fields of
// the second entry written in the file's order.
PackageSpec standard_spec(PackageSpec spec, bool compress_sections) {
  // The byte order is taken from the spec passed in, so console_order has to be set before this
  // call. Setting it later would leave the fields in the wrong order.
  bool console = spec.console_order;
  std::vector<uint8_t> entries(64, 0);
  std::memcpy(entries.data(), "tex", 4);
  std::memcpy(entries.data() + 32, "tex", 4);
  put_field(entries, 8, 16, console);  // pointer: offset 16 in the blob
  put_field(entries, 32 + 8, 0x11223344, console);
  // The halfword is written by hand so that both files mean 0xA1B2: A1 B2 in the console's order,
  // B2 A1 in the other.
  entries[32 + 12] = console ? 0xA1 : 0xB2;
  entries[32 + 13] = console ? 0xB2 : 0xA1;
  for (int k = 0; k < 3; ++k) put_field(entries, 32 + 16 + 4 * k, 0x01020300u + k, console);
  auto blob = TextLikeData(9000, 21);
  spec.sections = {
      {PackageBench::kDefaultName, 4, entries, compress_sections && false, 0},
      {PackageBench::kPhysicalName, 7, blob, compress_sections, 0},
      {"aux", 3, TextLikeData(3000, 22), compress_sections, 0},
  };
  // The routines that take a symbol number count these from 1 by position; 0x100 to 0x400 are only
  // the ids stored with them.
  spec.symbols = {{0x100, 1, 0, 32}, {0x200, 1, 32, 32}, {0x300, 2, 0, 9000}, {0x400, 3, 0, 3000}};
  // The three words after the first two fields through the second table.
  spec.swaps[0] = {{2, 1, 4, 0, {8}}, {2, 1, 2, 0, {12}}};
  // Three words with a stride of 4, starting at 16: offsets 16, 20 and 24, all inside the 32-byte
  // entry.
  spec.swaps[1] = {{2, 3, 4, 4, {16}}};
  // The word at 8 of symbol 1 is relocated against symbol 3. It holds 16 in the file and the
  // blob's address plus 16 after the load.
  spec.fixups[0] = {{1, 3, {8}}};
  // Trailer bytes make the table region big enough to be packed.
  spec.p_bytes = {1, 2, 3};
  spec.q_bytes = TextLikeData(3000, 23);
  return spec;
}

// The parameters are, in order: console byte order, packed sections, packed regions, and read
// granularity.
class PackageLoadTest : public PackageBench,
                        public ::testing::WithParamInterface<std::tuple<bool, bool, bool, uint32_t>> {};

TEST_P(PackageLoadTest, LoadsWalksAndReleases) {
  auto [console, compress_sections, compress_regions, granularity] = GetParam();
  PackageSpec spec = Spec();
  spec.console_order = console;
  spec.compress_regions = compress_regions;
  // The first read is worked out from 120 bytes, whichever of the two sizes the header has.
  spec.header_size = granularity >= 128 ? 128 : 120;
  spec = standard_spec(spec, compress_sections);
  auto built = BuildPackage(spec);
  auto word = [&](size_t at) {
    uint32_t v = 0;
    // Assembles the word in the file's own order: the first byte is the highest in a console file
    // and the lowest in the other.
    for (int i = 0; i < 4; ++i) v |= uint32_t(built.bytes[at + i]) << (console ? 24 - 8 * i : 8 * i);
    return v;
  };
  if (compress_regions) {
    // Makes sure the packed size at 96 really is below the full size at 80; otherwise the packed
    // cases would run without testing expansion.
    ASSERT_LT(word(96), word(80)) << "region 0 packed";
  }
  uint32_t name = GuestString(WriteFile("data\\pkg.bin", built.bytes));

  std::vector<std::pair<uint32_t, uint32_t>> reads;
  // Notes the offset and size asked for, then does the real read. The offset comes from the
  // overlapped structure, and the number of bytes obtained goes to the word the caller named,
  // which is how a short last read becomes known.
  Double(tb::slots::SystemFileRead, [&](PPCContext& c, uint8_t* b) {
    uint32_t off = Load32(b, c.r7.u32 + tb::fileio::kOverlappedOffset);
    reads.push_back({off, c.r5.u32});
    uint32_t got = 0;
    bool ok = tb::fileio::ReadFile(b, c.r3.u32, c.r4.u32, c.r5.u32, off, true, &got);
    Store32(b, c.r6.u32, got);
    c.r3.u64 = ok;
  });

  auto r = Call(tb::slots::RegistryLookupByName, {name, 0, kHandleWord, kOutWord, granularity});
  ASSERT_FALSE(r.stopped);
  ASSERT_EQ(r.u32(), 0u);
  uint32_t handle = ReadU32(kOutWord);
  EXPECT_EQ(ReadU32(handle + 16) & 0x801u, 0x801u);
  EXPECT_EQ(ReadU32(tb::kLoadsInProgress), 0u);
  EXPECT_EQ(tb::fileio::OpenHandleCount(), 0u);

  // Strict streaming: consecutive reads of multiples of the granularity.
  uint32_t a = granularity > 1 ? granularity : 1;
  ASSERT_FALSE(reads.empty());
  // 120 rounded up to the granularity: 2048 gives 2048, 16 gives 128, 1 gives 120. A granularity
  // of 0 counts as 1.
  EXPECT_EQ(reads[0].second, (120 + a - 1) / a * a);
  for (size_t i = 1; i < reads.size(); ++i) {
    // Compares with the size asked for, not the size obtained. No read may skip bytes, repeat them
    // or go back.
    EXPECT_EQ(reads[i].first, reads[i - 1].first + reads[i - 1].second);
    EXPECT_EQ(reads[i].second % a, 0u);
  }

  auto sym = [&](uint32_t n) { return Call(tb::slots::SymbolAddress, {handle, n}).u32(); };
  uint32_t a1 = sym(1), a2 = sym(2), a3 = sym(3), a4 = sym(4);
  // One past the last symbol answers 0 and not an address.
  EXPECT_EQ(sym(5), 0u);
  EXPECT_EQ(a2, a1 + 32);
  // A section's alignment is a power of two: the physical section asks for 7, and 2 to the 7th is
  // 128.
  EXPECT_EQ(a3 % 128, 0u);
  EXPECT_EQ(ReadString(a1), "tex");
  std::vector<uint8_t> blob(9000), aux(3000);
  rex::ReadBytes(base(), a3, blob.data(), blob.size());
  rex::ReadBytes(base(), a4, aux.data(), aux.size());
  EXPECT_EQ(blob, spec.sections[1].data);
  EXPECT_EQ(aux, spec.sections[2].data);
  // Relocated pointer and fields in the console's order.
  EXPECT_EQ(ReadU32(a1 + 8), a3 + 16);
  EXPECT_EQ(ReadU32(a2 + 8), 0x11223344u);
  EXPECT_EQ(ReadU16(a2 + 12), 0xA1B2u);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(ReadU32(a2 + 16 + 4 * k), 0x01020300u + k);

  // Entries from the last to the first, then nothing.
  EXPECT_EQ(Call(tb::slots::RegistryEntryCount, {handle}).u32(), 2u);
  // The position of the walk is kept with the package, so the same call moves on each time. Once
  // the entries are used up it writes 0.
  Call(tb::slots::RegistryNextEntry, {handle, kEntryWord});
  EXPECT_EQ(ReadU32(kEntryWord), a2);
  Call(tb::slots::RegistryNextEntry, {handle, kEntryWord});
  EXPECT_EQ(ReadU32(kEntryWord), a1);
  Call(tb::slots::RegistryNextEntry, {handle, kEntryWord});
  EXPECT_EQ(ReadU32(kEntryWord), 0u);

  Call(tb::slots::ReleasePackage, {handle});
  EXPECT_EQ(LiveBlocks(), 0u);
  EXPECT_EQ(BadFrees(), 0u);
}

// Eight chosen combinations, not the full product. Granularities 0, 1 and 16 are smaller than the
// 120 bytes of the first read, 512 and 2048 larger.
INSTANTIATE_TEST_SUITE_P(OrdersAndGranularities, PackageLoadTest,
                         ::testing::Values(std::make_tuple(true, false, false, 2048u),
                                           std::make_tuple(false, false, false, 2048u),
                                           std::make_tuple(true, true, false, 2048u),
                                           std::make_tuple(false, true, true, 2048u),
                                           std::make_tuple(true, true, true, 16u),
                                           std::make_tuple(false, false, true, 1u),
                                           std::make_tuple(true, false, false, 0u),
                                           std::make_tuple(false, true, false, 512u)));

class NamedResourceTest : public PackageBench {
 protected:
  std::string WriteStandard(const std::string& file) {
    PackageSpec spec = standard_spec(Spec(), true);
    return WriteFile(file, BuildPackage(spec).bytes);
  }
};

TEST_F(NamedResourceTest, FindHandsEveryEntryToItsTypeAndReleaseFreesAll) {
  uint32_t name = GuestString(WriteStandard("pkg.bin"));
  WriteU32(kEntryWord, 0xAAAA);
  Call(tb::slots::FindNamedResource, {name, kOutWord, kEntryWord});
  uint32_t handle = ReadU32(kOutWord);
  ASSERT_NE(handle, 0u);
  ASSERT_EQ(handler_->count(), 2u);
  // A type handler gets the context string first and the entry's address second.
  EXPECT_EQ(ReadString(uint32_t(handler_->calls[0].r[0])), "ctx");
  uint32_t first = Call(tb::slots::SymbolAddress, {handle, 1}).u32();
  // The walk runs backwards, so the second call is for symbol 1.
  EXPECT_EQ(handler_->calls[1].r[1], first);
  EXPECT_EQ(ReadU32(kEntryWord), first);  // the last entry taken

  // The walk above used the entry cursor up: releasing finds no entries
  // left, and hands back every block.
  Call(tb::slots::ForEachRegisteredEntry, {handle});
  EXPECT_EQ(release_->count(), 0u);
  EXPECT_EQ(LiveBlocks(), 0u);
  EXPECT_EQ(BadFrees(), 0u);
}

TEST_F(NamedResourceTest, ReleaseOfAnUnwalkedPackageReleasesEachEntry) {
  uint32_t name = GuestString(WriteStandard("pkg.bin"));
  ASSERT_EQ(Call(tb::slots::RegistryLookupByName, {name, 0, kHandleWord, kOutWord, 2048}).u32(), 0u);
  uint32_t handle = ReadU32(kOutWord);
  uint32_t second = Call(tb::slots::SymbolAddress, {handle, 2}).u32();
  Call(tb::slots::ForEachRegisteredEntry, {handle});
  ASSERT_EQ(release_->count(), 2u);
  // This package was loaded by the lookup alone, which does not walk it. Both entries are
  // therefore still to be released, the last one first.
  EXPECT_EQ(release_->calls[0].r[0], second);
  EXPECT_EQ(release_->calls[0].r[1], second);
  // Besides the type's own release routine, each entry also goes through FreeToOwningHeap once.
  EXPECT_EQ(owner_free_->count(), 2u);
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(NamedResourceTest, HandlerAnsweringNonzeroStopsTheWalk) {
  uint32_t name = GuestString(WriteStandard("pkg.bin"));
  // Takes the place of the double from SetUp that answers 0, the value that lets the walk go on.
  Double(tb::slots::TestTypeHandler, [](PPCContext& c, uint8_t*) { c.r3.u64 = 7; });
  WriteU32(kEntryWord, 0xAAAA);
  Call(tb::slots::FindNamedResource, {name, kOutWord, kEntryWord});
  EXPECT_NE(ReadU32(kOutWord), 0u);
  // An entry its handler refused is not reported, so the word keeps what the caller had in it. The
  // package itself stays loaded and is handed out, which is why it has to be released below.
  EXPECT_EQ(ReadU32(kEntryWord), 0xAAAAu);
  Call(tb::slots::ForEachRegisteredEntry, {ReadU32(kOutWord)});
}

TEST_F(NamedResourceTest, UnknownNameClearsTheResourceWordOnly) {
  WriteU32(kOutWord, 0x1234);
  WriteU32(kEntryWord, 0xAAAA);
  LogCapture log;
  Call(tb::slots::FindNamedResource, {GuestString("game:\\missing.bin"), kOutWord, kEntryWord});
  EXPECT_TRUE(log.Contains("Resources: 'game:\\missing.bin' is not in the game data"));
  // A file that is not there is told once, as news, not as a damaged file.
  std::vector<std::string> told;
  for (const std::string& line : log.lines())
    if (line.find("Resources:") != std::string::npos) told.push_back(line);
  ASSERT_EQ(told.size(), 1u);
  // A captured line begins with its level and a bar.
  EXPECT_EQ(told[0].rfind("info|", 0), 0u) << told[0];
  EXPECT_EQ(ReadU32(kOutWord), 0u);
  // The entry word is written only when an entry has been taken, so a caller must not read it as a
  // sign of failure; the resource word is the one that is cleared.
  EXPECT_EQ(ReadU32(kEntryWord), 0xAAAAu);
  EXPECT_EQ(LiveBlocks(), 0u);
  EXPECT_EQ(ReadU32(tb::kLoadsInProgress), 0u);

  // An empty name names no file: nothing is told of it.
  LogCapture quiet;
  WriteU32(kOutWord, 0x1234);
  Call(tb::slots::FindNamedResource, {GuestString(""), kOutWord, kEntryWord});
  EXPECT_EQ(ReadU32(kOutWord), 0u);
  for (const std::string& line : quiet.lines()) EXPECT_EQ(line.find("Resources:"), std::string::npos) << line;
}

// A file that is there but cannot be used is a warning naming the file and
// what is wrong with it.
TEST_F(NamedResourceTest, AFileThatCannotBeUsedIsWarnedOfWithWhy) {
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"short.bin", std::vector<uint8_t>(4, 0x5A), "is cut short or damaged"},
      {"other.bin", std::vector<uint8_t>(4096, 0x5A), "is not a resource package"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    // WriteFile returns the guest name, and the log line has to quote exactly that.
    const std::string path = WriteFile(c.file, c.bytes);
    Call(tb::slots::FindNamedResource, {GuestString(path), kOutWord, kEntryWord});
    EXPECT_EQ(ReadU32(kOutWord), 0u) << c.file;
    std::vector<std::string> told;
    for (const std::string& line : log.lines())
      if (line.find("Resources:") != std::string::npos) told.push_back(line);
    ASSERT_EQ(told.size(), 1u) << c.file;
    const std::string want = "Resources: '" + path + "' " + c.why + " (error bits 0x";
    EXPECT_EQ(told[0].rfind("warning|", 0), 0u) << told[0];
    EXPECT_NE(told[0].find(want), std::string::npos) << told[0];
    EXPECT_TRUE(told[0].ends_with("); it is left out")) << told[0];
  }
}

TEST_F(NamedResourceTest, LookupUsesTheFirst256Characters) {
  std::string stem(249, 'n');
  WriteStandard(stem + ".bin");  // 6 + 249 + 4 = 259 characters as a guest path
  std::string full = "game:\\" + stem + ".bin";
  // Cut to 256 characters the name loses its final "bin", and no file is called that.
  Call(tb::slots::FindNamedResource, {GuestString(full), kOutWord, kEntryWord});
  EXPECT_EQ(ReadU32(kOutWord), 0u) << "only 256 characters take part";
  std::string short_stem(246, 'm');
  WriteStandard(short_stem + ".bin");  // exactly 256
  // 6 + 246 + 4 = 256 characters, so nothing is cut off.
  Call(tb::slots::FindNamedResource, {GuestString("game:\\" + short_stem + ".bin"), kOutWord, kEntryWord});
  ASSERT_NE(ReadU32(kOutWord), 0u);
  Call(tb::slots::ForEachRegisteredEntry, {ReadU32(kOutWord)});
  EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(NamedResourceTest, SectionSymbolKeyTakesOneEntryOff) {
  PackageSpec spec = standard_spec(Spec(), false);
  // Symbol 1 now stands for the section itself. The count falls from 2 to 1, and the walk gives
  // symbol 2 and then ends.
  spec.sections[0].own_symbol = 1;
  uint32_t name = GuestString(WriteFile("own.bin", BuildPackage(spec).bytes));
  ASSERT_EQ(Call(tb::slots::RegistryLookupByName, {name, 0, kHandleWord, kOutWord, 2048}).u32(), 0u);
  uint32_t handle = ReadU32(kOutWord);
  EXPECT_EQ(Call(tb::slots::RegistryEntryCount, {handle}).u32(), 1u);
  Call(tb::slots::RegistryNextEntry, {handle, kEntryWord});
  EXPECT_EQ(ReadU32(kEntryWord), Call(tb::slots::SymbolAddress, {handle, 2}).u32());
  Call(tb::slots::RegistryNextEntry, {handle, kEntryWord});
  EXPECT_EQ(ReadU32(kEntryWord), 0u) << "the section's own symbol is no entry";
  Call(tb::slots::ReleasePackage, {handle});
  EXPECT_EQ(LiveBlocks(), 0u);
}

// The lookup counts a load begun and hands its arguments on; the reader
// expands packed data itself only when one is installed and the caller asks
// for no granularity, and a granularity that is no power of two reads bytewise.
TEST_F(NamedResourceTest, LookupHandsItsArgumentsOnWithTheReadersFlagAndGranularity) {
  struct Case {
    uint32_t reader, granularity_arg, flags, granularity;
  };
  constexpr uint32_t kExpands = tb::kStatReaderExpands;
  // Granularities 0 and 1 both mean none, and only those two let an installed reader set the flag.
  // 3 and 2049 also fall back to 1, but without the flag, because the caller did ask for a
  // granularity.
  const Case kCases[] = {
      {0, 0, 0, 1},        {0, 1, 0, 1},    {0, 2, 0, 2},         {5, 0, kExpands, 1}, {5, 1, kExpands, 1},
      {5, 2, 0, 2},        {5, 3, 0, 1},    {5, 2048, 0, 2048},   {5, 2049, 0, 1},
  };
  // With the load itself doubled, the arguments can be plain marker values, and 0x5A5A shows that
  // its answer is passed back unchanged.
  auto& start = DoubleReturning(tb::slots::StartPackageLoad, 0x5A5A);
  for (const Case& c : kCases) {
    const std::string at = std::to_string(c.reader) + "/" + std::to_string(c.granularity_arg);
    WriteU32(tb::kIoReadDecompressWord, c.reader);
    WriteU32(tb::kLoadsInProgress, 3);
    // One recorder serves all the cases, so old calls must go before the count is compared with 1.
    start.calls.clear();
    EXPECT_EQ(Call(tb::slots::RegistryLookupByName, {0x111, 0x222, 0x333, 0x444, c.granularity_arg}).u32(), 0x5A5Au)
        << at;
    // The lookup only counts up. Counting down is left to the load, which does not run here.
    EXPECT_EQ(ReadU32(tb::kLoadsInProgress), 4u) << at;
    ASSERT_EQ(start.count(), 1u) << at;
    const auto& r = start.last().r;
    // The first argument is the object of asynchronous routines; 0 selects the plain load.
    EXPECT_EQ(r[0], 0u) << at;
    EXPECT_EQ(r[1], 0x111u) << at;
    EXPECT_EQ(r[2], 0x222u) << at;
    EXPECT_EQ(r[3], 0x333u) << at;
    EXPECT_EQ(r[4], 0x444u) << at;
    EXPECT_EQ(r[5], c.flags) << at;
    EXPECT_EQ(r[6], c.granularity) << at;
    EXPECT_EQ(r[7], 0u) << at;
  }
}

TEST_F(NamedResourceTest, CompletionRoutineHearsTheResult) {
  auto& done = Double(tb::slots::TestCompletion);
  uint32_t name = GuestString(WriteStandard("pkg.bin"));
  uint32_t completion = tb::slots::TestCompletion.guest_address();
  ASSERT_EQ(Call(tb::slots::RegistryLookupByName, {name, completion, kHandleWord, kOutWord, 2048}).u32(), 0u);
  ASSERT_EQ(done.count(), 1u);
  // The routine hears the package handle, the address of the caller's file-handle word, and the
  // error bits.
  EXPECT_EQ(done.last().r[0], ReadU32(kOutWord));
  EXPECT_EQ(done.last().r[1], kHandleWord);
  EXPECT_EQ(done.last().r[2], 0u);
  Call(tb::slots::ReleasePackage, {ReadU32(kOutWord)});

  Call(tb::slots::RegistryLookupByName, {GuestString("game:\\nope"), completion, kHandleWord, kOutWord, 2048});
  ASSERT_EQ(done.count(), 2u);
  // A failed load still calls the routine once, with 0 in place of a package.
  EXPECT_EQ(done.last().r[0], 0u);
  EXPECT_EQ(done.last().r[2], tb::kErrOpen);
}

// The release hands each block back with the context the load was given,
// not the completion routine beside it in the handle.
TEST_F(NamedResourceTest, ReleaseFreesEveryBlockWithTheLoadsContext) {
  // The routine's address and the context are different values, so freeing with the wrong one of
  // the two would show.
  Double(tb::slots::TestCompletion);
  uint32_t name = GuestString(WriteStandard("pkg.bin"));
  ASSERT_EQ(Call(tb::slots::RegistryLookupByName,
                 {name, tb::slots::TestCompletion.guest_address(), kHandleWord, kOutWord, 2048})
                .u32(),
            0u);
  // Doubled only after the load, so the records hold the release's calls alone. These doubles free
  // nothing.
  auto& frees = Double(tb::slots::IoFreeCallback);
  auto& physical = Double(tb::slots::IoPhysicalFreeCallback);
  Call(tb::slots::ReleasePackage, {ReadU32(kOutWord)});
  ASSERT_GT(frees.count(), 0u);
  ASSERT_GT(physical.count(), 0u);
  for (const auto* r : {&frees, &physical})
    for (const auto& c : r->calls) EXPECT_EQ(c.r[0], kHandleWord);
  EXPECT_EQ(frees.last().r[1], ReadU32(kOutWord)) << "the handle goes last";
  // A zero handle is nothing to release, whatever lies at address 0 (here
  // a handle that owns itself).
  rex::FillBytes(base(), 0, 0, 512);
  // 16 is where a handle keeps its flags. With all bits set there, a release that failed to stop
  // at 0 would start freeing.
  WriteU32(16, 0xFFFFFFFF);
  frees.calls.clear();
  physical.calls.clear();
  Call(tb::slots::ReleasePackage, {0});
  EXPECT_EQ(frees.count(), 0u);
  EXPECT_EQ(physical.count(), 0u);
  EXPECT_EQ(ReadU32(16), 0xFFFFFFFFu);
}

TEST_F(NamedResourceTest, PackageWithoutSectionsLoads) {
  PackageSpec spec = Spec();
  uint32_t name = GuestString(WriteFile("empty.bin", BuildPackage(spec).bytes));
  ASSERT_EQ(Call(tb::slots::RegistryLookupByName, {name, 0, kHandleWord, kOutWord, 2048}).u32(), 0u);
  uint32_t handle = ReadU32(kOutWord);
  EXPECT_EQ(Call(tb::slots::RegistryEntryCount, {handle}).u32(), 0u);
  // With no symbols in the package, even number 1 is past the end and answers 0.
  EXPECT_EQ(Call(tb::slots::SymbolAddress, {handle, 1}).u32(), 0u);
  Call(tb::slots::ReleasePackage, {handle});
  EXPECT_EQ(LiveBlocks(), 0u);
}

// An alignment byte of 32 or more asks for no alignment: the section loads
// as one of alignment 0 would.
TEST_F(NamedResourceTest, ASectionAlignmentOf32OrMoreIsNoAlignment) {
  // The byte is an exponent, and 31 is the largest that still fits a 32-bit address. 32 is the
  // first value beyond it and 255 the last a byte can hold.
  for (uint8_t alignment : {32, 255}) {
    PackageSpec spec = standard_spec(Spec(), false);
    spec.sections[2].alignment = alignment;
    uint32_t name = GuestString(WriteFile("aligned.bin", BuildPackage(spec).bytes));
    ASSERT_EQ(Call(tb::slots::RegistryLookupByName, {name, 0, kHandleWord, kOutWord, 2048}).u32(), 0u)
        << int(alignment);
    uint32_t handle = ReadU32(kOutWord);
    std::vector<uint8_t> aux(3000);
    rex::ReadBytes(base(), Call(tb::slots::SymbolAddress, {handle, 4}).u32(), aux.data(), aux.size());
    EXPECT_EQ(aux, spec.sections[2].data) << int(alignment);
    Call(tb::slots::ReleasePackage, {handle});
    EXPECT_EQ(LiveBlocks(), 0u) << int(alignment);
  }
}

TEST_F(NamedResourceTest, PointerFixupsOutOfRangeLeaveTheWord) {
  PackageSpec spec = standard_spec(Spec(), false);
  // Entry 1: +8 points at 16 in the blob (fixed), +12 holds 9000 (the blob's
  // size: not inside it), +28 is the entry's last word (fixed), +30 is a
  // word that would cross the entry's end.
  PutPackageWord(spec.sections[0].data, 12, 9000, true);
  PutPackageWord(spec.sections[0].data, 28, 5, true);
  // The entry is 32 bytes long. A word at 28 ends at 32 and fits; words at 30 and 31 would end at
  // 34 and 35. The value 9000 at offset 12 is refused because offsets inside the blob run from 0
  // to 8999.
  spec.fixups[0] = {{1, 3, {8, 12, 28, 30, 31}}};
  uint32_t name = GuestString(WriteFile("fix.bin", BuildPackage(spec).bytes));
  ASSERT_EQ(Call(tb::slots::RegistryLookupByName, {name, 0, kHandleWord, kOutWord, 2048}).u32(), 0u);
  uint32_t handle = ReadU32(kOutWord);
  uint32_t a1 = Call(tb::slots::SymbolAddress, {handle, 1}).u32();
  uint32_t a3 = Call(tb::slots::SymbolAddress, {handle, 3}).u32();
  EXPECT_EQ(ReadU32(a1 + 8), a3 + 16);
  EXPECT_EQ(ReadU32(a1 + 12), 9000u);
  EXPECT_EQ(ReadU32(a1 + 28), a3 + 5);
  // The second entry begins right here, and a word written at 30 or 31 would have spoiled its
  // name.
  EXPECT_EQ(ReadString(a1 + 32), "tex");
  Call(tb::slots::ReleasePackage, {handle});
}

TEST_F(NamedResourceTest, OpenNamedResourceLoadsFallsBackOrReports) {
  constexpr uint32_t kRecord = 0x30D00000, kFallback = 0x30D01000;
  auto& scene = Double(tb::slots::LoadSceneResource);
  auto& message = Double(tb::slots::DebugMenuAddMessage);
  // Answers 0 and writes no text; the test looks only at the arguments.
  auto& format = DoubleReturning(tb::slots::CrtSnprintf, 0);
  WriteString(tb::kResourceNotFoundFormat, "no %S");

  uint32_t name = GuestString(WriteStandard("pkg.bin"));
  EXPECT_EQ(Call(tb::slots::OpenNamedResource, {kRecord, name, 0}).u32(), kRecord);
  // The record holds a constant at 0, the package at 4, the entry at 8, the scene at 12 and the
  // name from 16 on.
  EXPECT_EQ(ReadU32(kRecord), tb::kConst3074);
  ASSERT_NE(ReadU32(kRecord + 8), 0u);
  ASSERT_EQ(scene.count(), 1u);
  EXPECT_EQ(scene.last().r[0], ReadU32(kRecord + 8));
  EXPECT_EQ(scene.last().r[1], kRecord + 12);
  EXPECT_EQ(scene.last().r[2], tb::kGameMemoryCallbacks);
  EXPECT_EQ(ReadString(kRecord + 16), "game:\\pkg.bin");
  // The same record is used again below and its package word overwritten, so the package has to be
  // released now or its blocks would stay live.
  Call(tb::slots::ForEachRegisteredEntry, {ReadU32(kRecord + 4)});

  WriteU32(kFallback + 8, 0x1111);
  WriteU32(kFallback + 12, 0x2222);
  uint32_t missing = GuestString("game:\\gone.bin");
  EXPECT_EQ(Call(tb::slots::OpenNamedResource, {kRecord, missing, kFallback}).u32(), kRecord);
  EXPECT_EQ(ReadU32(kRecord + 4), 0u);
  // With a fallback the entry and the scene are copied from its record. The package word stays 0,
  // since this record owns no package, and no message is shown.
  EXPECT_EQ(ReadU32(kRecord + 8), 0x1111u);
  EXPECT_EQ(ReadU32(kRecord + 12), 0x2222u);
  EXPECT_EQ(message.count(), 0u);
  // A name longer than the field fills it and keeps a terminator in its last byte.
  const std::string long_name = "game:\\" + std::string(300, 'q') + ".bin";
  Call(tb::slots::OpenNamedResource, {kRecord, GuestString(long_name), kFallback});
  EXPECT_EQ(ReadString(kRecord + 16), long_name.substr(0, tb::kNamedResourceNameCapacity - 1));

  // Reported, and still the record is what the caller gets back.
  EXPECT_EQ(Call(tb::slots::OpenNamedResource, {kRecord, missing, 0}).u32(), kRecord);
  EXPECT_EQ(ReadU32(kRecord + 8), 0u);
  ASSERT_EQ(format.count(), 1u);
  EXPECT_EQ(format.last().r[1], tb::kNotFoundMessageSize);
  EXPECT_EQ(format.last().r[2], tb::kResourceNotFoundFormat);
  // The name reaches the formatter as 16-bit characters, to match the %S in the format.
  EXPECT_EQ(ReadU16(uint32_t(format.last().r[3])), uint16_t('g'));
  ASSERT_EQ(message.count(), 1u);
  // The buffer that was formatted into is the one shown.
  EXPECT_EQ(message.last().r[0], format.last().r[0]);
  EXPECT_EQ(LiveBlocks(), 0u);
}

// A load through an object of asynchronous routines: the object opens the
// file, each stage hands its read or expansion to the object's routine with
// the stage that goes on, and the object closes the file and counts the load
// out; the package is the one the plain load makes.
class AsyncLoadTest : public PackageBench {
 protected:
  static constexpr uint32_t kObject = 0x30E00100;
  static constexpr uint32_t kIo = kHandleWord;

  struct Step {
    // For a read, a and b are the file offset and the byte count; for an expansion, the packed and
    // unpacked sizes; for an open, both are 0.
    std::string what;
    uint32_t io, a, b;
    bool operator==(const Step&) const = default;
  };

  // The object's routines over the file's bytes; `open_fails` and
  // `read_fails` make them answer a failure.
  void UseObject(const std::vector<uint8_t>& bytes) {
    WriteU32(kObject + tb::kAsyncOpen, tb::slots::TestAsyncOpen.guest_address());
    WriteU32(kObject + tb::kAsyncRead, tb::slots::TestAsyncRead.guest_address());
    WriteU32(kObject + tb::kAsyncReadDecompress, 0);  // the reader expands nothing in these loads
    WriteU32(kObject + tb::kAsyncDecompress, tb::slots::TestAsyncDecompress.guest_address());
    WriteU32(kObject + tb::kAsyncClose, tb::slots::TestAsyncClose.guest_address());
    WriteU32(kObject + tb::kAsyncCounter, 5);
    Double(tb::slots::TestAsyncOpen, [this](PPCContext& c, uint8_t* b) {
      // (io, name, next, handle)
      steps.push_back({"open", c.r3.u32, 0, 0});
      opened = ReadString(c.r4.u32);
      // Kept so that the later routines can confirm they are given the same handle, and so that
      // the test can use the package.
      handle = c.r6.u32;
      // The next stage is called from inside this routine, with a nonzero last argument for
      // failure. The whole load therefore runs nested, and it is over when Start returns.
      tb::CallRoutine(c, b, c.r5.u32, {kObject, c.r6.u32, open_fails ? 1u : 0u});
    });
    // Holds a reference to the caller's bytes, not a copy: the vector given to UseObject must
    // outlive the load.
    Double(tb::slots::TestAsyncRead, [this, &bytes](PPCContext& c, uint8_t* b) {
      // (io, offset, count, dest, next, handle)
      const uint32_t offset = c.r4.u32, count = c.r5.u32;
      steps.push_back({"read", c.r3.u32, offset, count});
      EXPECT_EQ(c.r8.u32, handle);
      // A read that reaches past the end of the file delivers only the bytes there are, and still
      // reports success.
      const size_t n = offset < bytes.size() ? std::min<size_t>(count, bytes.size() - offset) : 0;
      rex::WriteBytes(b, c.r6.u32, bytes.data() + offset, n);
      tb::CallRoutine(c, b, c.r7.u32, {kObject, c.r8.u32, read_fails ? 1u : 0u});
    });
    Double(tb::slots::TestAsyncDecompress, [this](PPCContext& c, uint8_t* b) {
      // (io, source, packed, dest, unpacked, next, handle): the plain expansion, then on.
      steps.push_back({"expand", c.r3.u32, c.r5.u32, c.r7.u32});
      EXPECT_EQ(c.r9.u32, handle);
      // The arguments are copied first because the call to the plain expansion goes through the
      // same registers, and the next routine and the handle are needed after it.
      const uint32_t io = c.r3.u32, source = c.r4.u32, packed = c.r5.u32, dest = c.r6.u32, unpacked = c.r7.u32;
      const uint32_t next = c.r8.u32, h = c.r9.u32;
      const uint32_t r = tb::CallRoutine(c, b, Load32(b, tb::kIoDecompressWord), {io, source, packed, dest, unpacked});
      tb::CallRoutine(c, b, next, {kObject, h, r});
    });
    // Doubling again starts a new record, which is why the loops can expect a count of 1 each time
    // round.
    closed = &Double(tb::slots::TestAsyncClose);
    done = &Double(tb::slots::TestCompletion);
  }
  void Start(uint32_t name) {
    WriteU32(kOutWord, 0);
    // Goes straight to the load, past the lookup that would raise kLoadsInProgress; the object's
    // own counter is the one to watch.
    Call(tb::slots::StartPackageLoad,
         {kObject, name, tb::slots::TestCompletion.guest_address(), kIo, kOutWord, 0, 2048, 0});
  }

  std::vector<Step> steps;
  std::string opened;  // the name the object was asked to open
  uint32_t handle = 0;
  bool open_fails = false, read_fails = false;
  CallRecorder* closed = nullptr;
  CallRecorder* done = nullptr;
};

TEST_F(AsyncLoadTest, LoadsThroughTheObjectsRoutines) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "stored");
    steps.clear();
    PackageSpec spec = Spec();
    spec.compress_regions = compressed;
    spec = standard_spec(spec, compressed);
    const auto built = BuildPackage(spec);
    const uint32_t name = GuestString(WriteFile(compressed ? "data\\packed.bin" : "data\\stored.bin", built.bytes));
    UseObject(built.bytes);
    uint32_t plain_reads = 0;
    // Counts the call and answers failure, so a load that slipped back to the plain read could not
    // succeed unnoticed.
    Double(tb::slots::SystemFileRead, [&](PPCContext& c, uint8_t*) {
      ++plain_reads;
      c.r3.u64 = 0;
    });
    Start(name);

    EXPECT_EQ(plain_reads, 0u) << "every read goes through the object";
    ASSERT_EQ(done->count(), 1u);
    EXPECT_EQ(done->last().r[0], handle);
    EXPECT_EQ(done->last().r[2], 0u);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(ReadU32(kOutWord), handle);
    EXPECT_EQ(Call(tb::slots::PackageLoaded, {handle}).u32(), tb::kStatLoaded);
    EXPECT_EQ(tb::View<tb::PackageHandle>(base(), handle).errors, 0u) << "nothing went wrong after the load either";
    ASSERT_EQ(closed->count(), 1u);
    EXPECT_EQ(closed->last().r[0], kIo);
    // UseObject sets 5, so 4 means counted out exactly once.
    EXPECT_EQ(ReadU32(kObject + tb::kAsyncCounter), 4u) << "the object counts the load out";
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0], (Step{"open", kIo, 0, 0}));
    EXPECT_EQ(opened, ReadString(name));
    uint32_t next_offset = 0, expansions = 0;
    for (size_t i = 1; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].io, kIo) << i;
      // An expansion has no place in the file and must not disturb the expected offset.
      if (steps[i].what == "expand") {
        ++expansions;
        continue;
      }
      // The expected offset starts at 0, so the first read has to begin with the file's first
      // byte.
      EXPECT_EQ(steps[i].a, next_offset) << "reads follow each other, step " << i;
      next_offset = steps[i].a + steps[i].b;
    }
    EXPECT_GT(next_offset, 0u);
    // Expansions must occur in the packed round and must not in the stored one.
    EXPECT_EQ(expansions > 0, compressed);

    auto sym = [&](uint32_t n) { return Call(tb::slots::SymbolAddress, {handle, n}).u32(); };
    const uint32_t a1 = sym(1), a3 = sym(3), a4 = sym(4);
    EXPECT_EQ(ReadString(a1), "tex");
    std::vector<uint8_t> blob(9000), aux(3000);
    rex::ReadBytes(base(), a3, blob.data(), blob.size());
    rex::ReadBytes(base(), a4, aux.data(), aux.size());
    EXPECT_EQ(blob, spec.sections[1].data);
    EXPECT_EQ(aux, spec.sections[2].data);
    EXPECT_EQ(ReadU32(a1 + 8), a3 + 16) << "relocated";
    Call(tb::slots::ReleasePackage, {handle});
    EXPECT_EQ(LiveBlocks(), 0u);
  }
  EXPECT_EQ(BadFrees(), 0u);
}

// A load through the object that fails closes the file through the object,
// counts the load out there, and tells the completion routine why.
TEST_F(AsyncLoadTest, AFailedLoadClosesThroughTheObjectAndSaysWhy) {
  PackageSpec spec = standard_spec(Spec(), true);
  auto good = BuildPackage(spec).bytes;
  auto bad = good;
  // Only the first byte changes, so opening and reading still succeed and the load fails on the
  // header's contents.
  bad[0] ^= 0xFF;
  const struct {
    const char* what;
    const std::vector<uint8_t>* bytes;
    bool open_fails, read_fails;
    uint32_t errors;
  } cases[] = {
      {"the open fails", &good, true, false, tb::kErrOpen},
      {"the header's read fails", &good, false, true, tb::kErrHeaderRead},
      {"no package", &bad, false, false, tb::kErrBadHeader},
  };
  uint32_t counter = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    steps.clear();
    const uint32_t name = GuestString(WriteFile(std::string("data\\") + c.what + ".bin", *c.bytes));
    UseObject(*c.bytes);
    open_fails = c.open_fails;
    read_fails = c.read_fails;
    // Must follow UseObject, which writes 5. The value goes 5, 8, 11, so a number left over from
    // the case before cannot pass for the right answer.
    WriteU32(kObject + tb::kAsyncCounter, counter);
    Start(name);
    ASSERT_EQ(done->count(), 1u);
    // A failed load gives 0 for the package, whichever stage it failed in.
    EXPECT_EQ(done->last().r[0], 0u);
    EXPECT_EQ(done->last().r[1], kIo);
    EXPECT_EQ(done->last().r[2], c.errors);
    // The object is asked to close even when its open failed, unlike the plain load, which does
    // not call the close routine for a missing file.
    ASSERT_EQ(closed->count(), 1u);
    EXPECT_EQ(closed->last().r[0], kIo);
    EXPECT_EQ(ReadU32(kObject + tb::kAsyncCounter), counter - 1);
    EXPECT_EQ(LiveBlocks(), 0u);
    counter += 3;
  }
}

}  // namespace
