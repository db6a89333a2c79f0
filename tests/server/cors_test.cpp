// Pages of other origins (the browser build served elsewhere) and the workshop: what they may read, and
// the preflight of their writes.

#include <gtest/gtest.h>

#include "server/workshop_fixture.h"

namespace bm::test {
namespace {

// An origin is scheme, host and port together, so the same host on port 8001 in the cases below is
// another origin and must get no permission.
constexpr const char* kPage = "http://play.example.org:8000";

struct Asked {
  const char* what;
  std::vector<std::string> allowed;  // the server's allowed origins
  const char* method;                // GET, or OPTIONS for a preflight of a PUT
  const char* origin;                // "" sends none
  int status;
  const char* allow_origin;  // the Access-Control-Allow-Origin answered; "" for none
};

TEST(CrossOrigin, AllowedPagesReadAndPreflightOthersDoNot) {
  const Asked cases[] = {
      {"an allowed page lists", {kPage}, "GET", kPage, 200, kPage},
      {"an allowed page's preflight", {kPage}, "OPTIONS", kPage, 204, kPage},
      {"another page lists (the browser hides the answer)", {kPage}, "GET", "http://evil.example", 200, ""},
      {"another page's preflight", {kPage}, "OPTIONS", "http://evil.example", 403, ""},
      {"the origin differs only in its port", {kPage}, "GET", "http://play.example.org:8001", 200, ""},
      {"no origin: not a page", {kPage}, "GET", "", 200, ""},
      {"by default no page of another origin", {}, "GET", kPage, 200, ""},
      {"by default no preflight", {}, "OPTIONS", kPage, 403, ""},
      {"every page", {"*"}, "GET", "http://any.example", 200, "http://any.example"},
      {"every page's preflight", {"*"}, "OPTIONS", "http://any.example", 204, "http://any.example"},
  };
  for (const Asked& a : cases) {
    SCOPED_TRACE(a.what);
    WorkshopServerFixture server;
    server::ServerOptions options;
    options.rate_per_second = 0;
    options.allowed_origins = a.allowed;
    std::string why;
    ASSERT_TRUE(server.Start(StoreKind::sqlite, why, options)) << why;
    httplib::Headers headers;
    // A row with an empty origin sends no Origin header at all, which is how a request made
    // outside a browser page usually looks.
    if (*a.origin) headers.emplace("Origin", a.origin);
    auto c = server.Client();
    const bool preflight = std::string(a.method) == "OPTIONS";
    if (preflight) {
      // A browser's preflight names the method and the headers of the write to come. The header
      // names go out in lower case here, while the answer is searched below for the exact spelling
      // X-Publish-Key, because find is case-sensitive.
      headers.emplace("Access-Control-Request-Method", "PUT");
      headers.emplace("Access-Control-Request-Headers", "content-type,x-publish-key");
    }
    auto r = preflight ? c.Options("/v1/db/constructions_users/AAAAAAAAAAAAAAAAAAAA", headers)
                       : c.Get("/v1/db/constructions_users?orderBy=rating", headers);
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, a.status);
    // get_header_value gives an empty string for a missing header, so the rows with "" check that
    // no permission was sent. With "*" allowed, the answer must still repeat the page's own origin
    // and not a star.
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), a.allow_origin);
    EXPECT_TRUE(r->get_header_value("Access-Control-Allow-Credentials").empty());
    if (a.status == 204) {
      EXPECT_NE(r->get_header_value("Access-Control-Allow-Methods").find("PUT"), std::string::npos);
      EXPECT_NE(r->get_header_value("Access-Control-Allow-Headers").find("X-Publish-Key"), std::string::npos);
    }
    // Once some origin is allowed, the answer depends on the Origin header, and Vary tells caches
    // not to reuse one page's answer for another. This also holds for the rows whose origin is
    // refused or absent.
    if (!a.allowed.empty()) {
      EXPECT_EQ(r->get_header_value("Vary"), "Origin");
    }
  }
}

// With a burst of 1 the preflight uses up the one request allowed at once, and at 0.5 per second
// the next is due about two seconds later, so the GET that follows immediately must get 429. The
// refusal needs the allowed origin too, or the browser would hide its status from the page.
TEST(CrossOrigin, PreflightsCountAgainstTheRateAndAnAllowedPageReadsWhyItWasRefused) {
  WorkshopServerFixture server;
  server::ServerOptions options;
  options.rate_per_second = 0.5;
  options.rate_burst = 1;
  options.allowed_origins = {kPage};
  std::string why;
  ASSERT_TRUE(server.Start(StoreKind::sqlite, why, options)) << why;
  auto c = server.Client();
  const httplib::Headers page = {{"Origin", kPage}};
  httplib::Headers preflight = page;
  preflight.emplace("Access-Control-Request-Method", "PUT");
  ASSERT_EQ(c.Options("/v1/health", preflight)->status, 204);
  auto refused = c.Get("/v1/health", page);  // the preflight took the burst
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 429);
  EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), kPage);
  // Scripts may read only a few basic headers of a cross-origin answer, and Retry-After is not
  // among them unless it is exposed.
  EXPECT_NE(refused->get_header_value("Access-Control-Expose-Headers").find("Retry-After"), std::string::npos);
}

}  // namespace
}  // namespace bm::test
