/*
 * Turns the text of a machine file into drive specs in letter order. One pass over the lines fills
 * a table of 26 slots indexed by letter, so a drive's lines may come in any order; a second pass
 * copies the defined slots to the caller, and a last one checks aliases, which can only be judged
 * once every drive is known.
 */
#include "platform/dos/machine_file.h"

#include <cstdlib>
#include <sstream>

#include "platform/text_fields.h"

namespace kv::dos {

// An empty path stays empty, which is how a floppy unit without a disk gets through. Only "~" and
// "~/..." expand: with HOME=/home/me, "~/a.img" becomes "/home/me/a.img", while "~x/a.img" is
// joined to the base like other relative paths.
static std::string absolute(const std::string& p, const std::string& base) {
  if (p.empty() || p[0] == '/') return p;
  if (p == "~" || p.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + p.substr(1);
  }
  if (base.empty()) return p;
  return base + "/" + p;
}

int parse_machine_file(const std::string& text, const std::string& base,
                       std::vector<DriveSpec>& out, std::string& why) {
  out.clear();
  DriveSpec specs[26];
  // Set only by a KIND:TARGET line, so a letter that has nothing but settings such as A.type is
  // dropped without an error.
  bool seen[26] = {};
  std::string section;
  std::istringstream in(text);
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    ++no;
    line = trim_blanks(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t e = line.find(']');
      if (e == std::string::npos) {
        why = "line " + std::to_string(no) + ": bad section header";
        return no;
      }
      section = trim_blanks(line.substr(1, e - 1));
      for (char& c : section) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      continue;
    }
    if (section != "drives") continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      why = "line " + std::to_string(no) + ": expected KEY=VALUE";
      return no;
    }
    std::string key = trim_blanks(line.substr(0, eq));
    std::string value = trim_blanks(line.substr(eq + 1));
    char letter = key.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
    // An empty key gives letter 0 and fails the range test; a longer key needs a dot second, so
    // "A.type" passes and "AB" does not.
    if (letter < 'A' || letter > 'Z' || (key.size() > 1 && key[1] != '.')) {
      why = "line " + std::to_string(no) + ": not a drive letter: " + key;
      return no;
    }
    DriveSpec& s = specs[letter - 'A'];
    s.letter = letter;
    std::string prop = key.size() > 1 ? key.substr(2) : std::string();
    for (char& c : prop) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (prop.empty()) {
      // The first colon splits, so the target may itself hold colons.
      size_t colon = value.find(':');
      if (colon == std::string::npos) {
        why = "line " + std::to_string(no) + ": expected KIND:TARGET";
        return no;
      }
      s.kind = trim_blanks(value.substr(0, colon));
      for (char& c : s.kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      s.target = trim_blanks(value.substr(colon + 1));
      if (s.kind == "alias") {
        if (s.target.size() != 1 || !std::isalpha(static_cast<unsigned char>(s.target[0]))) {
          why = "line " + std::to_string(no) + ": alias needs one drive letter";
          return no;
        }
        s.target[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s.target[0])));
      } else if (s.kind == "dir" || s.kind == "image" || s.kind == "floppy") {
        s.target = absolute(s.target, base);
      } else {
        why = "line " + std::to_string(no) + ": unknown drive kind: " + s.kind;
        return no;
      }
      seen[letter - 'A'] = true;
    } else if (prop == "type") {
      if (value != "360" && value != "1200" && value != "720" && value != "1440") {
        why = "line " + std::to_string(no) + ": floppy type must be 360, 1200, 720 or 1440";
        return no;
      }
      s.floppy_type = value;
    } else if (prop == "readonly") {
      s.read_only = value == "1" || value == "yes" || value == "true";
    } else {
      why = "line " + std::to_string(no) + ": unknown drive setting: " + prop;
      return no;
    }
  }
  for (int i = 0; i < 26; ++i) {
    if (!seen[i]) continue;
    // The default waits until here because A.type may come after the A= line.
    if (specs[i].kind == "floppy" && specs[i].floppy_type.empty()) specs[i].floppy_type = "1440";
    out.push_back(specs[i]);
  }
  for (const DriveSpec& s : out) {
    if (s.kind != "alias") continue;
    // An alias must name a drive that is itself no alias, so chains and an alias to itself are
    // refused.
    if (!seen[s.target[0] - 'A'] || specs[s.target[0] - 'A'].kind == "alias") {
      why = std::string("alias ") + s.letter + ": drive " + s.target + " is not defined";
      return 1;
    }
  }
  return 0;
}

}  // namespace kv::dos
