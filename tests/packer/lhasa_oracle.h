// Test helpers around liblhasa, the independent "-lh1-" decoder, and the lhasa command.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kvtest::lh {

// Decodes a raw "-lh1-" stream with liblhasa, asking for `size` bytes; returns what it gave.
std::vector<uint8_t> lhasa_decode(const std::vector<uint8_t>& code, std::size_t size);

// CRC-16 of LHA archives (reflected polynomial 0xA001, start 0).
uint16_t crc16(const uint8_t* data, std::size_t n);

// A whole LHA archive with one level-0 member of method "-lh1-" around a raw stream.
std::vector<uint8_t> lha_archive(const std::string& name, const std::vector<uint8_t>& code,
                                 const std::vector<uint8_t>& original);

}  // namespace kvtest::lh
