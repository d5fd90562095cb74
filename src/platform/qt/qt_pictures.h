// The program's pictures (resources/pictures/*.xpm) as Qt images, made once.
#pragma once
#include <QImage>
#include <string>

namespace kv::qtb {

// nullptr when there is no such picture.
const QImage* picture_image(const std::string& name);

}  // namespace kv::qtb
