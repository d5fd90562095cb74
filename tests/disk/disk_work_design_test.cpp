// The design of the track map follows the screen: the colour design where a button's face
// and shadow differ, the monochrome one where they are the same colour.
#include <gtest/gtest.h>

#include "disk/disk_work.h"
#include "disk/floppy_commands.h"
#include "platform/dos/fat/fat_drive.h"
#include "platform/dos/fat_drives.h"
#include "platform/dos/floppy.h"
#include "platform/dos/machine.h"
#include "platform/headless/headless_backend.h"
#include "shell/app_state.h"
#include "shell/dispatcher.h"
#include "support/started_machine.h"

using namespace kv;

namespace {

// A screen whose buttons have the shadow in the colour of their face (`flat`), or the usual
// grey pair.
template <bool flat>
class ButtonScreen : public headless::HeadlessBackend {
 public:
  ButtonScreen() {
    ui::Metrics m;
    m.button_face = 0xC0C0C0;
    m.button_shadow = flat ? 0xC0C0C0 : 0x808080;
    set_metrics(m);
  }
};

template <bool flat>
class DesignTest : public kvtest::StartedMachine<ButtonScreen<flat>> {
 protected:
  // The cells of an open window after track 0 of head 0 is done and track 1 is read.
  void map_cells(ui::Cell& done, ui::Cell& reading, ui::Cell& to_do) {
    FloppyDrive d;
    d.drive_letter = 'A';
    d.tracks = 80;
    d.heads = 2;
    d.sectors_per_track = 18;
    DiskWorkWindow w;
    ASSERT_EQ(0, w.open(3553, d));
    ASSERT_NE(w.map(), nullptr);
    w.set_track(0, 0, kTrackDone);
    w.set_track(0, 1, kTrackReading);
    done = w.map()->cell(0);
    reading = w.map()->cell(1);
    to_do = w.map()->cell(2);
    w.release();
  }
};

using ColourScreenTest = DesignTest<false>;
using FlatScreenTest = DesignTest<true>;

TEST_F(ColourScreenTest, MapTakesTheColourDesign) {
  EXPECT_TRUE(g_app.colours_distinct);
  ui::Cell done, reading, to_do;
  map_cells(done, reading, to_do);
  EXPECT_EQ(done.bg, ui::Colour::Green);
  EXPECT_EQ(done.fg, ui::Colour::Black);
  EXPECT_EQ(reading.bg, ui::Colour::Yellow);
  EXPECT_EQ(to_do.bg, ui::Colour::LightGrey);
}

// The surface test in the real command on such a screen: its map is monochrome.
TEST_F(FlatScreenTest, MapTakesTheMonochromeDesign) {
  EXPECT_FALSE(g_app.colours_distinct);
  ui::Cell done, reading, to_do;
  map_cells(done, reading, to_do);
  EXPECT_EQ(done.bg, ui::Colour::Black);
  EXPECT_EQ(done.fg, ui::Colour::White);
  EXPECT_EQ(done.mark, ui::CellMark::Diamond);
  EXPECT_EQ(reading.bg, ui::Colour::White);
  EXPECT_EQ(reading.mark, ui::CellMark::TriangleUp);
  EXPECT_EQ(to_do.bg, ui::Colour::LightGrey);

  std::string why;
  ASSERT_EQ(0, dos::fat_format_image(this->dir / "a.img", 0, "A", why)) << why;
  auto& a = static_cast<dos::FatDrive&>(*dos::Machine::current()->drive(0));
  ASSERT_EQ(0, a.floppy()->insert(this->dir / "a.img", false, why)) << why;
  this->script("dialog DISKFIRST\n select 445 0\n press 1\n");
  dispatch_main_command(9058, false);
  EXPECT_EQ(g_disk_work.track(1, 79), kTrackDone);
  EXPECT_FALSE(g_disk_work.colour_design());
}

}  // namespace
