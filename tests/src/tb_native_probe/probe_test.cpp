#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "console_d3d/console_d3d.h"
#include "rex/cvar.h"
#include "rex/function_table.h"
#include "support/guest_bench.h"
#include "tb_native_probe/probe.h"
#include "tb_native_probe/probe_logs.h"
#include "tb_native_probe/guest_readers.h"
#include "support/scratch_folder.h"
#include <fstream>
#include <sstream>

namespace {

namespace p = tb::probe;

class ProbeTest : public tb::test::GuestBench {
 protected:
  void SetUp() override {
    GuestBench::SetUp();
    p::ResetProbeLogs();
    p::SetProgramFolder(folder_.path());
    Switch(0);
    p::TakeFrameCounts();
  }
  void TearDown() override {
    Switch(0);
    p::TakeFrameCounts();
    p::ResetProbeLogs();
    p::SetProgramFolder({});
    GuestBench::TearDown();
  }
  // The setting as given, taken over at the next swap.
  void Switch(uint8_t on) {
    p::SettingValue() = on;
    p::SwapHook();
  }
  std::string Read(const char* name) {
    std::ifstream in(p::ProbeFolder() / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  tb::test::ScratchFolder folder_;
  void Hook(size_t index, std::initializer_list<uint32_t> regs) {
    rex::PPCContext c{};
    unsigned r = 3;
    for (uint32_t v : regs) c.gpr(r++).u64 = v;
    p::Hook(index, c);
  }
};

TEST_F(ProbeTest, OffCountsNothing) {
  for (int i = 0; i < 5; ++i) {
    Hook(p::kDrawIndexedVertices, {0, 4, 0, 0, 300});
    Hook(p::kSetTexture, {});
  }
  const auto counts = p::TakeFrameCounts();
  EXPECT_EQ(counts.calls[p::kDrawIndexedVertices], 0u);
  EXPECT_EQ(counts.statistics.draws, 0u);
}

TEST_F(ProbeTest, IndexedDrawAddsItsStatisticsAndOddTypesGoToBucketZero) {
  Switch(1);
  p::TakeFrameCounts();
  Hook(p::kDrawIndexedVertices, {0, 4, 0, 0, 300});
  auto s = p::TakeFrameCounts();
  EXPECT_EQ(s.calls[p::kDrawIndexedVertices], 1u);
  EXPECT_EQ(s.statistics.draws, 1u);
  EXPECT_EQ(s.statistics.draws_indexed, 1u);
  EXPECT_EQ(s.statistics.indices, 300u);
  EXPECT_EQ(s.statistics.vertices, 0u);
  EXPECT_EQ(s.statistics.buckets[4], 1u);
  for (uint32_t type : {8u, 13u, 0u}) Hook(p::kDrawVertices, {0, type, 0, 12});
  Hook(p::kBeginVertices, {0, 7, 9});
  s = p::TakeFrameCounts();
  EXPECT_EQ(s.statistics.buckets[0], 3u);
  EXPECT_EQ(s.statistics.buckets[7], 1u);
  EXPECT_EQ(s.statistics.vertices, 3u * 12 + 9);
  EXPECT_EQ(s.statistics.draws, 4u);
}

TEST_F(ProbeTest, RenderTargetIndexFourIsDepthAndShaderEventsAreMadeNotSet) {
  Switch(1);
  Hook(p::kSetRenderTarget, {0, 4});
  Hook(p::kSetRenderTarget, {0, 3});
  Hook(p::kSetDepthStencilSurface, {});
  Hook(p::kBeginTiling, {0, 0, 6});
  // Each entry that makes a shader counts once; setting one counts nothing.
  for (size_t index : {p::kSetPixelShaderHeader, p::kRegisterVertexShader, p::kCreatePixelShader,
                       p::kCreateVertexShader, p::kCompileShader, p::kSetPixelShader, p::kSetVertexShader}) {
    Hook(index, {});
  }
  const auto s = p::TakeFrameCounts().statistics;
  EXPECT_EQ(s.rt_sets, 1u);
  EXPECT_EQ(s.ds_sets, 2u);
  EXPECT_EQ(s.tiles, 6u);
  EXPECT_EQ(s.shader_events, 5u);
}

TEST_F(ProbeTest, TwoThreadsBothCount) {
  Switch(1);
  p::TakeFrameCounts();
  auto run = [this] {
    for (int i = 0; i < 10000; ++i) Hook(p::kSetTexture, {});
  };
  std::thread a(run), b(run);
  a.join();
  b.join();
  EXPECT_EQ(p::TakeFrameCounts().calls[p::kSetTexture], 20000u);
}

TEST_F(ProbeTest, NothingCountsBeforeTheFirstSwapAndTheFirstFrameEndOpensTheFiles) {
  p::SettingValue() = 1;
  Hook(p::kCreatePixelShader, {});
  EXPECT_TRUE(p::ProbeFolder().empty());
  EXPECT_TRUE(p::SwapHook());
  EXPECT_EQ(p::ProbeFolder().parent_path(), folder_.path() / "logs");
  EXPECT_EQ(p::ProbeFolder().filename().string().rfind("native_probe_", 0), 0u);
  p::SwapHook();  // flushes nothing yet: read after closing
  const auto dir = p::ProbeFolder();
  p::ResetProbeLogs();
  std::ifstream counts(dir / "counts.csv");
  std::stringstream text;
  text << counts.rdbuf();
  EXPECT_EQ(text.str(), "frame,name,count\n0,D3DDevice_Swap,1\n1,D3DDevice_Swap,1\n");
  std::ifstream frames(dir / "frames.csv");
  std::string header, row;
  std::getline(frames, header);
  std::getline(frames, row);
  EXPECT_EQ(header.substr(0, 9), "frame,ms,");
  EXPECT_EQ(row.substr(0, 2), "0,");
  EXPECT_EQ(row.substr(row.find(',', 2)), ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "shaders"));
  // Off: the swap writes nothing and counts nothing.
  p::SettingValue() = 0;
  EXPECT_FALSE(p::SwapHook());
  EXPECT_EQ(p::TakeFrameCounts().calls[p::kSwap], 0u);
}

TEST_F(ProbeTest, FramesZeroAndThreeHundredSample) {
  EXPECT_TRUE(p::SampleFrame());
  p::SettingValue() = 1;
  for (int frame = 0; frame < 301; ++frame) {
    p::SwapHook();
    if (frame == 0 || frame == 298) {
      EXPECT_FALSE(p::SampleFrame()) << frame;
    }
    if (frame == 299) {
      EXPECT_TRUE(p::SampleFrame());
    }
  }
  EXPECT_EQ(p::ProbeFrame(), 301u);
  EXPECT_FALSE(p::SampleFrame());
}

TEST_F(ProbeTest, FolderNamesTakeASuffixAndFieldsAreQuoted) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 19;
  t.tm_hour = 21;
  t.tm_min = 5;
  t.tm_sec = 9;
  const auto logs = folder_.path() / "logs";
  const auto first = p::NewProbeFolder(logs, t);
  EXPECT_EQ(first.filename(), "native_probe_20261219_210509");
  std::filesystem::create_directories(first);
  EXPECT_EQ(p::NewProbeFolder(logs, t).filename(), "native_probe_20261219_210509_2");
  EXPECT_EQ(p::CsvField("plain"), "plain");
  EXPECT_EQ(p::CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(p::CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(p::CsvField("two\nlines"), "\"two\nlines\"");
}

TEST_F(ProbeTest, TheBooleanTextsTurnItOnOrOffAndOthersAreRefused) {
  uint8_t v = 7;
  for (const char* on : {"1", "yes", "true", "TRUE", "on"}) {
    EXPECT_TRUE(p::ParseProbeText(on, v));
    EXPECT_EQ(v, 1) << on;
  }
  for (const char* off : {"0", "false", "Off", "no"}) {
    EXPECT_TRUE(p::ParseProbeText(off, v));
    EXPECT_EQ(v, 0) << off;
  }
  for (const char* refused : {"yes ", "", "2"}) {
    v = 7;
    EXPECT_FALSE(p::ParseProbeText(refused, v)) << refused;
    EXPECT_EQ(v, 7) << refused;
  }
  // The usage text shows the setting off by default.
  const auto info = rex::cvar::GetFlagInfo("tb_native_probe");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->default_value, "false");
  // The same texts through the settings registry, as the settings file gives them.
  EXPECT_TRUE(rex::cvar::SetFlagByName("tb_native_probe", "yes"));
  EXPECT_EQ(p::SettingValue().load(), 1);
  EXPECT_FALSE(rex::cvar::SetFlagByName("tb_native_probe", "maybe"));
  EXPECT_EQ(p::SettingValue().load(), 1) << "a refused text keeps the value";
  EXPECT_EQ(*rex::cvar::GetFlagByName("tb_native_probe"), "true");
  EXPECT_TRUE(rex::cvar::SetFlagByName("tb_native_probe", "0"));
  EXPECT_EQ(p::SettingValue().load(), 0);
  EXPECT_EQ(*rex::cvar::GetFlagByName("tb_native_probe"), "false");
}

TEST_F(ProbeTest, HooksStandBeforeTheDeclaredFunctionsAndUnknownNamesNeverCount) {
  EXPECT_GT(p::InstallProbeHooks(), 0u);
  EXPECT_EQ(p::InstallProbeHooks(), p::InstallProbeHooks());  // once only
  EXPECT_EQ(p::EntryAddress(p::kDrawIndexedVertices), tb::slots::D3DDevice_DrawIndexedVertices.guest_address());
  EXPECT_EQ(p::EntryAddress(p::kD3dEntryCount), 0u);
  EXPECT_EQ(p::EntryAddress(257), tb::slots::D3DDevice_SetRenderTargetThunk.guest_address());  // _Thunk
  Switch(1);
  p::TakeFrameCounts();
  // Device 0: the stand-in ignores the call, the hook has counted it.
  Call(tb::slots::D3DDevice_DrawIndexedVertices, {0, 4, 0, 0, 30});
  const auto s = p::TakeFrameCounts();
  EXPECT_EQ(s.calls[p::kDrawIndexedVertices], 1u);
  EXPECT_EQ(s.statistics.indices, 30u);
  // The game's swap runs the frame end: the frame advances and the swap's
  // count goes to the file, not to the next frame.
  const uint64_t frame = p::ProbeFrame();
  Call(tb::slots::D3DDevice_Swap, {0, 0, 0});
  EXPECT_EQ(p::ProbeFrame(), frame + 1);
  EXPECT_EQ(p::TakeFrameCounts().calls[p::kSwap], 0u);
  // and takes the setting over, as the test's own swap does.
  p::SettingValue() = 0;
  Call(tb::slots::D3DDevice_Swap, {0, 0, 0});
  EXPECT_EQ(p::ProbeEnabled(), 0);
  EXPECT_EQ(p::ProbeFrame(), frame + 1);
}

// Entry i's counter, hook and file rows all go by the table's row i.
TEST(ProbeNames, EachHookedEntryNamesItsFunctionAndEveryRowHasADistinctName) {
  const struct {
    size_t index;
    const char* name;
  } kHooked[] = {
      {0, "D3DTexture_UnlockRect"},
      {p::kSetTexture, "D3DDevice_SetTexture"},
      {p::kSetPixelShaderHeader, "XGSetPixelShaderHeader"},
      {p::kSetPixelShader, "D3DDevice_SetPixelShader"},
      {p::kRegisterVertexShader, "XGRegisterVertexShader"},
      {p::kSetVertexShader, "D3DDevice_SetVertexShader"},
      {p::kCreatePixelShader, "D3DDevice_CreatePixelShader"},
      {p::kCreateVertexShader, "D3DDevice_CreateVertexShader"},
      {p::kSetRenderTarget, "D3DDevice_SetRenderTarget"},
      {p::kSetDepthStencilSurface, "D3DDevice_SetDepthStencilSurface"},
      {257, "D3DDevice_SetRenderTarget_Thunk"},
      {p::kResolve, "D3DDevice_Resolve"},
      {p::kSwap, "D3DDevice_Swap"},
      {p::kBeginVertices, "D3DDevice_BeginVertices"},
      {p::kDrawVertices, "D3DDevice_DrawVertices"},
      {p::kDrawIndexedVertices, "D3DDevice_DrawIndexedVertices"},
      {p::kDrawIndexedTessellatedVertices, "D3DDevice_DrawIndexedTessellatedVertices"},
      {p::kQueryIssue, "D3DQuery_Issue"},
      {p::kBeginTiling, "D3DDevice_BeginTiling"},
      {p::kCompileShader, "D3DXCompileShader"},
      {p::kD3dEntryCount - 1, "Game_RawPacketWriter"},
  };
  for (const auto& h : kHooked) {
    ASSERT_NE(p::kD3dNames[h.index].name, nullptr) << h.index;
    EXPECT_STREQ(p::kD3dNames[h.index].name, h.name) << h.index;
  }
  std::set<std::string_view> names;
  for (size_t i = 0; i < p::kD3dEntryCount; ++i) {
    ASSERT_NE(p::kD3dNames[i].name, nullptr) << i;
    EXPECT_TRUE(names.insert(p::kD3dNames[i].name).second) << p::kD3dNames[i].name;
  }
}

// A counter is hooked inside the game's code or nowhere; a name the tree
// places takes that function's address.
TEST_F(ProbeTest, EveryEntryResolvesInsideTheGameCodeOrToNothing) {
  size_t placed = 0;
  for (size_t i = 0; i < p::kD3dEntryCount; ++i) {
    const uint32_t address = p::EntryAddress(i);
    EXPECT_TRUE(address == 0 || (address >= 0x82000000u && address < 0x830F0000u))
        << p::kD3dNames[i].name << " at " << std::hex << address;
    // The table's own address stands, even where the tree declares the name unplaced.
    if (p::kD3dNames[i].address != 0) {
      EXPECT_EQ(address, p::kD3dNames[i].address) << p::kD3dNames[i].name;
    }
    const auto* slot = rex::FindGuestSlot(p::kD3dNames[i].name);
    if (slot != nullptr && slot->guest_address() != 0) {
      ++placed;
      EXPECT_EQ(address, slot->guest_address()) << p::kD3dNames[i].name;
    }
  }
  EXPECT_GT(placed, 0u);
}

TEST_F(ProbeTest, GuestReadersStayInsideTheirWindow) {
  uint8_t* b = base();
  WriteU32(0x40001000, 0x11223344);
  EXPECT_EQ(p::ReadGuestWord(b, 0x40001000), 0x11223344u);
  EXPECT_EQ(p::ReadGuestWord(b, 0), 0u);
  // From 0xE0000000 the mapping lies one page further, as guest memory has it.
  WriteU32(0xE0000010, 0xCAFEF00D);
  EXPECT_EQ(p::ReadGuestWord(b, 0xE0000010), 0xCAFEF00Du);
  WriteU32(0xE0000000, 0x5EEDF00D);
  EXPECT_EQ(p::ReadGuestWord(b, 0xE0000000), 0x5EEDF00Du);
  EXPECT_EQ(b[0xE0000010ull + 4096], 0xCA);
  uint8_t buffer[8];
  EXPECT_FALSE(p::ReadGuestBytes(b, buffer, 0xDFFFFFFC, 8));  // crosses into the high window
  EXPECT_FALSE(p::ReadGuestBytes(b, buffer, 0xDFFFFFFF, 2));  // by one byte
  EXPECT_TRUE(p::ReadGuestBytes(b, buffer, 0xDFFFFFFF, 1));
  EXPECT_TRUE(p::ReadGuestBytes(b, buffer, 0xDFFFFFF8, 8));
  EXPECT_FALSE(p::ReadGuestBytes(b, buffer, 0xFFFFFFFC, 8));  // past the space
  EXPECT_FALSE(p::ReadGuestBytes(nullptr, buffer, 0x40001000, 4));
  WriteString(0x40002000, std::string(80, 'a'));
  EXPECT_EQ(p::ReadGuestCString(b, 0x40002000).size(), 64u);
  b[0xFFFFFFFEull + 4096] = 'x';
  b[0xFFFFFFFFull + 4096] = 'y';
  b[0x100000000ull + 4096] = 'z';  // past the space: never read
  EXPECT_EQ(p::ReadGuestCString(b, 0xFFFFFFFE), "xy");
}

TEST_F(ProbeTest, ControlFlowCountEndsAtTheFirstExecSlot) {
  // One pair: an exec-end of 2 instructions at slot 1, then the program.
  WriteU32(0x40003000, 1 | (2u << 12));
  WriteU32(0x40003004, 2u << 12);
  WriteU32(0x40003008, 0);
  EXPECT_EQ(p::CfMicrocodeDwords(base(), 0x40003000), 9u);
  // Without an ending exec there is no program.
  WriteU32(0x40003004, 1u << 12);
  EXPECT_EQ(p::CfMicrocodeDwords(base(), 0x40003000), 0u);
  // A null address is no program, even where the words past it would read as one:
  // an exec-end of 2 instructions at slot 1 in the pair's second instruction.
  WriteU32(4, (1u << 16) | (2u << 28));
  WriteU32(8, 2u << 28);
  EXPECT_EQ(p::CfMicrocodeDwords(base(), 0), 0u);
}

// Captures: rows read back once the files are closed.
class ProbeCaptureTest : public ProbeTest {
 protected:
  void SetUp() override {
    ProbeTest::SetUp();
    Switch(1);  // frame 0's end opens the files
    dir_ = p::ProbeFolder();
  }
  void Run(size_t index, std::initializer_list<uint32_t> regs) {
    rex::PPCContext c{};
    unsigned r = 3;
    for (uint32_t v : regs) c.gpr(r++).u64 = v;
    p::Hook(index, c, base());
  }
  std::vector<std::string> Rows(const char* name) {
    p::ResetProbeLogs();
    std::ifstream in(dir_ / name);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
  }
  // A pixel shader object whose container has the given virtual size and 8
  // bytes of microcode.
  void PixelShader(uint32_t object, uint32_t virtual_size) {
    WriteU32(object + 24, kMicrocode);
    WriteU32(object + 40, 0x102A1100);
    WriteU32(object + 44, virtual_size);
    WriteU32(object + 48, 8);
    WriteU32(kMicrocode, 0xAABBCCDD);
    WriteU32(kMicrocode + 4, 0x11223344);
  }
  static constexpr uint32_t kMicrocode = 0x40050000;
  std::filesystem::path dir_;
};

TEST_F(ProbeCaptureTest, AShaderSetTwiceIsRegisteredAndCapturedOnce) {
  PixelShader(0x40010000, 37);
  Run(p::kSetPixelShaderHeader, {0x40010000, kMicrocode});
  Run(p::kSetVertexShader, {0, 0x40010000});  // the other kind: stays pending
  Run(p::kSetPixelShader, {0, 0x40010000});
  Run(p::kSetPixelShader, {0, 0x40010000});
  const auto rows = Rows("microcode.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "1,ps,40010000,40050000,,,,,,registered");
  EXPECT_EQ(rows[1].substr(0, 37), "1,ps,40010000,40050000,102A1100,37,8,");
  EXPECT_EQ(rows[1].substr(rows[1].size() - 12), ",1,container");
}

TEST_F(ProbeCaptureTest, AContainerOfThirtySixIsNotTakenWhole) {
  PixelShader(0x40010000, 36);
  Run(p::kSetPixelShaderHeader, {0x40010000, kMicrocode});
  Run(p::kSetPixelShader, {0, 0x40010000});
  const auto rows = Rows("microcode.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], "1,ps,40010000,40050000,102A1100,36,8,0000000000000000,0,unreadable");
}

// A good container whose microcode runs past the low window: neither part is
// kept, and no program stands at the microcode either.
TEST_F(ProbeCaptureTest, AContainerWithUnreadableMicrocodeKeepsNoBytes) {
  const uint32_t object = 0x40010000;
  WriteU32(object + 24, 0xDFFFFFF0);
  WriteU32(object + 40, 0x102A1100);
  WriteU32(object + 44, 40);
  WriteU32(object + 48, 64);
  Run(p::kSetPixelShaderHeader, {object, 0xDFFFFFF0});
  Run(p::kSetPixelShader, {0, object});
  const auto rows = Rows("microcode.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], "1,ps,40010000,DFFFFFF0,102A1100,40,64,0000000000000000,0,unreadable");
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "shaders"));
}

// Containers of 37 to 65,535 bytes with up to 65,535 bytes of microcode are
// taken whole; one byte more of either is not.
TEST_F(ProbeCaptureTest, TheLargestContainerIsTakenWholeAndOneByteMoreIsNot) {
  const struct {
    uint32_t object, virtual_size, physical_size;
    bool whole;
  } kCases[] = {{0x40010000, 65535, 8, true},
                {0x40030000, 65536, 8, false},
                {0x40060000, 40, 65535, true},
                {0x40070000, 40, 65536, false}};
  for (const auto& c : kCases) {
    PixelShader(c.object, c.virtual_size);
    WriteU32(c.object + 48, c.physical_size);
    Run(p::kSetPixelShaderHeader, {c.object, kMicrocode});
    Run(p::kSetPixelShader, {0, c.object});
  }
  const auto rows = Rows("microcode.csv");
  ASSERT_EQ(rows.size(), 2 * std::size(kCases));
  for (size_t i = 0; i < std::size(kCases); ++i) {
    const auto& c = kCases[i];
    const std::string& row = rows[2 * i + 1];
    EXPECT_TRUE(row.ends_with(c.whole ? ",1,container" : ",0000000000000000,0,unreadable")) << row;
    EXPECT_NE(row.find(fmt::format(",102A1100,{},{},", c.virtual_size, c.physical_size)), std::string::npos) << row;
  }
}

// Microcode at the high window's first byte is shown a page further; at the
// low window's last byte as it is.
TEST_F(ProbeCaptureTest, MicrocodeAtTheHighWindowsStartIsShownAPageFurther) {
  for (const uint32_t code : {0xE0000000u, 0xDFFFFFFFu}) {
    const uint32_t object = code == 0xE0000000u ? 0x40010000 : 0x40020000;
    WriteU32(object + 24, code);
    Run(p::kSetPixelShaderHeader, {object, code});
    Run(p::kSetPixelShader, {0, object});
  }
  const auto rows = Rows("microcode.csv");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1].substr(0, 23), "1,ps,40010000,E0001000,") << rows[1];
  EXPECT_EQ(rows[3].substr(0, 23), "1,ps,40020000,DFFFFFFF,") << rows[3];
}

// A created blob of one byte is kept, and one of 1 MiB; one of none or of a
// byte more than 1 MiB is unreadable.
TEST_F(ProbeCaptureTest, ACreatedBlobOfOneByteIsKeptAndAnEmptyOneIsNot) {
  const uint32_t one = 0x40020000, none = 0x40021000, large = 0x40100000, too_large = 0x40300000;
  WriteU32(one, 0x7A000000);
  WriteU32(one + 4, 1);
  WriteU32(one + 8, 0);
  WriteU32(none + 4, 0);
  WriteU32(none + 8, 0);
  WriteU32(large + 4, (1u << 20) - 8);
  WriteU32(large + 8, 8);
  WriteU32(too_large + 4, (1u << 20) - 7);
  WriteU32(too_large + 8, 8);
  Run(p::kCreatePixelShader, {one});
  Run(p::kCreateVertexShader, {none});
  Run(p::kCreatePixelShader, {large});
  Run(p::kCreatePixelShader, {too_large});
  const auto rows = Rows("shaders.csv");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].rfind("1,create_ps,,,0000000000000000,1048577,", 0), 0u) << rows[3];
  EXPECT_NE(rows[3].find("unreadable"), std::string::npos) << rows[3];
  EXPECT_EQ(rows[2].find("unreadable"), std::string::npos) << rows[2];
  EXPECT_NE(rows[2].find(",1048576,"), std::string::npos) << rows[2];
  EXPECT_EQ(rows[2].rfind("1,create_ps,,,0000000000000000,", 0), std::string::npos) << rows[2];
  // FNV-1a 64 of the byte 0x7A.
  EXPECT_EQ(rows[0].rfind(fmt::format("1,create_ps,,,{:016X},1,", p::Fnv1a64(reinterpret_cast<const uint8_t*>("z"), 1)), 0),
            0u)
      << rows[0];
  EXPECT_EQ(rows[1].rfind("1,create_vs,,,0000000000000000,0,", 0), 0u) << rows[1];
  EXPECT_NE(rows[1].find("unreadable"), std::string::npos) << rows[1];
}

TEST_F(ProbeCaptureTest, ACreatedBlobAndTheSameContainerShareOneFile) {
  // The blob: the container's 40 bytes, then the same 8 bytes of microcode.
  PixelShader(0x40010000, 40);
  const uint32_t blob = 0x40020000;
  for (uint32_t i = 0; i < 40; i += 4) WriteU32(blob + i, ReadU32(0x40010000 + 40 + i));
  WriteU32(blob + 40, 0xAABBCCDD);
  WriteU32(blob + 44, 0x11223344);
  Run(p::kCreatePixelShader, {blob});
  Run(p::kSetPixelShaderHeader, {0x40010000, kMicrocode});
  Run(p::kSetPixelShader, {0, 0x40010000});
  const auto shaders = Rows("shaders.csv");
  const auto microcode = Rows("microcode.csv");
  ASSERT_EQ(shaders.size(), 1u);
  EXPECT_EQ(shaders[0].rfind("1,create_ps,,,", 0), 0u);
  ASSERT_EQ(microcode.size(), 2u);
  EXPECT_EQ(microcode[1].substr(microcode[1].size() - 12), ",0,container");  // seen before
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "shaders")) {
    ++files;
    EXPECT_EQ(e.path().extension(), ".bin");
    EXPECT_EQ(e.path().filename().string().size(), 16u + 4u);
    EXPECT_EQ(std::filesystem::file_size(e.path()), 48u);
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(ProbeCaptureTest, QueriesAreFirstSeenOnceAndResolvedTexturesBindInSampleFrames) {
  WriteU32(0x40030004, 5);
  Run(p::kQueryIssue, {0x40030000, 3});
  Run(p::kQueryIssue, {0x40030000, 1});
  for (int i = 1; i < 300; ++i) p::SwapHook();  // frame 300 samples
  ASSERT_TRUE(p::SampleFrame());
  WriteU32(0x40040000 + 28, 0x12345678);
  Run(p::kResolve, {0, 7, 0x40041000, 0x40040000, 0x40042000, 1, 2});
  Run(p::kSetTexture, {0x40060000, 3, 0x40040000});
  p::SwapHook();
  Run(p::kResolve, {0, 7, 0x40041000, 0x40040000, 0x40042000, 1, 2});  // the next frame: nothing
  Run(p::kSetTexture, {0x40060000, 3, 0x40040000});
  while (!p::SampleFrame()) p::SwapHook();
  Run(p::kSetTexture, {0x40060000, 3, 0x40040000});  // the next sample frame, not resolved in it: nothing
  const auto queries = Rows("queries.csv");
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[0], "1,40030000,5,3,1");
  EXPECT_EQ(queries[1], "1,40030000,5,1,0");
  p::SettingValue() = 0;
  const auto resolves = Rows("resolves.csv");
  ASSERT_EQ(resolves.size(), 2u);
  EXPECT_EQ(resolves[0], "300,0,resolve,00000007,40040000,40041000,40042000,1,2,12345678,00000000,00000000,00000000,"
                         "00000000,00000000");
  EXPECT_EQ(resolves[1].substr(0, 41), "300,1,bind,00000003,40040000,40060000,000");
}

TEST_F(ProbeCaptureTest, ACompiledSourceIsRowedAndKeptUnderItsHash) {
  WriteU32(0x40070000, 0x61000000);  // "a"
  WriteU32(0x40070100, 0x6D61696E);  // "main"
  WriteU32(0x40070104, 0);
  WriteU32(0x40070200, 0x70735F33);  // "ps_3_0"
  WriteU32(0x40070204, 0x5F300000);
  Run(p::kCompileShader, {0x40070000, 1, 0, 0, 0x40070100, 0x40070200});
  // Sources are read below 1 MiB: one byte less is kept, 1 MiB itself is not.
  constexpr uint32_t kLong = 0x40100000, kLimit = 1u << 20;
  for (uint32_t i = 0; i < kLimit; i += 4) WriteU32(kLong + i, 0x62626262);
  Run(p::kCompileShader, {kLong, kLimit - 1, 0, 0, 0x40070100, 0x40070200});
  Run(p::kCompileShader, {kLong, kLimit, 0, 0, 0x40070100, 0x40070200});
  const auto rows = Rows("shaders.csv");
  ASSERT_EQ(rows.size(), 3u);
  // FNV-1a 64 of "a".
  EXPECT_EQ(rows[0], "1,compile,ps_3_0,main,AF63DC4C8601EC8C,1,");
  EXPECT_EQ(std::filesystem::file_size(dir_ / "shaders" / "AF63DC4C8601EC8C.hlsl"), 1u);
  const auto hash_of = [](const std::string& row) { return row.substr(row.find("main,") + 5, 16); };
  EXPECT_NE(hash_of(rows[1]), "0000000000000000");
  EXPECT_EQ(std::filesystem::file_size(dir_ / "shaders" / (hash_of(rows[1]) + ".hlsl")), kLimit - 1);
  EXPECT_EQ(hash_of(rows[2]), "0000000000000000");
}

// While the logs cannot be opened a shader is not taken as written, nor a
// query as seen: once they open, the same source and blob get their files and
// the query is rowed as new.
TEST_F(ProbeCaptureTest, AShaderCapturedWhileTheLogsCannotOpenIsWrittenOnceTheyDo) {
  WriteU32(0x40070000, 0x61000000);  // "a"
  WriteU32(0x40030004, 5);
  const uint32_t blob = 0x40020000;
  WriteU32(blob, 0x102A1100);
  WriteU32(blob + 4, 8);  // the blob is its 8-byte header words
  WriteU32(blob + 8, 0);
  p::ResetProbeLogs();
  tb::test::ScratchFolder blocked;
  blocked.Write("logs", "a file where the logs folder goes");
  p::SetProgramFolder(blocked.path());
  const auto capture = [&] {
    Run(p::kCompileShader, {0x40070000, 1, 0, 0, 0, 0});
    Run(p::kCreatePixelShader, {blob});
    Run(p::kQueryIssue, {0x40030000, 3});
  };
  capture();
  EXPECT_TRUE(p::ProbeFolder().empty());
  std::filesystem::remove(blocked / "logs");
  capture();
  dir_ = p::ProbeFolder();
  ASSERT_FALSE(dir_.empty());
  EXPECT_EQ(Rows("shaders.csv").size(), 2u);
  EXPECT_EQ(std::filesystem::file_size(dir_ / "shaders" / "AF63DC4C8601EC8C.hlsl"), 1u);
  size_t blobs = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "shaders"))
    if (e.path().extension() == ".bin") ++blobs;
  EXPECT_EQ(blobs, 1u);
  EXPECT_EQ(Rows("queries.csv"), std::vector<std::string>{"0,40030000,5,3,1"});
}

TEST_F(ProbeCaptureTest, AResetStartsTheResolveRowsAtZero) {
  for (int run = 0; run < 2; ++run) {
    p::ResetProbeLogs();  // the hooks stay on and frame 0 samples
    Run(p::kResolve, {0, 7, 0, 0, 0, 0, 0});
    dir_ = p::ProbeFolder();
    const auto rows = Rows("resolves.csv");
    ASSERT_EQ(rows.size(), 1u) << run;
    EXPECT_EQ(rows[0].substr(0, 12), "0,0,resolve,") << run;
  }
}

TEST_F(ProbeCaptureTest, HighMicrocodeIsReadAPageFurtherAndAProgramAtSixtyFourIsTaken) {
  const uint32_t object = 0x40010000, code = 0xE0001000;
  WriteU32(object + 24, code);
  WriteU32(code + 64, 1 | (2u << 12));  // exec-end of 2 at slot 1
  WriteU32(code + 68, 2u << 12);
  Run(p::kSetPixelShaderHeader, {object, code});
  Run(p::kSetPixelShader, {0, object});
  const auto rows = Rows("microcode.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].substr(0, 23), "1,ps,40010000,E0002000,");
  EXPECT_EQ(rows[1].substr(rows[1].size() - 8), ",1,cf@64");
  for (const auto& e : std::filesystem::directory_iterator(dir_ / "shaders")) {
    EXPECT_EQ(e.path().extension(), ".phys");
    EXPECT_EQ(std::filesystem::file_size(e.path()), 64u + 4u * 9u);
  }
}

}  // namespace
