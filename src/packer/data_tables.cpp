#include "packer/data_tables.h"

#include <cstring>

namespace kv::packer {

namespace {

// Code lengths of the 64 upper-position values, in ascending order of value.
void position_lengths(uint8_t len[64]) {
  int u = 0;
  const int counts[6] = {1, 3, 8, 12, 24, 16};  // lengths 3 to 8
  for (int l = 0; l < 6; ++l)
    for (int k = 0; k < counts[l]; ++k) len[u++] = uint8_t(3 + l);
}

// A small fixed generator, so the file is the same on every build and platform.
struct SplitMix {
  uint64_t state;
  uint32_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return uint32_t((z ^ (z >> 31)) >> 32);
  }
};

// A permutation of the 256 byte values followed by `extra` further bytes.
void permutation_table(uint64_t seed, uint8_t* out, int extra) {
  SplitMix g{seed};
  for (int i = 0; i < 256; ++i) out[i] = uint8_t(i);
  for (int i = 255; i > 0; --i) {
    int j = int(g.next() % uint32_t(i + 1));
    uint8_t t = out[i];
    out[i] = out[j];
    out[j] = t;
  }
  for (int i = 0; i < extra; ++i) out[256 + i] = uint8_t(g.next() & 0xFF);
}

// The start of every boot sector written by format and erase: a short jump over the
// parameter block, the maker's name, the extended boot signature and a stub that tells
// the user that this disk cannot start the machine, waits for a key and reboots.
void boot_start(uint8_t out[208]) {
  std::memset(out, 0, 208);
  const uint8_t head[3] = {0xEB, 0x3C, 0x90};
  std::memcpy(out, head, 3);
  std::memcpy(out + 3, "KSTVANE2", 8);
  // 11..27: parameter block, replaced when formatting (a 1.44 MB one stands here).
  const uint8_t bpb[17] = {0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40,
                           0x0B, 0xF0, 0x09, 0x00, 0x12, 0x00, 0x02, 0x00};
  std::memcpy(out + 11, bpb, 17);
  out[38] = 0x29;  // extended boot record: serial number, label and type follow
  std::memcpy(out + 43, "NO NAME    ", 11);
  std::memcpy(out + 54, "FAT12   ", 8);
  // Boot code at 0x3E, loaded at 0000:7C00.
  const uint8_t code[] = {
      0xFA,              // cli
      0x31, 0xC0,        // xor ax,ax
      0x8E, 0xD0,        // mov ss,ax
      0xBC, 0x00, 0x7C,  // mov sp,7C00h
      0xFB,              // sti
      0x8E, 0xD8,        // mov ds,ax
      0xBE, 0x63, 0x7C,  // mov si,7C63h  (the message at offset 99)
      0xFC,              // cld
      0xAC,              // next: lodsb
      0x84, 0xC0,        // test al,al
      0x74, 0x09,        // jz wait
      0xB4, 0x0E,        // mov ah,0Eh   (teletype output)
      0xBB, 0x07, 0x00,  // mov bx,0007h
      0xCD, 0x10,        // int 10h
      0xEB, 0xF2,        // jmp next
      0x31, 0xC0,        // wait: xor ax,ax
      0xCD, 0x16,        // int 16h      (wait for a key)
      0xCD, 0x19,        // int 19h      (reboot)
      0xEB, 0xFE,        // jmp $
  };
  static_assert(62 + sizeof(code) == 99, "message offset used by mov si");
  std::memcpy(out + 62, code, sizeof(code));
  // The BIOS prints in the OEM character set: 0x8A is e grave there.
  const char msg[] =
      "\r\nDisque non-syst\x8A" "me ou erreur disque\r\n"
      "Remplacez-le et appuyez sur une touche\r\n";
  static_assert(99 + sizeof(msg) <= 208, "boot message fits");
  std::memcpy(out + 99, msg, sizeof(msg));  // with its terminating zero
}

}  // namespace

bool data_table(const uint8_t* file, int n, uint8_t* out) {
  if (n < 0 || n > 6) return false;
  std::memcpy(out, file + kDataTables[n].offset, kDataTables[n].size);
  return true;
}

void build_kstdata(uint8_t out[kDataFileSize]) {
  std::memset(out, 0, kDataFileSize);
  uint8_t* p_len = out + kDataTables[0].offset;
  uint8_t* p_code = out + kDataTables[1].offset;
  uint8_t* d_len = out + kDataTables[2].offset;
  uint8_t* d_code = out + kDataTables[3].offset;
  position_lengths(p_len);
  // Canonical code: each value takes the next code of its length, left-aligned in a byte.
  unsigned code = 0;
  for (int u = 0; u < 64; ++u) {
    p_code[u] = uint8_t(code);
    unsigned span = 1u << (8 - p_len[u]);
    for (unsigned i = 0; i < span; ++i) {
      d_code[code + i] = uint8_t(u);
      d_len[code + i] = p_len[u];
    }
    code += span;
  }
  permutation_table(0x4B53544456414E45ull, out + kDataTables[4].offset, 1);
  permutation_table(0x5441524E57454C4Cull, out + kDataTables[5].offset, 7);
  boot_start(out + kDataTables[6].offset);
}

int validate_lzhuf_tables(const uint8_t* file) {
  const uint8_t* p_len = file + kDataTables[0].offset;
  const uint8_t* p_code = file + kDataTables[1].offset;
  const uint8_t* d_len = file + kDataTables[2].offset;
  const uint8_t* d_code = file + kDataTables[3].offset;
  // Every 8-bit prefix must be claimed by exactly one value (a complete prefix code).
  int owner[256];
  for (int& o : owner) o = -1;
  for (int u = 0; u < 64; ++u) {
    int l = p_len[u];
    if (l < 2 || l > 8) return 1;
    unsigned span = 1u << (8 - l);
    if (p_code[u] & (span - 1)) return 2;  // bits below the code must be zero
    for (unsigned i = 0; i < span; ++i) {
      if (owner[p_code[u] + i] != -1) return 2;
      owner[p_code[u] + i] = u;
    }
  }
  for (int i = 0; i < 256; ++i) {
    if (owner[i] < 0) return 2;
    if (d_len[i] != p_len[owner[i]]) return 3;
    if (d_code[i] != owner[i]) return 4;
  }
  return 0;
}

}  // namespace kv::packer
