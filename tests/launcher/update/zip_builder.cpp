/*
 * Builds a ZIP in one pass over the entries. Each entry's local header, name and data go straight
 * to the output, while its directory record collects in a second buffer that is appended
 * afterwards, followed by the end record. An overridden CRC or size lands in both the local header
 * and the directory record, so the two agree with each other even when they disagree with the
 * data.
 */
#include "launcher/update/zip_builder.h"

#include <zlib.h>

namespace tb::test {
namespace {

// Low byte first, as ZIP wants; bits above 16 are dropped, so 0x12345 comes out as 45 23.
void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
void put_text(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

std::string RawDeflate(const std::string& data, int level) {
  z_stream stream{};
  // Negative window bits give a bare deflate stream without zlib's header and trailer, which is
  // what method 8 holds.
  deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case lets the single Z_FINISH call below end the stream.
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

uint32_t Crc32Of(const std::string& data) {
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::vector<uint8_t> BuildZip(const ZipSpec& spec) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> directory;
  for (const ZipEntrySpec& entry : spec.entries) {
    // Given raw bytes win over any method. Without them only method 8 compresses; another method
    // number just labels the plain data.
    std::string stored = entry.raw_compressed ? *entry.raw_compressed
                         : entry.method == 8  ? RawDeflate(entry.data)
                                              : entry.data;
    // The defaults describe the plain data, not raw_compressed: raw bytes with empty data still
    // declare CRC 0 and size 0.
    uint32_t crc = entry.crc.value_or(Crc32Of(entry.data));
    uint32_t compressed = entry.compressed_size.value_or(static_cast<uint32_t>(stored.size()));
    uint32_t uncompressed = entry.uncompressed_size.value_or(static_cast<uint32_t>(entry.data.size()));
    // Taken before the header is appended, so the first entry's offset is 0.
    uint32_t local_offset = static_cast<uint32_t>(out.size());

    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, entry.flags);
    put16(out, entry.method);
    put32(out, 0);  // time and date
    put32(out, crc);
    put32(out, compressed);
    put32(out, uncompressed);
    put16(out, static_cast<uint32_t>(entry.name.size()));
    put16(out, 0);
    put_text(out, entry.name);
    put_text(out, stored);

    put32(directory, 0x02014b50);
    put16(directory, (static_cast<uint32_t>(entry.made_by_system) << 8) | 20);
    put16(directory, 20);
    put16(directory, entry.flags);
    put16(directory, entry.method);
    put32(directory, 0);
    put32(directory, crc);
    put32(directory, compressed);
    put32(directory, uncompressed);
    put16(directory, static_cast<uint32_t>(entry.name.size()));
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    // The Unix mode sits in the upper half: 0100644 is 0x81A4 and becomes 0x81A40000.
    put32(directory, entry.made_by_system == 3 ? entry.unix_mode << 16 : 0);
    put32(directory, local_offset);
    put_text(directory, entry.name);
  }
  uint32_t directory_offset = static_cast<uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  uint16_t count = spec.entry_count.value_or(static_cast<uint16_t>(spec.entries.size()));
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, count);
  put16(out, count);
  put32(out, static_cast<uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, static_cast<uint32_t>(spec.comment.size()));
  put_text(out, spec.comment);
  return out;
}

}  // namespace tb::test
