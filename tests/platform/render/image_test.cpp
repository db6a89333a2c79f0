// JPEG through libturbojpeg and bilinear resizing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/io/image.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"

namespace bm {
namespace {

// Red climbs from 0 to 255 left to right and green top to bottom, while blue stays at 128, so a
// pixel's colour tells its place and a swapped row or channel shows up. Both sides must be at
// least 2, because w - 1 and h - 1 are divisors. In a 5 by 3 image pixel (4, 2) is 255, 255, 128,
// which the texture test below relies on.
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

// Mean absolute error per colour channel, in steps of 255. The loops follow a's size, so b must be
// at least as large. Alpha is skipped, which lets a four-channel source be compared with a
// three-channel decode.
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
    // DecodeJpeg gets no channel count here, so three channels come back even for the four-channel
    // source.
    EXPECT_EQ(back.channels, 3);
    EXPECT_LT(MeanError(src, back), 2.0);
    // Rows stay in order: the top-left is dark red and green, the bottom-right bright.
    EXPECT_LT(back.At(0, 0)[1], 20);
    // The source has 255 in red and green at this corner; 230 leaves room for the loss in the
    // encoding.
    EXPECT_GT(back.At(63, 47)[0], 230);
    EXPECT_GT(back.At(63, 47)[1], 230);
  }
}

TEST(Jpeg, RefusesWhatItCannotUse) {
  std::string out, error;
  Image img;
  EXPECT_FALSE(EncodeJpeg(Image(), 90, out, error));
  Image broken(4, 4, 3);
  // A 4 by 4 RGB image needs 48 bytes. With 10 the buffer contradicts the size, and the encoder
  // has to refuse instead of reading past the end.
  broken.pixels.resize(10);
  EXPECT_FALSE(EncodeJpeg(broken, 90, out, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(DecodeJpeg("", img, error));
  EXPECT_FALSE(DecodeJpeg("this is not a picture at all", img, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(img.empty());  // nothing half-written
}

TEST(Jpeg, DecodesStraightToRgbaWithTheSamePixelsAndReadsTheSizeFromTheHeader) {
  std::string jpeg, error;
  ASSERT_TRUE(EncodeJpeg(Gradient(40, 24), 90, jpeg, error)) << error;
  Image rgb, rgba;
  ASSERT_TRUE(DecodeJpeg(jpeg, rgb, error)) << error;
  ASSERT_TRUE(DecodeJpeg(jpeg, rgba, error, 4)) << error;
  ASSERT_EQ(rgba.channels, 4);
  ASSERT_EQ(rgba.pixels.size(), size_t(40) * 24 * 4);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      // Both decodes start from the same bytes, so the colours must match exactly; the encoding's
      // loss is already in the file and excuses no difference.
      for (int k = 0; k < 3; ++k) ASSERT_EQ(rgba.At(x, y)[k], rgb.At(x, y)[k]) << x << "," << y;
      ASSERT_EQ(rgba.At(x, y)[3], 255);
    }
  int w = 0, h = 0;
  ASSERT_TRUE(JpegSize(jpeg, w, h, error)) << error;
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 24);
  EXPECT_FALSE(JpegSize("this is not a picture at all", w, h, error));
  EXPECT_FALSE(JpegSize("", w, h, error));
}

TEST(TextureFromImage, RgbAndRgbaGiveTheSameOpaqueTexture) {
  Image rgb = Gradient(5, 3, 3), rgba = Gradient(5, 3, 4);
  auto a = TextureFromImage(rgb);
  auto b = TextureFromImage(rgba);
  // Taken before the move, since rgba may no longer hold its buffer afterwards.
  const uint8_t* kept = rgba.pixels.data();
  auto c = TextureFromImage(std::move(rgba));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->pixels(), b->pixels());
  EXPECT_EQ(c->pixels(), b->pixels());
  EXPECT_EQ(c->pixels().data(), kept);  // an RGBA image's pixels are taken over, not copied
  uint8_t p[4];
  a->GetPixel(4, 2, p);
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 128);
  EXPECT_EQ(p[3], 255);
  Image short_of_pixels(4, 4, 3);
  short_of_pixels.pixels.resize(10);
  // Both ways of passing the image, by reference and by move, must refuse 10 bytes where 48 are
  // needed.
  EXPECT_FALSE(TextureFromImage(short_of_pixels));
  EXPECT_FALSE(TextureFromImage(std::move(short_of_pixels)));
}

TEST(Texture, DeferredPixelsAreMadeOnceWhenFirstNeeded) {
  struct Case {
    const char* what;
    // One way of touching the pixels. Each case runs on a fresh texture and must set off the fill
    // by itself.
    std::function<void(Texture&)> use;
  };
  const Case cases[] = {
      {"read", [](Texture& t) { (void)t.pixels(); }},
      {"edited", [](Texture& t) { t.mutable_pixels()[0] = 1; }},
      {"one pixel read",
       [](Texture& t) {
         uint8_t p[4];
         t.GetPixel(0, 0, p);
       }},
      {"one pixel set", [](Texture& t) { t.SetPixel(1, 0, 9, 9, 9); }},
  };
  for (const Case& c : cases) {
    int fills = 0;
    // The lambda counts through a reference to fills, so it may only run while this pass of the
    // loop is alive.
    auto t = Texture::CreateDeferred(3, 2, [&](std::vector<uint8_t>& rgba) {
      ++fills;
      ASSERT_EQ(rgba.size(), size_t(3) * 2 * 4);
      rgba[4] = 7;     // pixel (1, 0) red
      rgba.resize(8);  // a short fill leaves the rest opaque white
    });
    EXPECT_EQ(t->width(), 3) << c.what;
    EXPECT_EQ(t->height(), 2) << c.what;
    EXPECT_FALSE(t->realized()) << c.what;
    EXPECT_EQ(fills, 0) << c.what;
    c.use(*t);
    EXPECT_TRUE(t->realized()) << c.what;
    EXPECT_EQ(fills, 1) << c.what;
    ASSERT_EQ(t->pixels().size(), size_t(3) * 2 * 4) << c.what;
    // Byte 23 is the alpha of the last pixel: (1 * 3 + 2) * 4 + 3. It lies beyond the 8 bytes the
    // fill kept and none of the cases writes it, so 255 can only come from the padding.
    EXPECT_EQ(t->pixels()[23], 255) << c.what;
    EXPECT_EQ(fills, 1) << c.what;
  }
  // What the fill wrote stays, where nothing changed it afterwards.
  auto t = Texture::CreateDeferred(2, 1, [](std::vector<uint8_t>& rgba) { rgba[4] = 7; });
  uint8_t p[4];
  t->GetPixel(1, 0, p);
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(p[1], 255);
}

TEST(ResizeBilinear, TwoByTwoInterpolatesBetweenPixelCentres) {
  Image src(2, 2, 3);
  const uint8_t values[4] = {0, 100, 200, 40};  // top-left, top-right, bottom-left, bottom-right
  // i % 2 is the column and i / 2 the row, so values[2] = 200 lands at (0, 1).
  for (int i = 0; i < 4; ++i) src.At(i % 2, i / 2)[0] = values[i];

  Image four = ResizeBilinear(src, 4, 4);
  ASSERT_EQ(four.width, 4);
  // Destination pixels sample at −0.25 (clamped to 0), 0.25, 0.75, 1.25 (clamped to 1).
  const int top[4] = {0, 25, 75, 100};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(four.At(x, 0)[0], top[x]) << x;
  // Down the left edge the ends are 0 and 200: a quarter of the way gives 50, three quarters 150.
  const int left[4] = {0, 50, 150, 200};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(four.At(0, y)[0], left[y]) << y;
  EXPECT_EQ(four.At(1, 1)[0], 59);  // 0.75·(0.75·0 + 0.25·100) + 0.25·(0.75·200 + 0.25·40) = 58.75
  Image three = ResizeBilinear(src, 3, 3);
  // Pixel 1 of 3 samples at (1 + 0.5) * 2 / 3 - 0.5 = 0.5 on both axes, so the result is (0 + 100
  // + 200 + 40) / 4 = 85. The single pixel below samples at the same spot.
  EXPECT_EQ(three.At(1, 1)[0], 85);  // the middle: the mean of all four
  Image one = ResizeBilinear(src, 1, 1);
  EXPECT_EQ(one.At(0, 0)[0], 85);
  Image same = ResizeBilinear(src, 2, 2);
  // At equal size the pixel centres coincide, so nothing is blended and the bytes stay identical.
  EXPECT_EQ(same.pixels, src.pixels);
  EXPECT_TRUE(ResizeBilinear(src, 0, 5).empty());
  EXPECT_TRUE(ResizeBilinear(Image(), 4, 4).empty());
}

}  // namespace
}  // namespace bm
