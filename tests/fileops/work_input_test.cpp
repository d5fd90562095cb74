// The input of the work windows: keys no accelerator takes, typed characters and the mouse
// reach the procedure of every kind of work window; accelerators still come first.
#include <string>
#include <vector>

#include "fileops/work_input.h"
#include "fileops/work_window.h"
#include "fixture.h"
#include "platform/keys.h"
#include "shell/main_handler.h"

namespace {

// What the procedures got, as "<who> key <vk>", "<who> char <c>", "<who> mouse <x>,<y>".
std::vector<std::string> g_got;

template <const char* Who>
kv::WorkInput recorder() {
  kv::WorkInput in;
  in.key = [](int vk, int) {
    g_got.push_back(std::string(Who) + " key " + std::to_string(vk));
    return vk != 'Q';  // the procedure leaves Q alone
  };
  in.character = [](unsigned char c) { g_got.push_back(std::string(Who) + " char " + char(c)); };
  in.mouse = [](int kind, int x, int y, int, int) {
    if (kind == static_cast<int>(kv::ui::MouseKind::Down))
      g_got.push_back(std::string(Who) + " mouse " + std::to_string(x) + "," + std::to_string(y));
  };
  return in;
}

constexpr char kEditor[] = "editor";
constexpr char kHex[] = "hex";
constexpr char kDisk[] = "disk";

class WorkInputTest : public fotest::Machine {
 protected:
  void SetUp() override {
    Machine::SetUp();
    use_grid_screen();
    g_got.clear();
    kv::set_work_input_for_family(kv::kFamilyEditor, recorder<kEditor>());
    kv::set_work_input_for_family(kv::kFamilyHex, recorder<kHex>());
    kv::set_work_input_for_title(3709, recorder<kDisk>());  // the disk editor has its own
  }
  void TearDown() override {
    kv::set_work_input_for_family(kv::kFamilyEditor, {});
    kv::set_work_input_for_family(kv::kFamilyHex, {});
    kv::set_work_input_for_title(3709, {});
    if (kv::work_window_open()) kv::close_report_window();
    Machine::TearDown();
  }
  kv::MainHandler h;
};

TEST_F(WorkInputTest, KeysCharactersAndClicksReachEveryKindOfWorkWindow) {
  struct Case {
    int title;
    const char* who;
  };
  const Case cases[] = {{3692, kEditor}, {3693, kHex}, {3709, kDisk}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_EQ(kv::open_report_window(c.title), 0);
    g_got.clear();
    const kv::ui::Rect r = kv::work_state().rect;
    EXPECT_TRUE(h.on_key('X', 0));
    EXPECT_FALSE(h.on_key('Q', 0));  // not used: the character may follow
    h.on_char('x');
    h.on_mouse(kv::ui::MouseKind::Down, r.x + 10, r.y + 20, kv::ui::kButtonLeft, 0);
    const std::string w = c.who;
    EXPECT_EQ(g_got, (std::vector<std::string>{w + " key 88", w + " key 81", w + " char x",
                                               w + " mouse " + std::to_string(r.x + 10) + "," +
                                                   std::to_string(r.y + 20)}));
    // An accelerator of the window's table is a command, not a key for the procedure.
    g_got.clear();
    EXPECT_TRUE(h.on_key(kv::vk::kEscape, 0));
    EXPECT_TRUE(g_got.empty());
    kv::close_report_window();
  }
  // A report has no procedure for them: nothing happens, the key is not used.
  ASSERT_EQ(kv::open_report_window(3680), 0);
  g_got.clear();
  EXPECT_FALSE(h.on_key('X', 0));
  h.on_char('x');
  EXPECT_TRUE(g_got.empty());
  kv::close_report_window();
  // Back in the main view the panes take typed characters again.
  EXPECT_FALSE(h.on_key('X', 0));
  EXPECT_TRUE(g_got.empty());
}

}  // namespace
