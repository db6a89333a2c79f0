#pragma once
// The workshop's packed date form of a moment ("date_creation"): bit 63 set (local-time kind), bit 62
// clear, bits 0..61 the UTC moment in 100-nanosecond ticks since 0001-01-01 00:00:00 UTC. As a signed
// 64-bit value it is negative: 2026-12-18 00:00:00 UTC packs to -8584040548854775808.

#include <chrono>
#include <cstdint>
#include <string>

namespace bm {

using SystemTime = std::chrono::system_clock::time_point;

inline constexpr std::int64_t kTicksPerSecond = 10000000;
/// Ticks from 0001-01-01 to 1970-01-01.
inline constexpr std::int64_t kUnixEpochTicks = 621355968000000000;

/// Packs a UTC moment.
std::int64_t PackDate(SystemTime moment);
/// The UTC moment of a packed value. Bits 0..61 are the ticks (values above 2^62 less one day stand for
/// negative ticks); a value with bit 63 clear holds its ticks the same way.
SystemTime UnpackDate(std::int64_t packed);
/// The moment as local time text in the short-date, long-time form (e.g. "18.12.2026 01:00:00"),
/// following the C library's locale.
std::string LocalDateText(SystemTime moment);

}  // namespace bm
