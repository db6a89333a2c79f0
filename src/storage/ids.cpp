#include "storage/ids.h"

#include <mutex>
#include <random>

namespace bm {

std::string RandomId(std::size_t length) {
  static std::mutex mutex;
  static std::mt19937_64 generator = [] {
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy(),
                       entropy(), entropy(), entropy(), entropy()};
    return std::mt19937_64(seed);
  }();
  std::uniform_int_distribution<std::size_t> pick(0, kIdAlphabet.size() - 1);
  std::string id(length, ' ');
  std::lock_guard lock(mutex);
  for (char& c : id) c = kIdAlphabet[pick(generator)];
  return id;
}

}  // namespace bm
