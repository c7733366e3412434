#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/xex.h"

namespace {

constexpr uint32_t kFormatSize = 8;
constexpr uint32_t kSecuritySize = 0x114;  // up to and with the load-address word
constexpr uint32_t kExecSize = 24;
constexpr uint32_t kFileSize = 40 + kFormatSize + kSecuritySize + kExecSize;  // 0x15C

enum class Last { kFormat, kSecurity, kExec };

void put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  f[at] = uint8_t(v >> 24); f[at + 1] = uint8_t(v >> 16); f[at + 2] = uint8_t(v >> 8); f[at + 3] = uint8_t(v);
}

// A header by hand: the fixed part, a table of two entries (file format info,
// execution info), then the file format, security and execution infos, the
// one asked for last, ending where the file ends. The image is empty, at the end.
struct HandHeader {
  std::vector<uint8_t> f = std::vector<uint8_t>(kFileSize, 0);
  uint32_t format_at = 0;
  uint32_t security_at = 0;
  uint32_t exec_at = 0;

  explicit HandHeader(Last last = Last::kExec) {
    uint32_t at = 40;
    auto place = [&](uint32_t& where, uint32_t size, Last which) {
      if (which == last) return;
      where = at;
      at += size;
    };
    place(format_at, kFormatSize, Last::kFormat);
    place(security_at, kSecuritySize, Last::kSecurity);
    place(exec_at, kExecSize, Last::kExec);
    (last == Last::kFormat ? format_at : last == Last::kSecurity ? security_at : exec_at) = at;
    f[0] = 'X'; f[1] = 'E'; f[2] = 'X'; f[3] = '2';
    put32(8, kFileSize);
    put32(16, security_at);
    put32(20, 2);
    put32(24, 0x000003FF); put32(28, format_at);
    put32(32, 0x00040006); put32(36, exec_at);
    put32(format_at, kFormatSize);
    put32(security_at + 4, 0x2000);
    put32(security_at + 0x110, 0x82000000);
    put32(exec_at + 12, 0x54425138);
  }
  void put32(size_t at, uint32_t v) { ::put32(f, at, v); }
  void put16(size_t at, uint16_t v) { f[at] = uint8_t(v >> 8); f[at + 1] = uint8_t(v); }
};

TEST(XexHeaderTest, ReadsEachFieldWhereTheFileKeepsIt) {
  HandHeader h;
  h.put16(h.format_at + 4, 0x8001);  // both bytes of each half-word count
  h.put16(h.format_at + 6, 0x0102);
  h.put32(4, 0xA5000081);
  const rex::XexParseResult r = rex::ParseXexHeader(h.f);
  ASSERT_TRUE(r.info) << r.error;
  EXPECT_EQ(r.info->module_flags, 0xA5000081u);
  EXPECT_EQ(r.info->encryption, 0x8001);
  EXPECT_EQ(r.info->compression, 0x0102);
  EXPECT_EQ(r.info->data_offset, 0x15Cu);
  EXPECT_EQ(r.info->image_size, 0x2000u);
  EXPECT_EQ(r.info->load_address, 0x82000000u);
  EXPECT_EQ(r.info->title_id, 0x54425138u);
}

// The table ends at its count: words after it that would read as an entry
// (here the file format info's first two, as the entry point's key and a
// value) are not taken for one.
TEST(XexHeaderTest, TheTableEndsAtItsCount) {
  HandHeader h;
  h.put32(h.format_at, 0x00010100);
  h.put16(h.format_at + 4, 0x1234);
  const rex::XexParseResult r = rex::ParseXexHeader(h.f);
  ASSERT_TRUE(r.info) << r.error;
  EXPECT_EQ(r.info->entry_point, 0u);
  EXPECT_EQ(r.info->encryption, 0x1234);
}

// The entry point, the stack size and the image base come each from its own
// entry, whatever the order, past a key the loader does not know; without a
// file format entry the header is refused. The infos start at the signature,
// as below.
TEST(XexHeaderTest, EachTableEntryFillsItsOwnFieldAndTheFormatIsNeeded) {
  for (bool with_format : {true, false}) {
    std::vector<uint8_t> f(24 + 32 * 8, 0);
    f[0] = 'X'; f[1] = 'E'; f[2] = 'X'; f[3] = '2';
    put32(f, 8, uint32_t(f.size()));
    put32(f, 20, 5);
    put32(f, 24, 0x00020200); put32(f, 28, 0x40000);     // stack size
    put32(f, 32, 0x12345678); put32(f, 36, 0x99);        // unknown
    put32(f, 40, 0x00010100); put32(f, 44, 0x82010000);  // entry point
    put32(f, 48, 0x00010201); put32(f, 52, 0x82000000);  // image base
    put32(f, 56, with_format ? 0x000003FF : 0x000004FF); put32(f, 60, 0);
    const rex::XexParseResult r = rex::ParseXexHeader(f);
    if (!with_format) {
      EXPECT_FALSE(r.info);
      EXPECT_EQ(r.error, "the header has no file format info");
      continue;
    }
    ASSERT_TRUE(r.info) << r.error;
    EXPECT_EQ(r.info->stack_size, 0x40000u);
    EXPECT_EQ(r.info->entry_point, 0x82010000u);
    EXPECT_EQ(r.info->load_address, 0x82000000u);
    EXPECT_EQ(r.info->title_id, 0u);
  }
}

// An info block may end exactly at the file's end; one byte further it is
// refused, and the refusal says which block.
TEST(XexHeaderTest, AnInfoBlockMustEndWithinTheFile) {
  struct Case {
    Last last;
    uint32_t shift;
    const char* error;
  } cases[] = {
      {Last::kFormat, 0, ""},
      {Last::kFormat, 1, "the file format info lies outside the file"},
      {Last::kSecurity, 0, ""},
      {Last::kSecurity, 1, "the security info lies outside the file"},
      {Last::kExec, 0, ""},
      {Last::kExec, 1, "the execution info lies outside the file"},
  };
  for (const Case& c : cases) {
    HandHeader h(c.last);
    switch (c.last) {
      case Last::kFormat: h.put32(28, h.format_at + c.shift); break;
      case Last::kSecurity: h.put32(16, h.security_at + c.shift); break;
      case Last::kExec: h.put32(36, h.exec_at + c.shift); break;
    }
    const rex::XexParseResult r = rex::ParseXexHeader(h.f);
    const int what = int(c.last);
    EXPECT_EQ(r.error, c.error) << "block " << what << ", shift " << c.shift;
    ASSERT_EQ(r.info.has_value(), c.shift == 0) << "block " << what << ", shift " << c.shift;
    if (r.info) {
      EXPECT_EQ(r.info->title_id, 0x54425138u) << what;
      EXPECT_EQ(r.info->load_address, 0x82000000u) << what;
    }
  }
}

// The entry table may run up to the file's end. Here the file is nothing but
// the fixed part and the table: the file format and security infos start at
// the signature (the module flags, 0, read as neither encrypted nor
// compressed) and the table gives the image base itself.
TEST(XexHeaderTest, TheEntryTableMayEndAtTheFileEnd) {
  constexpr uint32_t kEntries = 32;  // 24 + 32 * 8 bytes hold a security info at 0
  for (uint32_t count : {kEntries, kEntries + 1}) {
    std::vector<uint8_t> f(24 + kEntries * 8, 0);
    f[0] = 'X'; f[1] = 'E'; f[2] = 'X'; f[3] = '2';
    put32(f, 8, uint32_t(f.size()));
    put32(f, 20, count);
    put32(f, 24, 0x000003FF); put32(f, 28, 0);
    put32(f, 32, 0x00010201); put32(f, 36, 0x82000000);
    const rex::XexParseResult r = rex::ParseXexHeader(f);
    if (count == kEntries) {
      ASSERT_TRUE(r.info) << r.error;
      EXPECT_EQ(r.info->load_address, 0x82000000u);
      EXPECT_EQ(r.info->compression, 0);
    } else {
      EXPECT_FALSE(r.info);
      EXPECT_EQ(r.error, "the header table of 33 entries runs past the file");
    }
  }
}

// The image data may start right after the fixed 24-byte header and as late
// as the file's end (an empty image); the loader checks the image's length.
TEST(XexHeaderTest, TheImageDataStartsBetweenTheFixedHeaderAndTheFileEnd) {
  struct Case {
    uint32_t data_offset;
    const char* error;
  } cases[] = {
      {24, ""},
      {23, "the image data offset 0x17 lies outside the file"},
      {0x15C, ""},
      {0x15D, "the image data offset 0x15d lies outside the file"},
  };
  for (const Case& c : cases) {
    HandHeader h;
    h.put32(8, c.data_offset);
    const rex::XexParseResult r = rex::ParseXexHeader(h.f);
    EXPECT_EQ(r.error, c.error) << c.data_offset;
    ASSERT_EQ(r.info.has_value(), *c.error == '\0') << c.data_offset;
    if (r.info) {
      EXPECT_EQ(r.info->data_offset, c.data_offset);
    }
  }
}

}  // namespace
