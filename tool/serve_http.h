// The HTTP face of vanthost serve (cpp-httplib): the page and its assets
// from a fixed table (no other file is reachable), and the JSON API that
// drives the live host:
//
//   GET  /api/view            the view as drawn (serve_scene.h) + "models", "steps"
//   GET  /api/models          {"revision", "models"}
//   GET  /api/texture?id=ID   one texture's image
//   GET  /api/steps?from=N    [{"step", "report"}] from step N
//   GET  /api/state           the host state, as vanthost run reports it
//   GET  /api/scenario        the visit as a scenario file (download)
//   POST /api/step            a scenario step (JSON) -> its report
//   POST /api/pick            {"origin", "direction"} -> the pick step's report
//
// A request that cannot be taken gets 400 and one line saying why; bodies
// are limited in size. Other web pages the same browser shows must not
// drive the host: a request whose Host is not this server's address (a
// rebound DNS name) or a POST from another origin gets 403. Handlers run on the library's threads; every call
// into the host goes through the session's lock.
#ifndef QXVANT_TOOL_SERVE_HTTP_H_
#define QXVANT_TOOL_SERVE_HTTP_H_

#include <map>
#include <string>

namespace httplib {
class Server;
}

namespace vanthost {

class ServeSession;

struct Asset {
  std::string content;
  std::string type;  // Content-Type
};
// URL path -> asset.
using AssetTable = std::map<std::string, Asset>;

// The page's files from `web_dir` and three.js from `three_dir` (the npm
// package's folder). False with `error` naming the missing file.
bool LoadAssets(const std::string& web_dir, const std::string& three_dir, AssetTable& assets, std::string& error);

// The largest request body taken (a step with a pipe's meshes fits).
constexpr std::size_t kMaxRequestBody = 4u << 20;

// 127.0.0.1, ::1 or localhost: this machine only.
bool IsLoopbackAddress(const std::string& address);

// Installs the page, the API and the error answers on `server`, which
// listens on `address` (as given to --host) and `port`.
void InstallRoutes(httplib::Server& server, ServeSession& session, const AssetTable& assets,
                   const std::string& address, int port);

}  // namespace vanthost

#endif  // QXVANT_TOOL_SERVE_HTTP_H_
