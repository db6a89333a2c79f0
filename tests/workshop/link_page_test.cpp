// The short link's page: it sends the browser on to the game's link and shows the construction, with
// every text the publisher chose escaped.

#include "link_page.h"

#include <gtest/gtest.h>

namespace bm::server {
namespace {

TEST(LinkPage, ShowsTheConstructionAndSendsTheBrowserToTheGame) {
  const std::string page =
      LinkPageHtml("brickmoor://construction/AbCdEfGhIjKlMnOpQr12", "AbCdEfGhIjKlMnOpQr12", "Tank", "Bob");
  EXPECT_NE(page.find("content=\"0; url=brickmoor://construction/AbCdEfGhIjKlMnOpQr12\""), std::string::npos);
  EXPECT_NE(page.find("href=\"brickmoor://construction/AbCdEfGhIjKlMnOpQr12\""), std::string::npos);
  EXPECT_NE(page.find("src=\"/v1/files/datas/AbCdEfGhIjKlMnOpQr12/AbCdEfGhIjKlMnOpQr12.jpg\""), std::string::npos);
  EXPECT_NE(page.find("<h1>Tank</h1>"), std::string::npos);
  EXPECT_NE(page.find("<p>Bob</p>"), std::string::npos);
}

TEST(LinkPage, NamesAndLinksCannotAddMarkup) {
  const std::string page =
      LinkPageHtml("brickmoor://construction/x\"><script>", "", "<script>alert(1)</script>", "Bob & \"Eve\" 'O'");
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("Bob &amp; &quot;Eve&quot; &#39;O&#39;"), std::string::npos);
  EXPECT_NE(page.find("x&quot;&gt;&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos) << "no id, no icon";
}

}  // namespace
}  // namespace bm::server
