/*
 * Converts text between wide strings and UTF-8, compares names and paths, and reads, writes and
 * copies files. Atomic writing and chunked copying take the same route: fill a temporary beside
 * the target, sync, close, rename it over the target, and remove it when a step fails. The
 * temporary's name depends on the target alone, so two writes of one kind to the same target must
 * not overlap. Failures come back as false, with errno kept across the clean-up.
 */
#include "app/file_helpers.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/files.h"

namespace tb::launcher {

namespace {

constexpr size_t kChunk = 1 << 20;

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Emits one to four bytes by the size of cp; the caller has already replaced surrogates and values
// above 0x10FFFF. For example 0x20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Compares device and inode after following symbolic links, so two hard links to one file match.
// False when either path cannot be examined, for instance because it does not exist yet.
bool same_object(const fs::path& a, const fs::path& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string WideToUtf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    uint32_t cp = static_cast<uint32_t>(wc);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    append_utf8(out, cp);
  }
  return out;
}

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    unsigned char c = s[i];
    uint32_t cp = 0;
    size_t len = 0;
    // Smallest code point that needs this length; a lower result is an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused.
    uint32_t min = 0;
    if (c < 0x80) {
      cp = c, len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, len = 2, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, len = 3, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, len = 4, min = 0x10000;
    } else {
      out.push_back(L'\uFFFD');
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < len && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(L'\uFFFD');
      // Skips only the bytes accepted so far, so the byte that broke the sequence is decoded
      // afresh: E2 82 41 gives one U+FFFD and then 'A'.
      i += k;
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += len;
  }
  return out;
}

bool SamePath(const fs::path& a, const fs::path& b) {
  if (same_object(a, b)) return true;
  // Reached also for paths that do not exist, where only the spelling can be compared.
  std::error_code ec;
  fs::path fa = fs::absolute(a, ec).lexically_normal();
  fs::path fb = fs::absolute(b, ec).lexically_normal();
  // Names differing in letter case are different files on this system.
  return fa == fb;
}

fs::path RelativePath(const fs::path& p, const fs::path& base) { return p.lexically_relative(base); }

bool ReadFileToString(const fs::path& path, std::string& out) {
  platform::InFile file;
  if (!file.Open(path, false)) return false;
  uint64_t size = file.Size().value_or(0);
  out.assign(static_cast<size_t>(size), '\0');
  if (size == 0) return true;
  // A short read counts as failure; out then keeps its full length, so callers must not use it.
  return file.Read(out.data(), out.size()) == static_cast<int64_t>(size);
}

bool WriteFileAtomic(const fs::path& path, const std::string& bytes) {
  fs::path temporary = path;
  temporary += ".tmp";
  platform::OutFile file;
  if (!file.Open(temporary)) return false;
  // Flushed before the rename: after a power cut the name holds the old
  // content or the whole new one.
  bool ok = file.Write(bytes.data(), bytes.size()) && file.Sync();
  // Close comes first in the expression so that it runs even after a failed write.
  ok = file.Close() && ok;
  if (!ok || !platform::RenameReplace(temporary, path)) {
    const int error = errno;  // the caller names the cause
    platform::RemoveFile(temporary);
    errno = error;
    return false;
  }
  return true;
}

fs::path CopyTemporary(const fs::path& destination) {
  // The suffix is appended to the file name, which keeps the temporary in the destination's
  // folder, where a rename can replace the target.
  fs::path temporary = destination;
  temporary += kCopySuffix;
  return temporary;
}

bool CopyFileChunked(const fs::path& source, const fs::path& destination, const std::atomic<bool>* cancel,
                     const ChunkProgress& progress) {
  platform::InFile in;
  if (!in.Open(source, true)) return false;
  const std::optional<uint64_t> size = in.Size();
  // The bytes take the destination's name only once they are all on disk, so
  // a copy that fails or is killed never leaves a cut file under it; the
  // temporary of a killed copy is replaced by the next one.
  const fs::path temporary = CopyTemporary(destination);
  platform::OutFile out;
  if (!out.Open(temporary)) return false;
  std::vector<char> buffer(kChunk);
  uint64_t copied = 0;
  bool ok = true;
  for (;;) {
    int64_t n = in.Read(buffer.data(), kChunk);
    if (n == 0) break;
    if (n < 0) {
      ok = false;
      break;
    }
    bool written = out.Write(buffer.data(), static_cast<size_t>(n));
    copied += static_cast<uint64_t>(n);
    if (progress) progress(static_cast<uint64_t>(n));
    // Cancel is looked at once per chunk, after progress was told, so a request made inside the
    // callback stops the copy at this chunk.
    if (!written || (cancel && cancel->load())) {
      ok = false;
      break;
    }
  }
  // Taken before later calls can change errno; the steps below overwrite it only while ok still
  // holds, so the first failure is the one reported.
  int error = errno;
  // A source that changed its length meanwhile was not copied as it is.
  if (ok && (!size || *size != copied || in.Size() != size)) {
    ok = false;
    error = EIO;
  }
  if (ok && !out.Sync()) {
    ok = false;
    error = errno;
  }
  if (!out.Close() && ok) {
    ok = false;
    error = errno;
  }
  in.Close();
  if (ok && !platform::RenameReplace(temporary, destination)) {
    ok = false;
    error = errno;
  }
  if (!ok) platform::RemoveFile(temporary);
  errno = error;
  return ok;
}

void RemoveTreeUnlessKept(const fs::path& folder, bool keep) {
  if (!keep) platform::RemoveTree(folder);
}

}  // namespace tb::launcher
