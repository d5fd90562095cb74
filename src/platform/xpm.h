// The program's pictures: XPM text files under resources/pictures/, read into 32-bit
// pixels. Only the XPM 3 C-array form is read ("/* XPM */", then a string array with
// "width height ncolors cpp", the colour lines and the pixel rows); colours are "#RGB",
// "#RRGGBB", "#RRRRGGGGBBBB" or "None".
//
// Picture names (without "pictures/" and ".xpm"):
//   toolbox/<command>  31 x 17 toolbox face of a command, toolbox/barred the barred face
//   pane/<face>        32 x 18 cell of a pane button (the button is its top-left 31 x 17)
//   bmchar             drive letters A to Z, 8 x 9 each, side by side (transparent ground)
//   gray1, gray2       8 x 8 shading patterns of button faces (shadow, face)
//   iconmini           32 x 32 program icon
// A face is a whole button: black border, white highlight top and left, dark shadow
// bottom and right; the drawing lies in the 26 x 12 middle at (2, 2), the part a pressed
// or resized button shows on a face it builds itself.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::pic {

struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> argb;  // row by row, 0xAARRGGBB; transparent pixels are 0
  uint32_t at(int x, int y) const { return argb[static_cast<size_t>(y) * w + x]; }
};

// Parses one XPM text. On failure returns false, leaves `out` empty and says why in
// `why` (line number and the fault).
bool load_picture(std::string_view xpm_text, Picture& out, std::string& why);

// The picture resources/pictures/<name>.xpm, parsed once and kept; nullptr when there is
// no such resource or it does not parse.
const Picture* picture(const char* name);

// The images of the pane buttons, in the order of their cells in the button sheet:
// 0 drive that reports disk changes, 1 drive that does not (fixed, network), 2 further
// drives, 3 tree, 4 re-read, 5 disk changed, 6 root, 7 parent.
inline constexpr const char* kPaneFaces[8] = {
    "pane/drive_removable", "pane/drive_fixed", "pane/more_drives", "pane/tree",
    "pane/reread",          "pane/disk_changed", "pane/root",       "pane/parent"};

// Where the drawing of a face lies.
inline constexpr int kGlyphX = 2, kGlyphY = 2, kGlyphW = 26, kGlyphH = 12;
// Size of one drive letter in "bmchar"; letter L starts at x = (L - 'A') * kLetterW.
inline constexpr int kLetterW = 8, kLetterH = 9;

}  // namespace kv::pic
