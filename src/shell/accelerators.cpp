/*
 * Turns the text of the ".acc" resources into named lists of key, modifiers and command number,
 * and answers key lookups from them. The tables sit in one static object that the lookups fill on
 * first use, so no start-up call is needed before them. A caller gets a table name from
 * accelerator_table_for and passes it to accelerator_command, which searches that list. A load
 * takes effect only as a whole: one bad line or one absent required table and nothing from it is
 * kept.
 */
#include "shell/accelerators.h"

#include <cctype>
#include <cstdlib>

#include "platform/keys.h"
#include "platform/resources.h"
#include "platform/text_fields.h"
#include "platform/ui.h"

namespace kv {
namespace {

constexpr int kModMask = ui::kModShift | ui::kModCtrl | ui::kModAlt;
constexpr const char* kRequiredTables[] = {"MainAcce", "Cw01Acce", "Cw02Acce",
                                           "Cw11Acce", "Cw12Acce", "Cw13Acce"};

struct Tables {
  bool tried = false;
  int result = 2076;
  AcceleratorTables tables;
};

Tables& tables() {
  static Tables t;
  return t;
}

// The flag tested is the attempt, not its success, so after a failed load the lookups do not read
// the resources again at each key; a direct call of load_accelerators does.
void ensure_loaded() {
  if (!tables().tried) load_accelerators();
}


}  // namespace

bool parse_accelerator_file(std::string_view utf8, AcceleratorTables& out, std::string& why) {
  AcceleratorTables got;
  std::vector<Accelerator>* cur = nullptr;
  int number = 0;
  size_t start = 0;
  // The last line may lack a newline: it sets start to size + 1, which ends the loop. For "a\nb"
  // (size 3) start goes 0, 2, 4.
  while (start <= utf8.size()) {
    size_t nl = utf8.find('\n', start);
    std::string line = trim_blanks(
        utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    ++number;
    start = nl == std::string_view::npos ? utf8.size() + 1 : nl + 1;
    if (line.empty() || line[0] == '#') continue;
    auto fail = [&](const std::string& what) {
      why = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    size_t sp = line.find_first_of(" \t");
    std::string first = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : trim_blanks(std::string_view(line).substr(sp));
    if (first == "TABLE") {
      if (rest.empty() || rest.find_first_of(" \t") != std::string::npos)
        return fail("TABLE needs one name");
      // Since out gathers the tables of several files, a name may appear once in all of them
      // together, not once per file.
      if (got.count(rest) || out.count(rest)) return fail("table " + rest + " given twice");
      cur = &got[rest];
      continue;
    }
    if (!cur) return fail("TABLE expected");
    Accelerator a{};
    if (!vk::parse_key(first, a.vk, a.mods)) return fail("unknown key " + first);
    char* end = nullptr;
    long cmd = std::strtol(rest.c_str(), &end, 10);
    // The whole rest of the line must be the number: "12x" stops at the x and is refused. A number
    // too big for long comes back as LONG_MAX or LONG_MIN and fails the range test.
    if (rest.empty() || *end || cmd <= 0 || cmd > 65535) return fail("a command number is expected");
    a.command = static_cast<int>(cmd);
    for (const auto& b : *cur)
      if (b.vk == a.vk && b.mods == a.mods) return fail("key " + first + " given twice");
    cur->push_back(a);
  }
  // Reached only when every line was good, so a failure leaves out as it was.
  for (auto& [name, t] : got) out[name] = std::move(t);
  return true;
}

int load_accelerators() {
  Tables& t = tables();
  t.tried = true;
  t.result = 2076;
  AcceleratorTables all;
  for (auto name : res::list("menus/")) {
    // The length test comes first because size() - 4 would wrap round for a shorter name.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".acc") continue;
    std::string why;
    if (!parse_accelerator_file(res::get(name), all, why)) {
      ui::transcript("accelerator resource " + std::string(name) + ": " + why);
      return t.result;
    }
  }
  for (const char* n : kRequiredTables)
    if (!all.count(n)) return t.result;
  // The move destroys the former lists, so pointers got earlier from accelerator_table do not
  // outlast a successful reload.
  t.tables = std::move(all);
  t.result = 0;
  return 0;
}

const std::vector<Accelerator>* accelerator_table(const char* name) {
  ensure_loaded();
  if (!name) return nullptr;
  auto it = tables().tables.find(name);
  return it == tables().tables.end() ? nullptr : &it->second;
}

int accelerator_command(const char* table, int vk, int mods) {
  const auto* t = accelerator_table(table);
  if (!t) return 0;
  // Other bits are dropped before the comparison, which is then exact: Ctrl+Shift does not find a
  // row for Ctrl alone.
  mods &= kModMask;
  for (const auto& a : *t)
    if (a.vk == vk && a.mods == mods) return a.command;
  return 0;
}

const char* accelerator_table_for(int work_kind, bool editor_editing) {
  if (work_kind == 0) return "MainAcce";
  if ((work_kind >= 3680 && work_kind <= 3687) || (work_kind >= 3706 && work_kind <= 3708) ||
      work_kind == 3710)
    return "Cw01Acce";
  // The character table (3711) and the checksum list (3712) are views with the view menu,
  // whose items show the keys of this table: they take it too.
  if ((work_kind >= 3688 && work_kind <= 3691) || (work_kind >= 3694 && work_kind <= 3705) ||
      work_kind == 3711 || work_kind == 3712)
    return "Cw11Acce";
  // The one kind whose table also depends on editor_editing.
  if (work_kind == 3692) return editor_editing ? "Cw02Acce" : "Cw01Acce";
  if (work_kind == 3693) return "Cw12Acce";
  if (work_kind == 3709) return "Cw13Acce";
  return nullptr;
}

}  // namespace kv
