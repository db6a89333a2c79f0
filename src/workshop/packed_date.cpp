/*
 * Converts between system-clock moments and signed 64-bit packed dates by shifting the epoch by
 * kUnixEpochTicks and masking the flag bits, and formats a moment as local text.
 */
#include "workshop/packed_date.h"

#include <ctime>

namespace bm {

namespace {
constexpr std::uint64_t kLocalKind = std::uint64_t(1) << 63;
constexpr std::uint64_t kTickMask = (std::uint64_t(1) << 62) - 1;
constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;
}  // namespace

std::int64_t PackDate(SystemTime moment) {
  using namespace std::chrono;
  const std::int64_t ticks =
      duration_cast<duration<std::int64_t, std::ratio<1, kTicksPerSecond>>>(moment.time_since_epoch()).count() +
      kUnixEpochTicks;
  // The mask also wraps negative ticks into bits 0..61, which UnpackDate undoes.
  return static_cast<std::int64_t>((std::uint64_t(ticks) & kTickMask) | kLocalKind);
}

SystemTime UnpackDate(std::int64_t packed) {
  using namespace std::chrono;
  std::int64_t ticks = static_cast<std::int64_t>(std::uint64_t(packed) & kTickMask);
  // One tick before year 1 is -1, packed as 2^62 - 1; that lies above the bound, so subtracting
  // 2^62 gives -1 back.
  if (ticks > (std::int64_t(1) << 62) - kTicksPerDay) ticks -= std::int64_t(1) << 62;
  const auto since_unix = duration<std::int64_t, std::ratio<1, kTicksPerSecond>>(ticks - kUnixEpochTicks);
  return SystemTime(duration_cast<system_clock::duration>(since_unix));
}

std::string LocalDateText(SystemTime moment) {
  const std::time_t t = std::chrono::system_clock::to_time_t(moment);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%x %X", &tm);
  return buf;
}

}  // namespace bm
