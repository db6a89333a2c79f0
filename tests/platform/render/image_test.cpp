// JPEG through libturbojpeg and bilinear resizing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/io/image.h"

namespace bm {
namespace {

Image Gradient(int w, int h, int channels = 3) {
  Image img(w, h, channels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.At(x, y);
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = uint8_t(y * 255 / (h - 1));
      p[2] = uint8_t(128);
      if (channels == 4) p[3] = 255;
    }
  return img;
}

double MeanError(const Image& a, const Image& b) {
  double sum = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int k = 0; k < 3; ++k) sum += std::abs(int(a.At(x, y)[k]) - int(b.At(x, y)[k]));
  return sum / (double(a.width) * a.height * 3);
}

TEST(Jpeg, RoundTripWithinToleranceAndQualityTradesSize) {
  for (int channels : {3, 4}) {
    Image src = Gradient(64, 48, channels);
    std::string high, low, error;
    ASSERT_TRUE(EncodeJpeg(src, 95, high, error)) << error;
    ASSERT_TRUE(EncodeJpeg(src, 10, low, error)) << error;
    EXPECT_LT(low.size(), high.size());
    Image back;
    ASSERT_TRUE(DecodeJpeg(high, back, error)) << error;
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.height, 48);
    EXPECT_EQ(back.channels, 3);
    EXPECT_LT(MeanError(src, back), 2.0);
    // Rows stay in order: the top-left is dark red and green, the bottom-right bright.
    EXPECT_LT(back.At(0, 0)[1], 20);
    EXPECT_GT(back.At(63, 47)[0], 230);
    EXPECT_GT(back.At(63, 47)[1], 230);
  }
}

TEST(Jpeg, RefusesWhatItCannotUse) {
  std::string out, error;
  Image img;
  EXPECT_FALSE(EncodeJpeg(Image(), 90, out, error));
  Image broken(4, 4, 3);
  broken.pixels.resize(10);
  EXPECT_FALSE(EncodeJpeg(broken, 90, out, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(DecodeJpeg("", img, error));
  EXPECT_FALSE(DecodeJpeg("this is not a picture at all", img, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(img.empty());  // nothing half-written
}

TEST(ResizeBilinear, TwoByTwoInterpolatesBetweenPixelCentres) {
  Image src(2, 2, 3);
  const uint8_t values[4] = {0, 100, 200, 40};  // top-left, top-right, bottom-left, bottom-right
  for (int i = 0; i < 4; ++i) src.At(i % 2, i / 2)[0] = values[i];

  Image four = ResizeBilinear(src, 4, 4);
  ASSERT_EQ(four.width, 4);
  // Destination pixels sample at −0.25 (clamped to 0), 0.25, 0.75, 1.25 (clamped to 1).
  const int top[4] = {0, 25, 75, 100};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(four.At(x, 0)[0], top[x]) << x;
  const int left[4] = {0, 50, 150, 200};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(four.At(0, y)[0], left[y]) << y;
  EXPECT_EQ(four.At(1, 1)[0], 59);  // 0.75·(0.75·0 + 0.25·100) + 0.25·(0.75·200 + 0.25·40) = 58.75
  Image three = ResizeBilinear(src, 3, 3);
  EXPECT_EQ(three.At(1, 1)[0], 85);  // the middle: the mean of all four
  Image one = ResizeBilinear(src, 1, 1);
  EXPECT_EQ(one.At(0, 0)[0], 85);
  Image same = ResizeBilinear(src, 2, 2);
  EXPECT_EQ(same.pixels, src.pixels);
  EXPECT_TRUE(ResizeBilinear(src, 0, 5).empty());
  EXPECT_TRUE(ResizeBilinear(Image(), 4, 4).empty());
}

}  // namespace
}  // namespace bm
