// The view store: the lines of a view in a private temporary file, with an index of 8-byte
// line records in memory. Lines that name a file keep that file's path in memory as well,
// so copy and delete act on the path the command listed, never on text read back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv {

enum : uint16_t {
  kLineFile = 1,       // the line names a file: it can be selected, copied and deleted
  kLineSelected = 2,   // drawn inverted
  kLineStruck = 4,     // the file was deleted: drawn crossed out
  kLineDone = 8,       // temporary mark during copy and delete from the view
};

#pragma pack(push, 1)
struct ViewLineRecord {
  uint32_t offset;     // of the line in the temporary file
  uint16_t length;
  uint16_t flags;
};
#pragma pack(pop)
static_assert(sizeof(ViewLineRecord) == 8, "a line record is 8 bytes");

constexpr int kViewLineMax = 410;
// Bytes of text a store holds: what 32-bit offsets reach, less room for a closing note.
constexpr uint32_t kViewTextLimit = 0xFFFFFFFFu - 2 * kViewLineMax;
constexpr int kFileLinePathColumn = 47;

// The line records in blocks of a fixed size. A growing view never moves what it holds: a
// single vector would copy all its records at each doubling (milliseconds past a million
// lines), and the view has to answer its page keys while it grows.
class ViewLineTable {
 public:
  static constexpr size_t kBlockShift = 14;
  static constexpr size_t kBlock = size_t(1) << kBlockShift;

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  ViewLineRecord& operator[](size_t i) { return blocks_[i >> kBlockShift][i & (kBlock - 1)]; }
  const ViewLineRecord& operator[](size_t i) const { return blocks_[i >> kBlockShift][i & (kBlock - 1)]; }
  // Room for one more record (throws std::bad_alloc, the table unchanged); push_back then
  // cannot fail.
  void make_room() {
    if ((count_ >> kBlockShift) < blocks_.size()) return;
    blocks_.reserve(blocks_.size() + 1);
    blocks_.push_back(std::make_unique_for_overwrite<ViewLineRecord[]>(kBlock));
  }
  void push_back(const ViewLineRecord& r) {
    make_room();
    (*this)[count_++] = r;
  }

 private:
  std::vector<std::unique_ptr<ViewLineRecord[]>> blocks_;
  size_t count_ = 0;
};

struct ViewStore {
  ViewLineTable lines;
  uint32_t file_length = 0;
  bool finished = false;
  int handle = -1;                     // write handle, -1 once closed
  int read_handle = -1;
  char file_name[260] = "";
  bool failed = false;
  // The line offsets are 32-bit: past `text_limit` bytes of text the store is full (a
  // view of a file of several GiB), and only the closing note still goes in.
  uint32_t text_limit = kViewTextLimit;
  bool full = false;
  std::string pending;                 // written lines not yet in the file
  // Paths of file lines: (line, offset in `paths`), in line order.
  std::vector<std::pair<uint32_t, uint32_t>> path_index;
  std::string paths;
};

// 0, 2071 or 2022.
int view_store_open();
bool view_store_is_open();
// Appends a line (cut to 410 characters); nonzero (and the failed flag) when it cannot be
// kept. A line with kLineFile takes its path from column 47 of the text unless `path` is
// given.
int add_view_line(const char* text, int length, uint16_t flags, const char* path = nullptr);
int add_view_text(const std::string& ansi);
// True once a line was refused because the store holds as much text as it can.
bool view_store_full();
// The last line of a full store (it always fits); nonzero when it cannot be kept.
int add_view_closing_note(const std::string& ansi);
// Lowers the text a store now open holds (for tests of a full store).
void view_store_limit_text(uint32_t bytes);
int add_view_string(int n);
// A file line: the entry's listing text in columns 0-43, three blanks, the full path.
int add_view_file_line(const std::string& listing_text, const std::string& path);
// Closes the file after the last line; nonzero when a line was lost or closing failed.
int view_store_finish();
int view_store_restart();
void view_store_free();

uint32_t view_line_count();
ViewLineRecord* view_line(uint32_t i);
// Reads lines [first, first + n) into out (fewer at the end); 0 or 2017 / 2018.
int view_read_lines(uint32_t first, uint32_t n, std::vector<std::string>& out);
// The path of a file line (empty when the line names no file).
std::string view_line_path(uint32_t i);
const ViewStore& view_store();
// Writes every line, each followed by CR LF, to an open handle; 0, 2017, 2018 or 2023.
int view_store_write_to(int handle);

}  // namespace kv
