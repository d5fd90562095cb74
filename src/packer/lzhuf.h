// The strong coding: LZSS string matching in a 4096-byte ring with a 60-byte look-ahead,
// literals and match lengths under an adaptive Huffman code, match positions under the
// fixed prefix code of tables 0-3 of kstdata2.bin. No size header: the caller keeps the
// uncompressed size. The code stream is the raw stream of LHA's "-lh1-" method.
#pragma once
#include <cstdint>
#include <vector>

#include "packer/byte_io.h"

namespace kv::packer {

struct LzhufStats {
  unsigned max_code_bits = 0;  // longest Huffman code sent or received
  uint64_t symbols = 0;        // symbols coded
  uint32_t rebuilds = 0;       // tree rebuilds at the frequency limit
};

// Compresses the whole source into the sink. tables: the 1368-byte kstdata2.bin block.
// Results: 0; 2018 read failure; 2023 write failure; 3670 cancelled; 2044 / 2071 no memory;
// 2091 the position tables are not valid. *code_length gets the bytes written.
// workers: threads that search ahead of the coder on a long input (-1: the cores but one,
// at most 4; 0: none). The code is the same whatever their number.
int lzhuf_compress(const uint8_t* tables, ByteSource& in, ByteSink& out, const Progress& progress,
                   uint64_t* code_length, LzhufStats* stats = nullptr, int workers = -1);

// Expands code from the source until exactly `size` bytes were written. A code stream that
// ends before that is an error (2018), as is a read failure; 2023 write failure; 3670
// cancelled; 2044 no memory; 2091 invalid tables. Bytes after the last needed code are
// left unread or ignored.
int lzhuf_expand(const uint8_t* tables, ByteSource& in, ByteSink& out, uint64_t size,
                 const Progress& progress, LzhufStats* stats = nullptr);

// One token of the code: a literal byte (symbol < 256), or a match of symbol - 253 bytes
// (3-60) copied from `position` + 1 bytes back.
struct LzhufToken {
  uint16_t symbol;
  uint16_t position;
};

// Codes a given token sequence (no string matching): for tests that need symbol
// frequencies that real data gives only rarely.
int lzhuf_encode_tokens(const uint8_t* tables, const LzhufToken* tokens, std::size_t n,
                        std::vector<uint8_t>& code, LzhufStats* stats = nullptr);

// Memory conveniences.
int lzhuf_compress_buffer(const uint8_t* tables, const uint8_t* data, std::size_t n,
                          std::vector<uint8_t>& code, LzhufStats* stats = nullptr,
                          int workers = -1);
int lzhuf_expand_buffer(const uint8_t* tables, const uint8_t* code, std::size_t n,
                        uint64_t size, std::vector<uint8_t>& out, LzhufStats* stats = nullptr);

}  // namespace kv::packer
