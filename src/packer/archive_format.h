// The bytes of an archive series: headers, the 24-byte entry record, part names, and the
// checks every record must pass before anything acts on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv::packer {

// "Kestrelvane KVC File    (Tarnwell Co)", 0x0A, 0x12, 0x00.
constexpr std::size_t kMagicSize = 40;
extern const char kArchiveMagic[kMagicSize];

constexpr uint8_t kFormatNormalSingle = 150;
constexpr uint8_t kFormatNormalSeries = 151;
constexpr uint8_t kFormatStrongSingle = 152;
constexpr uint8_t kFormatStrongSeries = 153;

constexpr std::size_t kPartHeaderSize = 52;     // magic, identifier, date, part number
constexpr std::size_t kArchiveHeaderSize = 54;  // + password flag, format byte
constexpr std::size_t kCheckBlockSize = 40;
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
constexpr uint32_t kStoredLength = 0xFFFFFFFFu;  // payload length of a file kept as it is
constexpr uint32_t kMaxPartNumber = 36u * 36u * 36u * 36u - 1u;

// Attribute bits of a record.
constexpr uint8_t kAttrArchive = 0x01, kAttrHidden = 0x02, kAttrReadOnly = 0x04,
                  kAttrSystem = 0x08, kAttrDirectory = 0x10, kAttrEndMark = 0x40;
constexpr uint8_t kKindMask = 0xD0;
constexpr uint8_t kKindFile = 0x00, kKindBeginDir = 0x10, kKindEndDir = 0x50;

#pragma pack(push, 1)
struct ArchiveRecord {
  char name[9];      // at most 8 characters, zero-terminated and zero-filled
  char ext[4];       // at most 3 characters, zero-terminated and zero-filled
  uint8_t attr;
  uint8_t stamp[4];  // time and date of the last change, packed (see pack_stamp)
  uint8_t size[4];   // little-endian; 0 for directories
  uint8_t zero[2];
};

struct ArchiveStamp {
  uint32_t series_id;  // millisecond tick count when the series was begun
  uint16_t year;
  uint8_t day;
  uint8_t month;
};

struct PartHeader {
  char magic[kMagicSize];
  uint8_t series_id[4];
  uint8_t year[2];
  uint8_t day;
  uint8_t month;
  uint8_t part[4];
};
#pragma pack(pop)
static_assert(sizeof(ArchiveRecord) == 24, "archive entry record layout");
static_assert(sizeof(ArchiveStamp) == 8, "series stamp layout");
static_assert(sizeof(PartHeader) == kPartHeaderSize, "part header layout");

inline uint32_t get_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline uint32_t record_size(const ArchiveRecord& r) { return get_le32(r.size); }
inline uint8_t record_kind(const ArchiveRecord& r) { return uint8_t(r.attr & kKindMask); }
inline bool record_ends_archive(const ArchiveRecord& r) { return r.name[0] == 0; }

// The 52 header bytes of part n (part 0 takes the flag and format bytes after them).
void build_part_header(uint8_t out[kPartHeaderSize], const ArchiveStamp& stamp, uint32_t n);

// Record time and date from DOS time and date, and back.
void pack_stamp(uint16_t dos_time, uint16_t dos_date, uint8_t out[4]);
void unpack_stamp(const uint8_t in[4], uint16_t* dos_time, uint16_t* dos_date);

// The prefix as the series uses it: a-z upper-cased, cut or padded with '_' to 4.
std::string normalise_prefix(const std::string& typed);
// Part number in base 36, four digits ("0000", "000A", "0010"); empty beyond 36^4 - 1.
std::string part_number_text(uint32_t n);
// "%s%s.KVC" from the prefix and the part number.
std::string part_file_name(const std::string& prefix, uint32_t n);
// A first-part name: exactly 8 characters ending in 0000, extension KVC (as stored, upper
// case). name and ext are the separate 8.3 fields.
bool is_first_part_name(const char* name, const char* ext);

// Builds a record for an entry (name and extension zero-filled).
ArchiveRecord make_record(const char* name, const char* ext, uint8_t attr, const uint8_t stamp[4],
                          uint32_t size);

// A name or extension from an archive may be used as a path component: zero-terminated
// inside its field, no control byte, none of "\"*+,./:;<=>?[]\\|", no leading or trailing
// blank; the name must not be empty.
bool record_name_is_safe(const ArchiveRecord& r);
// "NAME.EXT", or "NAME" without extension (the record's name must be safe).
std::string record_plain_name(const ArchiveRecord& r);

}  // namespace kv::packer
