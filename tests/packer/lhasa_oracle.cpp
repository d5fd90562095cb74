/*
 * Feeds a raw code stream from memory to liblhasa and collects what it decodes, and builds a
 * one-member archive around such a stream. The header carries a CRC of the original bytes, not of
 * the code, so a reader can check its own decoding.
 */
#include "lhasa_oracle.h"

#include <cstring>

extern "C" {
#include <lha_decoder.h>
}

namespace kvtest::lh {

namespace {
struct Feed {
  const std::vector<uint8_t>* code;
  std::size_t pos = 0;
};
size_t feed(void* buf, size_t len, void* user) {
  Feed* f = static_cast<Feed*>(user);
  // Reaches 0 once the code is used up, so further calls return 0 instead of reading past the
  // vector.
  std::size_t left = f->code->size() - f->pos;
  if (len > left) len = left;
  std::memcpy(buf, f->code->data() + f->pos, len);
  f->pos += len;
  return len;
}
}  // namespace

std::vector<uint8_t> lhasa_decode(const std::vector<uint8_t>& code, std::size_t size) {
  char name[] = "-lh1-";
  LHADecoderType* type = lha_decoder_for_name(name);
  std::vector<uint8_t> out;
  if (!type) return out;
  Feed f{&code};
  LHADecoder* d = lha_decoder_new(type, feed, &f, size);
  if (!d) return out;
  out.resize(size);
  std::size_t got = 0;
  while (got < size) {
    std::size_t n = lha_decoder_read(d, out.data() + got, size - got);
    if (n == 0) break;
    got += n;
  }
  // A stream that ends early leaves got below size; the shorter result shows it.
  out.resize(got);
  lha_decoder_free(d);
  return out;
}

uint16_t crc16(const uint8_t* data, std::size_t n) {
  uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}

std::vector<uint8_t> lha_archive(const std::string& name, const std::vector<uint8_t>& code,
                                 const std::vector<uint8_t>& original) {
  std::vector<uint8_t> h;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(uint8_t(v >> (8 * i)));
  };
  h.push_back(0);  // header size, set below
  h.push_back(0);  // header checksum, set below
  for (char c : std::string("-lh1-")) h.push_back(uint8_t(c));
  put32(uint32_t(code.size()));
  put32(uint32_t(original.size()));
  // DOS date in the high half (0x50CF), time in the low half (0x63C0).
  put32((uint32_t((2020 - 1980) << 9 | 6 << 5 | 15) << 16) | (12u << 11 | 30u << 5));
  h.push_back(0x20);  // attribute
  h.push_back(0);     // header level 0
  h.push_back(uint8_t(name.size()));
  for (char c : name) h.push_back(uint8_t(c));
  uint16_t crc = crc16(original.data(), original.size());
  h.push_back(uint8_t(crc));
  h.push_back(uint8_t(crc >> 8));
  // 22 plus the name length, so 31 for a 9-byte name; above 233 bytes the count would wrap.
  h[0] = uint8_t(h.size() - 2);
  unsigned sum = 0;
  // Needs the finished header, before the code is appended.
  for (std::size_t i = 2; i < h.size(); ++i) sum += h[i];
  h[1] = uint8_t(sum);
  h.insert(h.end(), code.begin(), code.end());
  h.push_back(0);  // end of archive
  return h;
}

}  // namespace kvtest::lh
