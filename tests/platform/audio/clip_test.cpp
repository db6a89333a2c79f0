/*
 * Builds WAV files byte by byte in memory, decodes them and compares the samples, then does the
 * same kind of check on Ogg files from the test data and on the game's own sounds. The Put helpers
 * append to one byte buffer, Wav strings them together into a file from a WavSpec, and the decode
 * tests hand the result to AudioClip::Decode. The last tests go through LoadAudioClip and
 * templates instead, with the assets folder pointed at a temporary one. That folder setting and
 * the clip cache outlive a single test, so whoever changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "audio_test_util.h"
#include "platform/audio/audio.h"
#include "platform/io/files.h"
#include "platform/scene/registry.h"
#include "platform/scene/template.h"

namespace bm {
namespace {

// Low byte first, as RIFF files store numbers: 0x1234 is written as 34 12.
void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(v & 0xff);
  b.push_back(v >> 8);
}
// Shifting picks the bytes by value, so the order in the file does not depend on the machine's own
// byte order.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xff);
}
// Chunk tags are exactly four characters without a terminator; a shorter string would be read past
// its end, which is why "fmt " carries its space.
void PutTag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// The header fields of a test file. The cases fill it by position, so a new field belongs at the
// end. Format 1 is integer PCM and 3 is float.
struct WavSpec {
  uint16_t format = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  bool extensible = false;
  bool extra_chunk = false;  // an odd-sized chunk before the data, padded to even
};

// Writes the header just as the spec asks, without checking it, so the refusal test can also make
// files with 12-bit samples, three channels or a zero rate.
std::vector<uint8_t> Wav(const WavSpec& w, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, 0);  // patched below
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  // The plain format body is 16 bytes. The extensible one adds a 2-byte length and the 22 bytes it
  // counts, which makes 40.
  Put32(b, w.extensible ? 40 : 16);
  Put16(b, w.extensible ? 0xFFFE : w.format);
  Put16(b, w.channels);
  Put32(b, w.rate);
  // Bytes per second: 44100 Hz, stereo, 16-bit gives 176400.
  Put32(b, w.rate * w.channels * w.bits / 8);
  // Bytes per frame, one sample for each channel: 4 for 16-bit stereo, 3 for 24-bit mono.
  Put16(b, static_cast<uint16_t>(w.channels * w.bits / 8));
  Put16(b, w.bits);
  if (w.extensible) {
    // Length of the rest of the format chunk: 2 bytes of valid bits, 4 of speaker mask and 16 of
    // GUID.
    Put16(b, 22);
    Put16(b, w.bits);
    // Speaker mask: 3 is front left plus front right, 4 is front centre.
    Put32(b, w.channels == 2 ? 3 : 4);
    Put16(b, w.format);  // sub-format GUID: the format tag, then the fixed tail
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), tail, tail + 14);
  }
  if (w.extra_chunk) {
    PutTag(b, "LIST");
    // The length leaves out the pad byte, so it says 3 while 4 bytes follow. A reader that skips
    // just 3 lands on the pad and misses the data tag.
    Put32(b, 3);
    b.insert(b.end(), {'a', 'b', 'c', 0});
  }
  PutTag(b, "data");
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  // The RIFF length does not count its own tag and length field, hence the 8. A plain file with no
  // samples is 44 bytes long and says 36.
  uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(&b[4], &riff, 4);
  return b;
}

// Copies the bits of each float rather than converting its value: 0.5f is 0x3F000000 and is stored
// as 00 00 00 3F.
std::vector<uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<uint8_t> b;
  for (float f : values) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Put32(b, u);
  }
  return b;
}

// One file to decode and what must come out; the expected samples are interleaved when there are
// two channels.
struct WavCase {
  const char* what;
  WavSpec spec;
  std::vector<uint8_t> data;
  int channels;
  std::vector<int16_t> expected;
};

TEST(AudioClipDecode, WavSampleFormatsBecome16Bit) {
  // How the expected values come about: 8-bit samples are unsigned around 128, so 255 becomes 127
  // × 256 = 32512. The 24-bit and 32-bit ones keep their top two bytes, so AA 34 12 gives 0x1234.
  // Floats are scaled by 32767, rounded and clamped: 0.5 gives 16384 and 2.0 gives 32767. In the
  // cut-off case 5 bytes hold one whole 4-byte frame, and the odd byte is dropped.
  const WavCase cases[] = {
      {"8-bit", {1, 1, 8000, 8}, {0, 128, 255}, 1, {-32768, 0, 32512}},
      {"16-bit stereo", {1, 2, 44100, 16}, {0x01, 0x00, 0xff, 0xff, 0x00, 0x80, 0xff, 0x7f}, 2, {1, -1, -32768, 32767}},
      {"24-bit", {1, 1, 48000, 24}, {0xAA, 0x34, 0x12, 0x00, 0x00, 0x80}, 1, {0x1234, -32768}},
      {"32-bit", {1, 1, 48000, 32}, {0, 0, 0x34, 0x12, 0xff, 0xff, 0xff, 0xff}, 1, {0x1234, -1}},
      {"float", {3, 1, 48000, 32}, Floats({0.5f, -1.0f, 2.0f}), 1, {16384, -32767, 32767}},
      {"extensible 16-bit", {1, 2, 22050, 16, true}, {0x02, 0x00, 0xfe, 0xff}, 2, {2, -2}},
      {"padded chunk before data", {1, 1, 22050, 16, false, true}, {0x05, 0x00}, 1, {5}},
      {"cut off mid-frame", {1, 2, 22050, 16}, {0x01, 0x00, 0x02, 0x00, 0x03}, 2, {1, 2}},
  };
  for (const WavCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto clip = AudioClip::Decode("w", Wav(c.spec, c.data), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->sample_rate(), static_cast<int>(c.spec.rate));
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->samples(), c.expected);
  }
}

TEST(AudioClipDecode, DataThatIsNoPlayableClipIsRefused) {
  std::vector<uint8_t> riff_only = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  std::vector<uint8_t> no_fmt = riff_only;
  no_fmt.insert(no_fmt.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
  std::vector<uint8_t> huge_fmt = riff_only;
  // The chunk claims 0x7fffffff bytes and two follow, so the length has to be checked against what
  // is left before it is used.
  huge_fmt.insert(huge_fmt.end(), {'f', 'm', 't', ' ', 0xff, 0xff, 0xff, 0x7f, 1, 0});
  std::vector<uint8_t> ogg_garbage = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"no chunks", riff_only},
      {"no format", no_fmt},
      {"format chunk longer than the file", huge_fmt},
      {"no data",
       [] {
         auto b = Wav({}, {});
         b.resize(b.size() - 8);  // drop the data chunk header
         return b;
       }()},
      {"ADPCM", Wav({2, 1, 22050, 4}, {1, 2, 3, 4})},
      {"12-bit", Wav({1, 1, 22050, 12}, {1, 2})},
      {"three channels", Wav({1, 3, 22050, 16}, {1, 2, 3, 4, 5, 6})},
      {"zero rate", Wav({1, 1, 0, 16}, {1, 2})},
      {"broken Ogg", ogg_garbage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh string for each case, so a message left by the case before cannot satisfy the check
    // below.
    std::string error;
    EXPECT_FALSE(AudioClip::Decode("bad", c.bytes, error));
    EXPECT_FALSE(error.empty());
  }
}

// Binary mode and a raw buffer iterator keep zeros and line ends as they are. A file that does not
// open gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(AudioClipDecode, OggVorbisClips) {
  std::string error;
  auto mono = AudioClip::LoadFile(std::string(AUDIO_TEST_DATA) + "/tone_mono.ogg", error);
  ASSERT_TRUE(mono) << error;
  EXPECT_EQ(mono->name(), "tone_mono");
  EXPECT_EQ(mono->channels(), 1);
  EXPECT_EQ(mono->sample_rate(), 22050);
  EXPECT_NEAR(mono->length(), 0.5f, 0.01f);

  auto stereo = AudioClip::LoadFile(std::string(AUDIO_TEST_DATA) + "/tone_stereo.ogg", error);
  ASSERT_TRUE(stereo) << error;
  EXPECT_EQ(stereo->channels(), 2);
  EXPECT_EQ(stereo->sample_rate(), 44100);

  // The tones survive the codec: 660 Hz on the left, 990 Hz on the right.
  std::vector<float> mix;
  // ToneLevel wants interleaved stereo floats, and a stereo clip already keeps its samples in that
  // order, so scaling is enough.
  for (int16_t s : stereo->samples()) mix.push_back(s / 32768.0f);
  // Skips the first 0.1 s and measures 0.2 s. In 8820 frames 660 Hz makes 132 whole cycles and 990
  // Hz makes 198, so neither tone leaks into the other's measurement.
  int from = 4410, to = 4410 + 8820;
  EXPECT_GT(audio_test::ToneLevel(mix, 0, from, to, 660, 44100), 0.4f);
  EXPECT_LT(audio_test::ToneLevel(mix, 0, from, to, 990, 44100), 0.02f);
  EXPECT_GT(audio_test::ToneLevel(mix, 1, from, to, 990, 44100), 0.4f);
  EXPECT_LT(audio_test::ToneLevel(mix, 1, from, to, 660, 44100), 0.02f);

  // A stream cut in the middle decodes what it holds or is refused, never more.
  std::vector<uint8_t> bytes = ReadBytes(std::string(AUDIO_TEST_DATA) + "/tone_mono.ogg");
  // The first cut falls just after the four-byte OggS tag. The test file must have at least 60
  // bytes, or the second cut would reach past its end.
  for (size_t cut : {size_t{5}, size_t{60}, bytes.size() / 2}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    auto clip = AudioClip::Decode("cut", part, error);
    if (clip) {
      EXPECT_LE(clip->frames(), mono->frames());
    }
  }
}

TEST(AudioClipDecode, TheGamesOwnSoundsDecode) {
  std::filesystem::path folder = io::AssetsFolder() / "sounds";
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string extension = entry.path().extension().string();
    if (extension != ".wav" && extension != ".ogg") continue;
    SCOPED_TRACE(entry.path().string());
    // Counted so that a folder without sounds fails below instead of passing with nothing checked.
    ++found;
    std::string error;
    auto clip = AudioClip::LoadFile(entry.path().string(), error);
    ASSERT_TRUE(clip) << error;
    EXPECT_GT(clip->length(), 0.0f);
  }
  EXPECT_GT(found, 0) << "no sounds in " << folder;
}

// The clips the game and its features use, as the generator writes them: long enough, loud enough,
// never clipped, one-shots that end in silence and loops that join without a click.
TEST(AudioClipDecode, TheGamesOwnSoundsAreFitToPlay) {
  struct Case {
    const char* name;
    float min_length, max_length;
    bool loop;
  } cases[] = {
      {"click", 0.02f, 0.12f, false},      {"create", 0.1f, 0.5f, false},       {"delete", 0.1f, 0.6f, false},
      {"allert", 0.2f, 0.8f, false},       {"cannon_shot", 0.5f, 2.0f, false},  {"rocket_launch", 0.8f, 2.5f, false},
      {"explosion", 1.0f, 3.0f, false},    {"fire_loop", 1.0f, 4.0f, true},     {"beam_hum", 1.0f, 4.0f, true},
      {"impact", 0.15f, 0.8f, false},      {"thruster_loop", 1.0f, 4.0f, true}, {"splash", 0.5f, 2.0f, false},
      {"goblin_shout", 0.3f, 1.2f, false}, {"goblin_death", 0.5f, 1.5f, false}, {"bow_shot", 0.2f, 1.0f, false},
      {"hitch_clunk", 0.1f, 0.6f, false},  {"lamp_switch", 0.02f, 0.2f, false}, {"music", 60.0f, 180.0f, true},
  };
  // Drops clips left by earlier tests, so that these come from the files in the current assets
  // folder.
  ClearAudioClipCache();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClipRef clip = LoadAudioClip(c.name);
    ASSERT_TRUE(clip);
    EXPECT_GE(clip->length(), c.min_length);
    EXPECT_LE(clip->length(), c.max_length);
    const std::vector<int16_t>& s = clip->samples();
    ASSERT_GT(s.size(), 2u);
    int peak = 0, clipped = 0, steepest = 0;
    double sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      // Taken as an int, -32768 becomes 32768, so the clipping test below catches both ends of the
      // range.
      int v = std::abs(static_cast<int>(s[i]));
      peak = std::max(peak, v);
      clipped += v >= 32767;
      sum += s[i];
      // The largest jump between neighbouring samples, kept as the yardstick for a loop's seam.
      // The first sample has no neighbour before it.
      if (i) steepest = std::max(steepest, std::abs(s[i] - s[i - 1]));
    }
    EXPECT_GT(peak, 32767 * 3 / 10) << "too quiet";
    EXPECT_EQ(clipped, 0);
    // The mean should be near zero, within about 327. A constant offset would make a step whenever
    // the sound starts or stops.
    EXPECT_LT(std::abs(sum / static_cast<double>(s.size())), 0.01 * 32767) << "off centre";
    if (c.loop) {
      // A loop goes from its last sample straight to its first, so that jump may be no larger than
      // one already inside the clip.
      EXPECT_LE(std::abs(s.front() - s.back()), steepest) << "the loop's seam clicks";
    } else {
      // The limit is 655, about 2% of full scale: after a one-shot the output drops to zero, and a
      // larger last sample would be heard as a click.
      EXPECT_LT(std::abs(s.back()), 32767 / 50) << "ends on a step";
    }
  }
}

// The music must not be one short phrase over and over: its quarters differ from each other.
TEST(AudioClipDecode, TheMusicChangesAlongItsLoop) {
  ClearAudioClipCache();
  AudioClipRef music = LoadAudioClip("music");
  ASSERT_TRUE(music);
  const std::vector<int16_t>& s = music->samples();
  size_t quarter = s.size() / 4;
  // Normalised correlation of two stretches: 1 for identical ones, near 0 for unrelated ones. The
  // small term keeps silence from dividing by zero. The sums are doubles because two full-scale
  // squares already come close to the limit of an int.
  auto correlation = [&](size_t a, size_t b) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < quarter; ++i) {
      double x = s[a + i], y = s[b + i];
      ab += x * y, aa += x * x, bb += y * y;
    }
    return ab / std::sqrt(aa * bb + 1e-9);
  };
  for (size_t q = 1; q < 4; ++q) EXPECT_LT(correlation(0, q * quarter), 0.8) << "quarter " << q;
}

class ClipAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("bm_audio_assets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "sounds" / "fx");
    Write(dir_ / "sounds" / "beep.wav", Wav({}, {1, 0, 2, 0}));
    Write(dir_ / "sounds" / "fx" / "boom.wav", Wav({}, {3, 0}));
    // By default copy_file throws if the target exists, and the next test in this process uses the
    // same folder name, so TearDown has to remove it.
    std::filesystem::copy_file(std::string(AUDIO_TEST_DATA) + "/tone_mono.ogg", dir_ / "sounds" / "hum.ogg");
    Write(dir_ / "sounds" / "broken.wav", {'R', 'I', 'F', 'F'});
    io::SetAssetsFolder(dir_);
    // Clips are found by name, so one cached from the folder used before could otherwise answer
    // for a name used here.
    ClearAudioClipCache();
    RegisterAllTypes();
  }
  void TearDown() override {
    io::SetAssetsFolder({});
    ClearAudioClipCache();
    std::filesystem::remove_all(dir_);
  }
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before a test reads it.
  static void Write(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
  }
  std::filesystem::path dir_;
};

TEST_F(ClipAssets, ClipsLoadByNameOnceAndMissingOnesAreSkipped) {
  AudioClipRef beep = LoadAudioClip("beep");
  ASSERT_TRUE(beep);
  EXPECT_EQ(beep->samples(), (std::vector<int16_t>{1, 2}));
  // Compares the references, not the samples: both calls must give the same clip object.
  EXPECT_EQ(LoadAudioClip("beep"), beep);  // loaded once, shared
  ASSERT_TRUE(LoadAudioClip("fx/boom"));
  ASSERT_TRUE(LoadAudioClip("hum"));
  EXPECT_EQ(LoadAudioClip("hum")->channels(), 1);
  // A missing file, one that does not decode, and names that are no plain path inside the sounds
  // folder. "../sounds/beep" would lead back to an existing clip, so its refusal is about the form
  // of the name.
  for (const char* name : {"nothing", "broken", "", "../sounds/beep", "/etc/hostname"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LoadAudioClip(name));
  }
}

TEST_F(ClipAssets, TemplatesNameTheClipOfASource) {
  std::string error;
  auto object = ParseTemplate(R"({"name": "speaker", "components": [
      {"type": "AudioSource", "clip": "beep", "loop": true, "volume": 0.5, "spatial_blend": 1,
       "min_distance": 2, "max_distance": 40, "play_on_awake": false}]})",
                              "speaker.json", error);
  ASSERT_TRUE(object) << error;
  auto* source = object->GetComponent<AudioSource>();
  ASSERT_TRUE(source);
  // The template's clip is the same shared object that a lookup by name gives, not a second copy.
  EXPECT_EQ(source->clip, LoadAudioClip("beep"));
  EXPECT_TRUE(source->loop);
  EXPECT_FLOAT_EQ(source->volume, 0.5f);
  EXPECT_FLOAT_EQ(source->spatial_blend, 1);
  EXPECT_FLOAT_EQ(source->min_distance, 2);
  EXPECT_FLOAT_EQ(source->max_distance, 40);
  EXPECT_FALSE(source->play_on_awake);

  // A clip that is not there leaves the source without one; the template still loads.
  auto quiet =
      ParseTemplate(R"({"name": "q", "components": [{"type": "AudioSource", "clip": "gone"}]})", "q.json", error);
  ASSERT_TRUE(quiet) << error;
  EXPECT_FALSE(quiet->GetComponent<AudioSource>()->clip);
  // A clip named by something other than a string is an error in the template.
  EXPECT_FALSE(ParseTemplate(R"({"name": "x", "components": [{"type": "AudioSource", "clip": 3}]})", "x.json", error));
}

}  // namespace
}  // namespace bm
