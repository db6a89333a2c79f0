#pragma once
// The page a short link opens in a browser ("/l/CODE"): the shared construction's icon, title and
// creator, a button that opens the game on it, and a redirect to the game's own link for browsers that
// have the game installed.

#include <string>

namespace httplib {
class Server;
}

namespace bm::server {

class WorkshopStore;

/// Registers "/l/CODE" on `http`, reading links and records from `store`. A request that accepts HTML gets
/// the page; any other a redirect to the long link.
void RegisterLinkPage(httplib::Server& http, WorkshopStore& store);
/// The page for a construction's long link; the texts are escaped for HTML.
std::string LinkPageHtml(const std::string& long_link, const std::string& id, const std::string& title,
                         const std::string& creator);

}  // namespace bm::server
