#pragma once
// SHA-256 (FIPS 180-4), for the role password hashes of the SQLite stand-in, which has
// no hash function of its own. Plain C++, no Qt.
#include <array>
#include <cstddef>
#include <string>

namespace erpdb {

using Sha256Digest = std::array<unsigned char, 32>;

Sha256Digest sha256(const void *data, std::size_t size);
inline Sha256Digest sha256(const std::string &bytes) { return sha256(bytes.data(), bytes.size()); }

} // namespace erpdb
