#include "update/zip_reader.h"

#include "platform/files.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <cstring>

namespace tb::launcher {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kEndSize = 22;
constexpr size_t kMaxEndDistance = 65558;
constexpr size_t kNameLimit = 400;
// Deflate turns one byte into at most 1032.
constexpr uint64_t kMostDeflateGrowth = 1032;

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Whether an end record's signature lies where one may be (the comment can
// push it back by at most 64 KiB): an archive the library cannot open is
// then damaged rather than no ZIP at all.
bool has_end_record(std::span<const uint8_t> zip) {
  for (size_t distance = kEndSize; distance <= kMaxEndDistance && distance <= zip.size(); ++distance) {
    if (le32(zip.data() + zip.size() - distance) == kEndSignature) return true;
  }
  return false;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The checks the library's consistency mode made that are kept: no bytes
// after the end record's comment, and every directory record's local header
// inside the archive with its signature.
bool directory_sound(std::span<const uint8_t> zip) {
  constexpr uint32_t kDirectorySignature = 0x02014b50, kLocalSignature = 0x04034b50;
  size_t end = 0;
  bool found = false;
  for (size_t distance = kEndSize; distance <= kMaxEndDistance && distance <= zip.size() && !found; ++distance) {
    end = zip.size() - distance;
    found = le32(zip.data() + end) == kEndSignature;
  }
  if (!found || end + kEndSize + le16(zip.data() + end + 20) != zip.size()) return false;
  const uint16_t count = le16(zip.data() + end + 10);
  uint64_t at = le32(zip.data() + end + 16);
  for (uint16_t i = 0; i < count; ++i) {
    if (at + 46 > zip.size() || le32(zip.data() + at) != kDirectorySignature) return false;
    const uint8_t* record = zip.data() + at;
    const uint64_t local = le32(record + 42);
    if (local + 30 > zip.size() || le32(zip.data() + local) != kLocalSignature) return false;
    at += 46 + uint64_t(le16(record + 28)) + le16(record + 30) + le16(record + 32);
  }
  return true;
}

std::string last_component(const std::string& name) {
  std::string trimmed = name;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// An archive opened by libzip over bytes in memory (not copied).
class Archive {
 public:
  Archive(std::span<const uint8_t> bytes, std::string& error) {
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &failure);
    if (source) {
      // Sizes, checksums and methods come from the directory alone, and two
      // entries may share a name (both are written, the later one stays), so
      // the library's consistency checks are not asked for.
      archive_ = zip_open_from_source(source, ZIP_RDONLY, &failure);
      if (!archive_) zip_source_free(source);
    }
    if (!archive_) {
      const bool no_zip = zip_error_code_zip(&failure) == ZIP_ER_NOZIP && !has_end_record(bytes);
      error = no_zip ? "the download is not a ZIP" : "the ZIP is damaged";
    }
    zip_error_fini(&failure);
  }
  ~Archive() {
    if (archive_) zip_discard(archive_);
  }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  zip_t* get() const { return archive_; }

 private:
  zip_t* archive_ = nullptr;
};

struct Entry {
  std::string name;  // as stored, "\\" made "/"
  bool folder = false;
  zip_stat_t stat{};
};

// The directory's record of entry i; false when the library cannot read it.
bool entry_at(zip_t* archive, zip_uint64_t i, Entry& entry) {
  zip_stat_init(&entry.stat);
  if (zip_stat_index(archive, i, ZIP_FL_ENC_RAW, &entry.stat) != 0) return false;
  const zip_uint64_t wanted = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
  if ((entry.stat.valid & wanted) != wanted || entry.stat.name == nullptr) return false;
  entry.name = entry.stat.name;
  for (char& c : entry.name) {
    if (c == '\\') c = '/';
  }
  entry.folder = !entry.name.empty() && entry.name.back() == '/';
  return true;
}

// Sum of the files' unpacked sizes over the records that can be read; the
// walk itself reports the first record that cannot.
uint64_t declared_total(zip_t* archive) {
  uint64_t total = 0;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  Entry entry;
  for (zip_int64_t i = 0; i < count && entry_at(archive, static_cast<zip_uint64_t>(i), entry); ++i) {
    if (!entry.folder) total += entry.stat.size;
  }
  return total;
}

// The entry's bytes as stored, then copied or inflated here into exactly its
// declared size: a stream that fails, ends short or runs longer is damaged,
// one of the right length whose checksum differs is damaged (checksum).
bool read_entry(zip_t* archive, zip_uint64_t i, const Entry& entry, std::vector<uint8_t>& output,
                std::string& error) {
  error = "the ZIP is damaged";
  std::vector<uint8_t> packed(static_cast<size_t>(entry.stat.comp_size));
  zip_file_t* file = zip_fopen_index(archive, i, ZIP_FL_COMPRESSED);
  if (!file) return false;
  size_t done = 0;
  while (done < packed.size()) {
    const zip_int64_t got = zip_fread(file, packed.data() + done, packed.size() - done);
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  zip_fclose(file);
  if (done != packed.size()) return false;
  output.assign(static_cast<size_t>(entry.stat.size), 0);
  if (entry.stat.comp_method == ZIP_CM_STORE) {
    output = std::move(packed);
  } else if (!output.empty()) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = packed.data();
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    int result = inflate(&stream, Z_FINISH);
    // A full output before the stream's end: one more byte tells a longer stream.
    if (result != Z_STREAM_END && stream.avail_out == 0) {
      uint8_t extra = 0;
      stream.next_out = &extra;
      stream.avail_out = 1;
      result = inflate(&stream, Z_FINISH);
      if (stream.avail_out == 0) result = Z_DATA_ERROR;
    }
    const bool whole = result == Z_STREAM_END && stream.total_out == output.size();
    inflateEnd(&stream);
    if (!whole) return false;
  }
  if (ZipCrc32(output) != entry.stat.crc) {
    error = "the ZIP is damaged (checksum)";
    return false;
  }
  error.clear();
  return true;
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
  // The download's folders are every installation user's to clear, should
  // the update be cut off.
  if (path.has_parent_path() && !platform::CreateSharedFolders(path.parent_path())) return false;
  platform::OutFile file;
  if (!file.Open(path)) return false;
  bool ok = bytes.empty() || file.Write(bytes.data(), bytes.size());
  const int error = errno;
  if (!file.Close()) return false;
  errno = error;
  return ok;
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
  if (!has_end_record(zip)) {
    error = "the download is not a ZIP";
    return false;
  }
  Archive archive(zip, error);
  if (!archive.get()) return false;
  if (!directory_sound(zip)) {
    error = "the ZIP is damaged";
    return false;
  }
  if (declared_total(archive.get()) > kZipTotalLimit) {
    error = "the ZIP unpacks to more than 2 GiB";
    return false;
  }

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  Entry entry;
  std::vector<uint8_t> output;
  for (zip_int64_t n = 0; n < count; ++n) {
    const auto i = static_cast<zip_uint64_t>(n);
    if (!entry_at(archive.get(), i, entry)) {
      error = "the ZIP is damaged";
      return false;
    }
    if ((entry.stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && entry.stat.encryption_method != ZIP_EM_NONE) {
      error = "the ZIP is encrypted";
      return false;
    }
    if (!IsSafeZipName(entry.name)) {
      error = "the ZIP holds an unsafe name";
      return false;
    }
    ZipEntryInfo info;
    info.name = entry.name;
    info.folder = entry.folder;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) == 0) {
      info.executable = system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0111) != 0;
    }
    if (entry.folder) {
      output.clear();
      if (!sink(info, output)) {
        error = "could not unpack " + last_component(entry.name);
        return false;
      }
      continue;
    }
    const uint64_t size = entry.stat.size, packed = entry.stat.comp_size;
    if (size > kZipEntryLimit) {
      error = "the ZIP holds an unexpectedly large file";
      return false;
    }
    const uint16_t method = entry.stat.comp_method;
    if (method != ZIP_CM_STORE && method != ZIP_CM_DEFLATE) {
      error = "the ZIP uses an unknown compression";
      return false;
    }
    // Refuse sizes the data cannot hold before the output is made: stored
    // bytes are copied one for one, and deflate expands at most 1032 times.
    if ((method == ZIP_CM_STORE && packed != size) ||
        (method == ZIP_CM_DEFLATE && size > packed * kMostDeflateGrowth + 16) || packed > zip.size()) {
      error = "the ZIP is damaged";
      return false;
    }
    if (!read_entry(archive.get(), i, entry, output, error)) return false;
    if (!sink(info, output)) {
      error = "could not unpack " + last_component(entry.name);
      return false;
    }
  }
  return true;
}

bool UnpackZip(std::span<const uint8_t> archive, const fs::path& destination, std::string& error) {
  // Refuse before writing anything when the unpacked files cannot fit.
  if (archive.size() >= kEndSize) {
    std::string ignored;
    Archive opened(archive, ignored);
    if (opened.get()) {
      const uint64_t total = declared_total(opened.get());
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
  // Why a file could not be written, for the player: a full disk, or one
  // out of file entries.
  std::string cause;
  const bool unpacked = WalkZip(
      archive,
      [&](const ZipEntryInfo& entry, std::vector<uint8_t>& data) {
        fs::path target = destination / fs::path(entry.name);
        if (entry.folder) {
          platform::CreateSharedFolders(target);  // a failure shows when a file goes in
          return true;
        }
        if (!WriteWholeFile(target, data)) {
          cause = platform::WriteFailureCause(errno, target.parent_path());
          return false;
        }
        if (entry.executable) {
          std::error_code ec;
          fs::permissions(target, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                          fs::perm_options::add, ec);
          if (ec) {
            cause = platform::WriteFailureCause(ec.value(), target.parent_path());
            return false;
          }
        }
        return true;
      },
      error);
  if (!unpacked && !cause.empty()) error += " (" + cause + ")";
  return unpacked;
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
