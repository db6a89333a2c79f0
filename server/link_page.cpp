/*
 * Answers short links: the handler resolves the code through the store, then either redirects the
 * client straight to the long link or returns an HTML page that forwards there itself. For the
 * page it takes the construction id from the end of the long link and reads that record for the
 * title, creator and icon. A link without a record still gets a page, only a plainer one.
 */
#include "link_page.h"

#include <httplib.h>

#include "server_util.h"
#include "workshop_store.h"

namespace bm::server {

namespace {

// Goes character by character, so an ampersand it has just written is not escaped again: R&D gives
// R&amp;D. Both quote marks are covered because the result also lands inside quoted attributes.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The construction id of a long link: its last path segment, when it is a workshop id.
std::string IdOf(const std::string& long_link) {
  const size_t slash = long_link.rfind('/');
  std::string id = slash == std::string::npos ? "" : long_link.substr(slash + 1);
  // A link ending in a slash leaves an empty segment, and an id followed by a query fails the
  // check too; both give an empty id.
  return IsWorkshopId(id) ? id : "";
}

}  // namespace

std::string LinkPageHtml(const std::string& long_link, const std::string& id, const std::string& title,
                         const std::string& creator) {
  const std::string link = Escaped(long_link);
  // The id goes into the path unescaped, so callers must pass a checked one; the handler passes
  // only what IdOf let through.
  std::string icon =
      id.empty() ? "" : "<img src=\"/v1/files/datas/" + id + "/" + id + ".jpg\" alt=\"\" width=\"500\" height=\"300\">";
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<meta http-equiv=\"refresh\" content=\"0; url=" +
         link +
         "\">"
         "<title>" +
         Escaped(title.empty() ? "Brickmoor" : title) +
         " - Brickmoor</title>"
         "<style>body{font-family:sans-serif;background:#171c26;color:#eee;text-align:center;padding:2em}"
         "img{max-width:100%;height:auto;border-radius:12px}"
         "a.open{display:inline-block;margin-top:1em;padding:.8em 2em;background:#338ce6;color:#fff;"
         "border-radius:10px;text-decoration:none;font-size:1.2em}</style></head><body>" +
         icon + "<h1>" + Escaped(title) + "</h1><p>" + Escaped(creator) +
         "</p>"
         "<a class=\"open\" href=\"" +
         link + "\">Open in Brickmoor</a></body></html>\n";
}

void RegisterLinkPage(httplib::Server& http, WorkshopStore& store) {
  http.Get("/l/([^/]+)", [&store](const httplib::Request& req, httplib::Response& res) {
    auto link = store.ResolveLink(req.matches[1]);
    if (!link) {
      res.status = 404;
      res.set_content("<!DOCTYPE html><html><body><p>No such link.</p></body></html>\n", "text/html; charset=utf-8");
      return;
    }
    // Browsers get the page, which sends them on to the game; other clients the plain redirect.
    if (req.get_header_value("Accept").find("text/html") == std::string::npos) {
      res.set_redirect(*link);
      return;
    }
    const std::string id = IdOf(*link);
    // Without a record the id is dropped as well, so the page has no image and its title falls
    // back to the plain name.
    std::optional<StoredInfo> info = id.empty() ? std::nullopt : store.ReadInfo(id);
    res.set_content(LinkPageHtml(*link, info ? id : "", info ? info->name : "", info ? info->creator_name : ""),
                    "text/html; charset=utf-8");
  });
}

}  // namespace bm::server
