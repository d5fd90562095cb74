/*
 * Builds and reads the fixed byte layouts of the archive: part headers, packed file times, part
 * names and file records. Multi-byte numbers are written low byte first. Names are put together
 * from a four-character prefix and a four-digit part number, and records read back can be checked
 * before their names are used.
 */
#include "packer/archive_format.h"

#include <cstring>

namespace kv::packer {

const char kArchiveMagic[kMagicSize] = "Kestrelvane KVC File    (Tarnwell Co)\x0A\x12";
// The count includes the terminating zero, so the memcpy of kMagicSize bytes writes that zero into
// the header too.
static_assert(sizeof("Kestrelvane KVC File    (Tarnwell Co)\x0A\x12") == kMagicSize);

void build_part_header(uint8_t out[kPartHeaderSize], const ArchiveStamp& stamp, uint32_t n) {
  std::memcpy(out, kArchiveMagic, kMagicSize);
  put_le32(out + 40, stamp.series_id);
  out[44] = uint8_t(stamp.year);
  out[45] = uint8_t(stamp.year >> 8);
  out[46] = stamp.day;
  out[47] = stamp.month;
  put_le32(out + 48, n);
}

// Seconds and month are split to fit around the other fields. A seconds field of 29 puts 7 in the
// top of byte 0 and 1 in the top of byte 1; month 11 puts 5 in byte 2 and 1 in byte 3.
// unpack_stamp must mirror any change.
void pack_stamp(uint16_t t, uint16_t d, uint8_t out[4]) {
  unsigned hour = t >> 11, minute = (t >> 5) & 63, sec2 = t & 31;
  unsigned year = d >> 9, month = (d >> 5) & 15, day = d & 31;
  out[0] = uint8_t((hour & 31) | ((sec2 >> 2) & 7) << 5);
  out[1] = uint8_t((minute & 63) | (sec2 & 3) << 6);
  out[2] = uint8_t(((month >> 1) & 7) | (day & 31) << 3);
  out[3] = uint8_t((year & 127) | (month & 1) << 7);
}

void unpack_stamp(const uint8_t in[4], uint16_t* t, uint16_t* d) {
  unsigned hour = in[0] & 31, sec2 = (in[0] >> 5) << 2 | (in[1] >> 6);
  unsigned minute = in[1] & 63;
  unsigned month = (in[2] & 7) << 1 | (in[3] >> 7), day = in[2] >> 3, year = in[3] & 127;
  *t = uint16_t(hour << 11 | minute << 5 | sec2);
  *d = uint16_t(year << 9 | month << 5 | day);
}

// Longer input is cut and shorter input filled, so "ab" becomes "AB__".
std::string normalise_prefix(const std::string& typed) {
  std::string p = typed.substr(0, 4);
  for (char& c : p)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  while (p.size() < 4) p += '_';
  return p;
}

std::string part_number_text(uint32_t n) {
  // Too large a number gives an empty text. Otherwise the digits are base 36, filled from the
  // right: 37 becomes "0011".
  if (n > kMaxPartNumber) return {};
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i) {
    s[std::size_t(i)] = digits[n % 36];
    n /= 36;
  }
  return s;
}

std::string part_file_name(const std::string& prefix, uint32_t n) {
  return prefix + part_number_text(n) + ".KVC";
}

bool is_first_part_name(const char* name, const char* ext) {
  return std::strlen(name) == 8 && std::strcmp(name + 4, "0000") == 0 && std::strcmp(ext, "KVC") == 0;
}

ArchiveRecord make_record(const char* name, const char* ext, uint8_t attr, const uint8_t stamp[4],
                          uint32_t size) {
  ArchiveRecord r;
  std::memset(&r, 0, sizeof r);
  // strncpy writes no terminator when the name fills all 8 characters, so the record is zeroed
  // first.
  std::strncpy(r.name, name, 8);
  std::strncpy(r.ext, ext, 3);
  r.attr = attr;
  if (stamp) std::memcpy(r.stamp, stamp, 4);
  put_le32(r.size, size);
  return r;
}

namespace {
bool field_is_safe(const char* f, std::size_t width, bool may_be_empty) {
  const void* end = std::memchr(f, 0, width);
  if (!end) return false;  // not terminated inside its field
  std::size_t n = std::size_t(static_cast<const char*>(end) - f);
  if (n == 0) return may_be_empty;
  if (f[0] == ' ' || f[n - 1] == ' ') return false;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(f[i]);
    if (c < 0x20 || c == 0x7F) return false;
    // c cannot be zero here, which strchr would otherwise match at the end of the list.
    if (std::strchr("\"*+,./:;<=>?[]\\|", c)) return false;
  }
  return true;
}
}  // namespace

bool record_name_is_safe(const ArchiveRecord& r) {
  return field_is_safe(r.name, sizeof r.name, false) && field_is_safe(r.ext, sizeof r.ext, true);
}

std::string record_plain_name(const ArchiveRecord& r) {
  // The length is bounded by the field, as a record may lack its terminator.
  std::string s(r.name, strnlen(r.name, sizeof r.name));
  std::size_t e = strnlen(r.ext, sizeof r.ext);
  if (e) s += "." + std::string(r.ext, e);
  return s;
}

}  // namespace kv::packer
