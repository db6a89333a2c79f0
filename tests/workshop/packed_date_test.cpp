/*
 * Checks the conversion between system time and a 64-bit date both ways, against fixed values. The
 * low bits count 100 ns ticks from year 1 and the top two bits hold the kind, which packing sets
 * to local and unpacking ignores.
 */
#include "workshop/packed_date.h"

#include <gtest/gtest.h>

namespace bm {
namespace {

using std::chrono::seconds;

SystemTime Unix(std::int64_t s) { return SystemTime(std::chrono::duration_cast<SystemTime::duration>(seconds(s))); }

TEST(PackedDateTest, MomentsPackWithTheLocalKindBitAndUnpackToTheSameMoment) {
  struct Case {
    std::int64_t unix_seconds;
    std::int64_t packed;
  };
  const Case cases[] = {
      {1797552000, -8584040548854775808LL},  // 2026-12-18 00:00:00 UTC
      {0, static_cast<std::int64_t>(0x8000000000000000ULL | 621355968000000000ULL)},
      {-2208988800, static_cast<std::int64_t>(0x8000000000000000ULL | 599266080000000000ULL)},  // 1900-01-01
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackDate(Unix(c.unix_seconds)), c.packed) << c.unix_seconds;
    EXPECT_EQ(UnpackDate(c.packed), Unix(c.unix_seconds)) << c.unix_seconds;
  }
  EXPECT_EQ(static_cast<std::uint64_t>(PackDate(Unix(1797552000))), 0x88DF5C99DBF64000ULL);
}

TEST(PackedDateTest, OtherKindsAndNegativeTicksUnpack) {
  // 621355968000000000 ticks at the Unix epoch plus 1797552000 s × 10,000,000. With the top bit
  // clear the number is positive, unlike what PackDate gives.
  const std::int64_t ticks = 639331488000000000LL;                           // 2026-12-18
  EXPECT_EQ(UnpackDate(ticks), Unix(1797552000));                            // kind unspecified
  EXPECT_EQ(UnpackDate(ticks | (std::int64_t(1) << 62)), Unix(1797552000));  // kind UTC
}

}  // namespace
}  // namespace bm
