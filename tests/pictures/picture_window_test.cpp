// The picture window: what a paint fills, whether the bitmap is drawn and where.
#include <gtest/gtest.h>

#include <string>

#include "platform/dialog.h"
#include "platform/dialog_state.h"
#include "platform/picture_window.h"

namespace {

using kv::ui::PicturePaint;
using kv::ui::PictureWindow;

PicturePaint paint(const std::string& text, int w, int h) {
  PictureWindow win;
  win.text = text;
  kv::ui::picture_window_sized(win, w, h);
  EXPECT_EQ(win.words[0], w);   // width first
  EXPECT_EQ(win.words[1], h);
  return kv::ui::picture_window_paint(win);
}

TEST(PictureWindow, DrawsTheNamedBitmapCentredOnlyWhereItFits) {
  struct Case {
    const char* text;
    int w, h;
    bool drawn;
    int x, y;
  };
  const Case cases[] = {
      {"IconMini", 48, 40, true, 8, 4},
      {"ICONMINI", 33, 35, true, 0, 1},     // resource names ignore case; halves round down
      {"IconMini", 32, 32, true, 0, 0},     // exactly the bitmap's size
      {"IconMini", 31, 64, false, 0, 0},    // narrower than the bitmap
      {"IconMini", 64, 31, false, 0, 0},    // lower than the bitmap
      {"BmChar", 240, 20, true, 16, 5},     // 208 x 9
      {"", 64, 64, false, 0, 0},
      {"NoSuchBitmap", 64, 64, false, 0, 0},
      {"toolbox/9082", 64, 64, false, 0, 0},  // a path is no resource name
      {"../iconmini", 64, 64, false, 0, 0},
  };
  for (const Case& c : cases) {
    const PicturePaint p = paint(c.text, c.w, c.h);
    EXPECT_EQ(p.fill_w, c.w) << c.text;
    EXPECT_EQ(p.fill_h, c.h) << c.text;
    EXPECT_EQ(p.bitmap != nullptr, c.drawn) << c.text << " " << c.w << "x" << c.h;
    if (p.bitmap) {
      EXPECT_EQ(p.x, c.x) << c.text;
      EXPECT_EQ(p.y, c.y) << c.text;
    }
  }
  // Only the first 100 characters of the text name the bitmap.
  EXPECT_EQ(paint(std::string(100, 'A') + "IconMini", 64, 64).bitmap, nullptr);
}

TEST(PictureWindow, WithoutDistinctColoursOnlyTheWhiteFill) {
  kv::ui::register_picture_window(false);
  const PicturePaint p = paint("IconMini", 64, 64);
  kv::ui::register_picture_window(true);
  EXPECT_EQ(p.bitmap, nullptr);
  EXPECT_EQ(p.fill_w, 64);
  EXPECT_NE(paint("IconMini", 64, 64).bitmap, nullptr);
}

TEST(PictureWindow, TemplateControlKeepsItsTextAndSize) {
  std::vector<kv::ui::DialogTemplate> t;
  ASSERT_EQ(kv::ui::parse_dialogs("DIALOG P 100 60 \"p\"\nPICTURE 5 0 0 24 24 \"IconMini\"\nEND\n", t), 0);
  ASSERT_EQ(t[0].controls[0].kind, kv::ui::ControlKind::Picture);
  EXPECT_FALSE(t[0].controls[0].tabstop);
  kv::ui::DataDialogHost host(t[0]);
  // The default screen's window font is 8 x 16: 24 units are 48 pixels both ways.
  PicturePaint p = host.picture_paint(5);
  EXPECT_EQ(p.fill_w, 48);
  EXPECT_EQ(p.fill_h, 48);
  ASSERT_NE(p.bitmap, nullptr);
  EXPECT_EQ(p.x, 8);
  // A new window text names another bitmap.
  host.set_text(5, "Gray1");
  p = host.picture_paint(5);
  ASSERT_NE(p.bitmap, nullptr);
  EXPECT_EQ(p.bitmap_name, "gray1");
  EXPECT_EQ(p.x, 20);
}

}  // namespace
