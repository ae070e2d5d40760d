#include "net/cabinet.h"
#include <minizip/unzip.h>
#include <cstring>
#include "net/response_limit.h"

namespace tool {

void cabinet::add_item(const string& url, array<uint8_t>& bytes, bool is_folder) {
  handle<item> it = new item();
  it->is_folder = is_folder;
  it->name = url;
  it->bytes = std::move(bytes);
  items.get_or_add(url) = it;
}

bool cabinet::get_item(const string& url, tool::bytes& content, bool& is_folder) const {
  handle<item> it;
  if (!items.find(url, it) || !it) return false;
  content = it->bytes();
  is_folder = it->is_folder;
  return true;
}

namespace {

// The "file" minizip reads: the archive's bytes and a read position that never leaves them.
struct memory_stream {
  array<uint8_t> bytes;
  size_t position = 0;
  size_t size() const { return size_t(bytes.length()); }
};

voidpf ZCALLBACK mem_open(voidpf opaque, const char*, int) { return opaque; }

uLong ZCALLBACK mem_read(voidpf, voidpf stream, void* buf, uLong n) {
  auto* s = static_cast<memory_stream*>(stream);
  if (s->position >= s->size()) return 0;
  size_t count = std::min(size_t(n), s->size() - s->position);
  memcpy(buf, s->bytes.head() + s->position, count);
  s->position += count;
  return uLong(count);
}

uLong ZCALLBACK mem_write(voidpf, voidpf stream, const void* buf, uLong n) {
  auto* s = static_cast<memory_stream*>(stream);
  if (n > uLong(INT32_MAX) || !s->bytes.push(static_cast<const uint8_t*>(buf), int(n))) return 0;
  return n;
}

long ZCALLBACK mem_tell(voidpf, voidpf stream) { return long(static_cast<memory_stream*>(stream)->position); }

long ZCALLBACK mem_seek(voidpf, voidpf stream, uLong offset, int origin) {
  auto* s = static_cast<memory_stream*>(stream);
  // Offsets arrive unsigned; "from the position" and "from the end" may move backwards, so the
  // arithmetic is done signed and the result must land inside the archive.
  long long base;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = (long long)s->position;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = (long long)s->size();
      break;
    default:
      return -1;
  }
  if (origin == ZLIB_FILEFUNC_SEEK_SET && offset > uLong(s->size())) return -1;
  long long to = base + (long long)(long)offset;
  if (to < 0 || to > (long long)s->size()) return -1;
  s->position = size_t(to);
  return 0;
}

// The stream belongs to the lister, which frees the bytes when it is done.
int ZCALLBACK mem_close(voidpf, voidpf) { return 0; }
int ZCALLBACK mem_error(voidpf, voidpf stream) { return stream ? 0 : -1; }

constexpr uLong name_buffer = 260;
constexpr unsigned read_piece = 8192;

bool has_separator_end(const char* name, size_t len) {
  return len && (name[len - 1] == '/' || name[len - 1] == '\\');
}

}  // namespace

bool cabinet_list_zip(cabinet& cab, array<uint8_t>& zip_bytes, const string& base_url) {
  memory_stream stream;
  stream.bytes = std::move(zip_bytes);
  zlib_filefunc_def funcs{mem_open, mem_read, mem_write, mem_tell, mem_seek, mem_close, mem_error, &stream};
  unzFile zf = unzOpen2(nullptr, &funcs);
  if (!zf) return false;

  const size_t limit = html::max_response_size();
  size_t total = 0;
  bool whole = true;
  uint8_t piece[read_piece];
  for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf)) {
    unz_file_info info;
    char name[name_buffer + 1];
    if (unzGetCurrentFileInfo(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      whole = false;
      break;
    }
    // A name longer than the buffer would come back cut and could name another entry: skipped.
    if (info.size_filename > name_buffer) continue;
    size_t name_len = strnlen(name, info.size_filename);
    string url = base_url + string(chars(name, name_len));
    if (cab.has_item(url)) continue;
    array<uint8_t> content;
    if (name_len && !has_separator_end(name, name_len)) {
      if (unzOpenCurrentFile(zf) != UNZ_OK) {
        whole = false;
        break;
      }
      bool failed = false;
      for (;;) {
        int got = unzReadCurrentFile(zf, piece, read_piece);
        if (got < 0) {
          failed = true;
          break;
        }
        if (got == 0) break;
        // The archive's own sizes are not trusted: what is unpacked is counted as it comes.
        if (total + size_t(got) > limit || !content.push(piece, got)) {
          failed = true;
          break;
        }
        total += size_t(got);
      }
      // A damaged entry (bad data or checksum) reports here too.
      if (unzCloseCurrentFile(zf) != UNZ_OK) failed = true;
      if (failed) {
        // A cut or damaged entry is not served as if it were whole.
        whole = false;
        break;
      }
      cab.add_item(url, content, false);
    } else {
      cab.add_item(url, content, true);
    }
  }
  unzClose(zf);
  return whole;
}

}  // namespace tool
