/*
 * Decodes an XPM resource on its first request and answers later ones from a cache.
 */
#include "platform/qt/qt_pictures.h"

#include <map>

#include "platform/resources.h"

namespace kv::qtb {

const QImage* picture_image(const std::string& name) {
  static std::map<std::string, QImage> cache;
  auto it = cache.find(name);
  if (it == cache.end()) {
    bool found = false;
    std::string_view bytes = res::get("pictures/" + name + ".xpm", &found);
    QImage img;
    if (found) img.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "XPM");
    it = cache.emplace(name, img).first;
  }
  // Failures are cached too, as null images. Map entries do not move, so returned pointers stay
  // valid.
  return it->second.isNull() ? nullptr : &it->second;
}

}  // namespace kv::qtb
