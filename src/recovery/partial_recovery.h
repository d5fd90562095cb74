// The figures of the partial recovery's protocol.
#pragma once
#include <cstdint>
#include <string>

namespace kv {

// "Impossible de lire les données p.qq% ": the share of unreadable bytes with two decimals
// (truncated; 0.01 when some bytes were unreadable but less than 0.01 %).
std::string unreadable_share_text(uint64_t unreadable, uint64_t size);

}  // namespace kv
