/*
 * Works out what a paint of a picture window shows, without drawing it. Sizing stores the client
 * area in the window words; painting reads them back, looks the text up as a bitmap and centres
 * it. One flag, shared by all picture windows, can hold every bitmap back.
 */
#include "platform/picture_window.h"

#include <cctype>

namespace kv::ui {
namespace {

bool g_colours_distinct = true;
constexpr size_t kMaxText = 100;

}  // namespace

void register_picture_window(bool colours_distinct) { g_colours_distinct = colours_distinct; }

void picture_window_sized(PictureWindow& w, int width, int height) {
  w.words[0] = width;
  w.words[1] = height;
}

const pic::Picture* bitmap_resource(const std::string& name, std::string* resource) {
  // Resource names are plain words; anything else never reaches the resource table.
  if (name.empty()) return nullptr;
  std::string key;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '_') return nullptr;
    key += static_cast<char>(std::tolower(c));
  }
  const pic::Picture* p = pic::picture(key.c_str());
  if (p && resource) *resource = key;
  return p;
}

PicturePaint picture_window_paint(const PictureWindow& w) {
  PicturePaint p;
  p.fill_w = w.words[0];
  p.fill_h = w.words[1];
  const std::string name = w.text.substr(0, kMaxText);
  if (name.empty() || !g_colours_distinct) return p;
  std::string key;
  const pic::Picture* b = bitmap_resource(name, &key);
  if (!b || p.fill_w < b->w || p.fill_h < b->h) return p;
  p.bitmap = b;
  p.bitmap_name = key;
  // The fit test above keeps both offsets from going negative; a width of 101 and a bitmap of 32
  // give (101 - 32) / 2 = 34.
  p.x = (p.fill_w - b->w) / 2;
  p.y = (p.fill_h - b->h) / 2;
  return p;
}

}  // namespace kv::ui
