#include "update/zip_reader.h"

#include "platform/files.h"

#include <zlib.h>

#include <algorithm>
#include <optional>
#include <cstring>

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kDirectorySize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kMaxEndDistance = 65558;
constexpr size_t kNameLimit = 400;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

struct DirectoryRecord {
  uint16_t made_by;
  uint32_t external;
  uint16_t flags;
  uint16_t method;
  uint32_t crc;
  uint32_t compressed;
  uint32_t uncompressed;
  uint16_t name_length;
  uint16_t extra_length;
  uint16_t comment_length;
  uint32_t local_offset;
  std::string name;
};

// The record at `offset`, when its fixed part and name lie inside the archive.
bool read_record(std::span<const uint8_t> zip, uint64_t offset, DirectoryRecord& record) {
  if (offset + kDirectorySize > zip.size()) return false;
  const uint8_t* p = zip.data() + offset;
  if (le32(p) != kDirectorySignature) return false;
  record.made_by = le16(p + 4);
  record.external = le32(p + 38);
  record.flags = le16(p + 8);
  record.method = le16(p + 10);
  record.crc = le32(p + 16);
  record.compressed = le32(p + 20);
  record.uncompressed = le32(p + 24);
  record.name_length = le16(p + 28);
  record.extra_length = le16(p + 30);
  record.comment_length = le16(p + 32);
  record.local_offset = le32(p + 42);
  if (offset + kDirectorySize + record.name_length > zip.size()) return false;
  record.name.assign(reinterpret_cast<const char*>(p + kDirectorySize), record.name_length);
  return true;
}

uint64_t next_record(uint64_t offset, const DirectoryRecord& record) {
  return offset + kDirectorySize + record.name_length + record.extra_length + record.comment_length;
}

// Nearest to the end wins; the comment can push the record back by at most 64 KiB.
bool find_end_record(std::span<const uint8_t> zip, size_t& at) {
  for (size_t distance = kEndSize; distance <= kMaxEndDistance && distance <= zip.size(); ++distance) {
    size_t position = zip.size() - distance;
    if (le32(zip.data() + position) == kEndSignature) {
      at = position;
      return true;
    }
  }
  return false;
}

bool inflate_raw(std::span<const uint8_t> in, std::vector<uint8_t>& out) {
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // The output may not grow: a stream that wants more room than the
  // directory promised is as damaged as one that ends short.
  int result = inflate(&stream, Z_FINISH);
  bool ok = result == Z_STREAM_END && stream.total_out == out.size();
  inflateEnd(&stream);
  return ok;
}

std::string last_component(const std::string& name) {
  std::string trimmed = name;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Sum of the files' unpacked sizes over the records that can be read; the
// walk itself reports the first record that cannot.
uint64_t declared_total(std::span<const uint8_t> zip, uint32_t count, uint64_t offset) {
  uint64_t total = 0;
  DirectoryRecord record;
  for (uint32_t i = 0; i < count && read_record(zip, offset, record); ++i) {
    if (record.name.empty() || (record.name.back() != '/' && record.name.back() != '\\')) {
      total += record.uncompressed;
    }
    offset = next_record(offset, record);
  }
  return total;
}

}  // namespace

bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>& bytes) {
  platform::InFile file;
  if (!file.Open(path, true)) return false;
  std::optional<uint64_t> size = file.Size();
  if (!size || *size >= kZipTotalLimit) return false;
  bytes.resize(static_cast<size_t>(*size));
  size_t done = 0;
  while (done < bytes.size()) {
    int64_t got = file.Read(bytes.data() + done, bytes.size() - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done == bytes.size();
}

bool WriteWholeFile(const fs::path& path, std::span<const uint8_t> bytes) {
  if (path.has_parent_path()) platform::CreateFolders(path.parent_path());
  platform::OutFile file;
  if (!file.Open(path)) return false;
  bool ok = bytes.empty() || file.Write(bytes.data(), bytes.size());
  return file.Close() && ok;
}

uint32_t ZipCrc32(std::span<const uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const uint8_t* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    uInt step = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    crc = crc32(crc, data, step);
    data += step;
    left -= step;
  }
  return static_cast<uint32_t>(crc);
}

bool IsSafeZipName(const std::string& name) {
  if (name.empty() || name.size() > kNameLimit || name[0] == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    size_t end = slash == std::string::npos ? name.size() : slash;
    std::string_view component(name.data() + start, end - start);
    if (component.empty()) {
      // Only the last component may be empty: the folder's trailing slash.
      if (slash != std::string::npos || start != name.size()) return false;
      break;
    }
    if (component == "." || component == ".." || component.back() == '.' || component.back() == ' ') return false;
    for (char c : component) {
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (std::strchr("<>:\"|?*", c) != nullptr) return false;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

bool WalkZip(std::span<const uint8_t> zip, const ZipEntrySink& sink, std::string& error) {
  if (zip.size() < kEndSize) {
    error = "the download could not be read";
    return false;
  }
  size_t end = 0;
  if (!find_end_record(zip, end)) {
    error = "the download is not a ZIP";
    return false;
  }
  uint32_t count = le16(zip.data() + end + 10);
  uint64_t offset = le32(zip.data() + end + 16);
  if (declared_total(zip, count, offset) > kZipTotalLimit) {
    error = "the ZIP unpacks to more than 2 GiB";
    return false;
  }

  DirectoryRecord record;
  std::vector<uint8_t> output;
  for (uint32_t i = 0; i < count; ++i) {
    if (!read_record(zip, offset, record)) {
      error = "the ZIP is damaged";
      return false;
    }
    offset = next_record(offset, record);
    if (record.flags & 1) {
      error = "the ZIP is encrypted";
      return false;
    }
    for (char& c : record.name) {
      if (c == '\\') c = '/';
    }
    if (!IsSafeZipName(record.name)) {
      error = "the ZIP holds an unsafe name";
      return false;
    }
    ZipEntryInfo entry;
    entry.name = record.name;
    entry.folder = record.name.back() == '/';
    entry.executable = (record.made_by >> 8) == 3 && ((record.external >> 16) & 0111) != 0;
    if (entry.folder) {
      output.clear();
      if (!sink(entry, output)) {
        error = "could not unpack " + last_component(record.name);
        return false;
      }
      continue;
    }
    if (record.uncompressed > kZipEntryLimit) {
      error = "the ZIP holds an unexpectedly large file";
      return false;
    }
    uint64_t local = record.local_offset;
    if (local + kLocalSize > zip.size() || le32(zip.data() + local) != kLocalSignature) {
      error = "the ZIP is damaged";
      return false;
    }
    uint64_t data_start = local + kLocalSize + le16(zip.data() + local + 26) + le16(zip.data() + local + 28);
    if (data_start + record.compressed > zip.size()) {
      error = "the ZIP is damaged";
      return false;
    }
    std::span<const uint8_t> data = zip.subspan(static_cast<size_t>(data_start), record.compressed);
    if (record.method != 0 && record.method != 8) {
      error = "the ZIP uses an unknown compression";
      return false;
    }
    // Refuse sizes the data cannot hold before the output is made: stored
    // bytes are copied one for one, and deflate expands at most 1032 times.
    if ((record.method == 0 && record.compressed != record.uncompressed) ||
        (record.method == 8 && record.uncompressed > uint64_t{record.compressed} * 1032 + 16)) {
      error = "the ZIP is damaged";
      return false;
    }
    output.assign(record.uncompressed, 0);
    if (record.method == 8) {
      if (record.uncompressed != 0 && !inflate_raw(data, output)) {
        error = "the ZIP is damaged";
        return false;
      }
    } else if (!data.empty()) {
      std::memcpy(output.data(), data.data(), data.size());
    }
    if (ZipCrc32(output) != record.crc) {
      error = "the ZIP is damaged (checksum)";
      return false;
    }
    if (!sink(entry, output)) {
      error = "could not unpack " + last_component(record.name);
      return false;
    }
  }
  return true;
}

bool UnpackZip(std::span<const uint8_t> archive, const fs::path& destination, std::string& error) {
  // Refuse before writing anything when the unpacked files cannot fit.
  if (archive.size() >= kEndSize) {
    size_t end = 0;
    if (find_end_record(archive, end)) {
      uint64_t total = declared_total(archive, le16(archive.data() + end + 10), le32(archive.data() + end + 16));
      fs::path probe = destination;
      while (!platform::Exists(probe) && probe.has_parent_path() && probe != probe.parent_path()) {
        probe = probe.parent_path();
      }
      std::optional<uint64_t> free_bytes = platform::FreeBytes(probe);
      if (free_bytes && total <= kZipTotalLimit && *free_bytes < total) {
        error = "there is not enough free space to unpack the download";
        return false;
      }
    }
  }
  return WalkZip(
      archive,
      [&](const ZipEntryInfo& entry, std::vector<uint8_t>& data) {
        fs::path target = destination / fs::path(entry.name);
        if (entry.folder) {
          platform::CreateFolders(target);  // a failure shows when a file goes in
          return true;
        }
        if (!WriteWholeFile(target, data)) return false;
        if (entry.executable) {
          std::error_code ec;
          fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                          fs::perm_options::add, ec);
          if (ec) return false;
        }
        return true;
      },
      error);
}

bool ZipReader(const fs::path& archive, const fs::path& destination, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(archive, bytes) || bytes.size() < kEndSize) {
    error = "the download could not be read";
    return false;
  }
  return UnpackZip(bytes, destination, error);
}

}  // namespace tb::launcher
