// The picture window: a child window whose window text names one of the program's bitmaps
// ("IconMini", "BmChar", ...), drawn centred on white. In a dialog template it is the
// control PICTURE, its text the bitmap's name. The decisions of a paint (what is filled,
// whether and where the bitmap goes) are made here; the Qt backend paints them and the
// headless backend keeps them for the transcript and the tests.
#pragma once
#include <string>

#include "platform/xpm.h"

namespace kv::ui {

struct PictureWindow {
  std::string text;          // the window text: the bitmap's name
  int words[2] = {0, 0};     // the two window words: client width, then height
};

// One paint: the client rectangle (0, 0, fill_w, fill_h) in white, then the bitmap, when
// there is one, with its top left corner at (x, y).
struct PicturePaint {
  int fill_w = 0, fill_h = 0;
  const pic::Picture* bitmap = nullptr;
  std::string bitmap_name;   // the resource drawn (pictures/<name>.xpm), empty when none
  int x = 0, y = 0;
};

// The window's client area changed size.
void picture_window_sized(PictureWindow& w, int width, int height);
// What a paint draws now. Only the first 100 characters of the text name the bitmap; the
// bitmap is drawn only when the colours are distinct and it fits the window both ways.
PicturePaint picture_window_paint(const PictureWindow& w);

// The window class as start-up registers it: bitmaps are drawn only on a screen whose
// button colours are distinct (the flag of the start-up).
void register_picture_window(bool colours_distinct);

// A bitmap resource by its name (case does not matter, as with resource names); nullptr
// for a name that is no bitmap of the program.
const pic::Picture* bitmap_resource(const std::string& name, std::string* resource = nullptr);

}  // namespace kv::ui
