// Makes the desktop icons of the program from its 32 x 32 picture: PNG files at the sizes of
// the hicolor theme and one SVG that draws the same pixels as squares.
//
//   kv_mkicon <picture.xpm> <out-dir>
//
// writes <out-dir>/<N>x<N>/apps/kestrelvane.png for N = 16, 32, 48, 256 and
// <out-dir>/scalable/apps/kestrelvane.svg. Sizes that are whole multiples of the picture
// keep its hard pixel edges; the others average the covered pixels (premultiplied alpha).
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "platform/xpm.h"

namespace {

using kv::pic::Picture;

// The picture at `size` x `size`: each pixel repeated `up` times, then `down` x `down`
// blocks averaged (up / down = size / picture side).
Picture scaled(const Picture& p, int size) {
  int g = std::gcd(p.w, size);
  int up = size / g, down = p.w / g;
  Picture out;
  out.w = out.h = size;
  out.argb.resize(static_cast<size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      uint64_t a = 0, r = 0, gr = 0, b = 0;
      for (int dy = 0; dy < down; ++dy) {
        for (int dx = 0; dx < down; ++dx) {
          uint32_t c = p.at((x * down + dx) / up, (y * down + dy) / up);
          uint32_t ca = c >> 24;
          a += ca;
          r += ((c >> 16) & 0xFF) * ca;
          gr += ((c >> 8) & 0xFF) * ca;
          b += (c & 0xFF) * ca;
        }
      }
      uint32_t n = static_cast<uint32_t>(down * down);
      uint32_t pa = static_cast<uint32_t>((a + n / 2) / n);
      uint32_t v = 0;
      if (a > 0) {
        v = (pa << 24) | static_cast<uint32_t>((r + a / 2) / a) << 16 |
            static_cast<uint32_t>((gr + a / 2) / a) << 8 | static_cast<uint32_t>((b + a / 2) / a);
      }
      out.argb[static_cast<size_t>(y) * size + x] = v;
    }
  }
  return out;
}

void put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  put32(png, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An 8-bit RGBA PNG, no filter, zlib at its best compression.
bool write_png(const Picture& p, const std::string& path, std::string& why) {
  std::string raw;
  for (int y = 0; y < p.h; ++y) {
    raw += '\0';
    for (int x = 0; x < p.w; ++x) {
      uint32_t c = p.at(x, y);
      raw += static_cast<char>((c >> 16) & 0xFF);
      raw += static_cast<char>((c >> 8) & 0xFF);
      raw += static_cast<char>(c & 0xFF);
      raw += static_cast<char>(c >> 24);
    }
  }
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  std::string z(zlen, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK) {
    why = "compression failed";
    return false;
  }
  z.resize(zlen);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put32(ihdr, static_cast<uint32_t>(p.w));
  put32(ihdr, static_cast<uint32_t>(p.h));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", "");
  std::ofstream o(path, std::ios::binary | std::ios::trunc);
  o.write(png.data(), static_cast<std::streamsize>(png.size()));
  if (!o) {
    why = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// One <rect> per run of equal opaque pixels in a row.
bool write_svg(const Picture& p, const std::string& path, std::string& why) {
  std::ostringstream s;
  s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << p.w << "\" height=\"" << p.h
    << "\" viewBox=\"0 0 " << p.w << ' ' << p.h << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < p.h; ++y) {
    int x = 0;
    while (x < p.w) {
      uint32_t c = p.at(x, y);
      int run = 1;
      while (x + run < p.w && p.at(x + run, y) == c) ++run;
      if ((c >> 24) != 0) {
        char fill[8];
        std::snprintf(fill, sizeof fill, "#%06X", c & 0xFFFFFFu);
        s << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << run << "\" height=\"1\" fill=\""
          << fill << "\"/>\n";
      }
      x += run;
    }
  }
  s << "</svg>\n";
  std::ofstream o(path, std::ios::binary | std::ios::trunc);
  o << s.str();
  if (!o) {
    why = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kv_mkicon <picture.xpm> <out-dir>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  Picture pic;
  std::string why;
  if (!in || !kv::pic::load_picture(text.str(), pic, why)) {
    std::fprintf(stderr, "kv_mkicon: %s: %s\n", argv[1], in ? why.c_str() : "cannot read");
    return 1;
  }
  if (pic.w != pic.h) {
    std::fprintf(stderr, "kv_mkicon: %s: the picture is not square\n", argv[1]);
    return 1;
  }
  namespace fs = std::filesystem;
  const fs::path out = argv[2];
  for (int size : {16, 32, 48, 256}) {
    fs::path dir = out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(dir);
    if (!write_png(scaled(pic, size), (dir / "kestrelvane.png").string(), why)) {
      std::fprintf(stderr, "kv_mkicon: %s\n", why.c_str());
      return 1;
    }
  }
  fs::create_directories(out / "scalable" / "apps");
  if (!write_svg(pic, (out / "scalable" / "apps" / "kestrelvane.svg").string(), why)) {
    std::fprintf(stderr, "kv_mkicon: %s\n", why.c_str());
    return 1;
  }
  return 0;
}
