#include "storage/ids.h"

#include <mutex>
#include <random>

namespace bm {

namespace {

std::mutex mutex;

// One generator for the whole run, seeded once from the system's entropy source.
std::mt19937_64& Generator() {
  static std::mt19937_64 generator = [] {
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy()};
    return std::mt19937_64(seed);
  }();
  return generator;
}

}  // namespace

std::string RandomId(std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, kIdAlphabet.size() - 1);
  std::string id(length, ' ');
  std::lock_guard lock(mutex);
  for (char& c : id) c = kIdAlphabet[pick(Generator())];
  return id;
}

int RandomInt(int lo, int hi) {
  std::uniform_int_distribution<int> pick(lo, hi);
  std::lock_guard lock(mutex);
  return pick(Generator());
}

}  // namespace bm
