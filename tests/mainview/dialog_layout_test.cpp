// The dialog templates as drawn: every control inside its dialog, and no two controls on
// the same place unless one is a frame around the other. A drop-down list is placed at the
// height of its closed box (its list opens over the dialog), so it counts with that height.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

using kv::ui::ControlKind;
using kv::ui::ControlTemplate;

bool is_frame(const ControlTemplate& c) { return c.kind == ControlKind::Group || c.kind == ControlKind::Frame; }

bool overlap(const ControlTemplate& a, const ControlTemplate& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool inside(const ControlTemplate& in, const ControlTemplate& out) {
  return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}

std::string name_of(const ControlTemplate& c) {
  return std::to_string(c.id) + " \"" + c.text + "\" (" + std::to_string(c.x) + "," + std::to_string(c.y) + " " +
         std::to_string(c.w) + "x" + std::to_string(c.h) + ")";
}

TEST(DialogLayout, ControlsLieInsideTheirDialogAndApart) {
  int dialogs = 0;
  for (std::string_view file : kv::res::list("dialogs/")) {
    if (file.size() < 4 || file.substr(file.size() - 4) != ".dlg") continue;
    std::vector<kv::ui::DialogTemplate> all;
    ASSERT_EQ(kv::ui::parse_dialogs(std::string(kv::res::get(std::string(file))), all), 0) << file;
    for (const auto& d : all) {
      ++dialogs;
      SCOPED_TRACE(d.name);
      for (size_t i = 0; i < d.controls.size(); ++i) {
        const ControlTemplate& a = d.controls[i];
        EXPECT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.w <= d.w && a.y + a.h <= d.h) << "outside: " << name_of(a);
        if (a.kind == ControlKind::Combo) {
          EXPECT_LE(a.h, 14) << "drop-down taller than its box: " << name_of(a);
        }
        for (size_t j = i + 1; j < d.controls.size(); ++j) {
          const ControlTemplate& b = d.controls[j];
          if (a.hidden || b.hidden || !overlap(a, b)) continue;
          if ((is_frame(a) && inside(b, a)) || (is_frame(b) && inside(a, b))) continue;
          ADD_FAILURE() << d.name << ": " << name_of(a) << " overlaps " << name_of(b);
        }
      }
    }
  }
  EXPECT_GT(dialogs, 30);
}

}  // namespace
