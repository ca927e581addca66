/*
 * Puts the live host on HTTP: LoadAssets reads the page's files into memory once, and
 * InstallRoutes wires checks, API and page onto a server the caller then starts. A request first
 * passes the pre-routing check of Host and Origin, then reaches an API route, which calls the
 * session and sends its JSON, or falls to the catch-all that looks the path up in the asset table.
 * Refusals go through Refuse as one line of plain text, and the error handler fills in a reason
 * where an answer has none. The routes hold references to the session and the asset table, so both
 * must outlive the serving.
 */
#include "tool/serve_http.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include <httplib.h>

#include "host/json_records.h"
#include "tool/output_file.h"
#include "tool/serve_session.h"

namespace vanthost {
namespace {

constexpr std::size_t kStepsPerAnswer = 500;

// One row of the table below. `file` is relative to the folder that `folder` selects; LoadAssets
// compares only with "web" and takes any other value as the three.js folder.
struct AssetFile {
  const char* url;
  const char* folder;  // "web" or "three"
  const char* file;
  const char* type;
};

// The single list of what can be served: LoadAssets reads every row and the catch-all route finds
// it by `url`. The URL is the key of the asset map, so two rows with the same one would leave only
// the later.
const AssetFile kAssetFiles[] = {
    {"/", "web", "index.html", "text/html; charset=utf-8"},
    {"/app.js", "web", "app.js", "text/javascript; charset=utf-8"},
    {"/style.css", "web", "style.css", "text/css; charset=utf-8"},
    {"/lib/three.module.js", "three", "build/three.module.js", "text/javascript; charset=utf-8"},
    {"/lib/three.core.js", "three", "build/three.core.js", "text/javascript; charset=utf-8"},
    {"/lib/OrbitControls.js", "three", "examples/jsm/controls/OrbitControls.js", "text/javascript; charset=utf-8"},
};

// Compact output (indent -1). Bytes that are not valid UTF-8 come out as U+FFFD; with the
// library's default, strict handling, one bad string would make dump throw and lose the whole
// answer.
std::string Dump(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

void SendJson(httplib::Response& response, const OrderedJson& value) {
  response.set_content(Dump(value), "application/json");
}

// Returns void so that a handler can refuse and leave in one statement, `return Refuse(...)`. The
// newline keeps the body from being empty, which is how the error handler knows that a reason is
// already given.
void Refuse(httplib::Response& response, int status, const std::string& reason) {
  response.status = status;
  response.set_content(OneLine(reason) + "\n", "text/plain; charset=utf-8");
}

// On false the 400 answer is already written, so the caller just returns.
bool ParseBody(const httplib::Request& request, httplib::Response& response, Json& body) {
  try {
    body = Json::parse(request.body);
    return true;
  } catch (const Json::parse_error& error) {
    std::string what = error.what();
    const std::size_t cut = what.find("] ");
    Refuse(response, 400, "not valid JSON: " + (cut == std::string::npos ? what : what.substr(cut + 2)));
    return false;
  }
}

// Used only for answers that reach the error handler without a body, such as the library's own 413
// for a body over the limit.
const char* ReasonFor(int status) {
  switch (status) {
    case 400: return "malformed request";
    case 404: return "no such page";
    case 405: return "method not allowed";
    case 413: return "request too large";
    case 403: return "refused";
    case 414: return "request line too long";
    default: return "request refused";
  }
}

// The handlers never let an exception reach the library: a bad step or a
// fault in one answer leaves the host serving.
template <typename Handler>
httplib::Server::Handler Guarded(Handler handler) {
  // The handler is copied into the returned function, so the lambda passed in may be a temporary.
  // What it captured by reference, the session, is still only referred to.
  return [handler](const httplib::Request& request, httplib::Response& response) {
    try {
      handler(request, response);
    } catch (const InputError& error) {
      Refuse(response, 400, error.what());
    } catch (const std::exception& error) {
      Refuse(response, 500, std::string("internal error: ") + error.what());
    }
  };
}

// The Host values that name this server. A server on a loopback address
// answers only to loopback names; one bound elsewhere was opened to the
// network on purpose and takes any name.
std::vector<std::string> HostNames(const std::string& address, int port) {
  const std::string suffix = ":" + std::to_string(port);
  if (!IsLoopbackAddress(address)) return {};
  return {"127.0.0.1" + suffix, "localhost" + suffix, "[::1]" + suffix};
}

}  // namespace

// Compares the text as given; no name is resolved and no address is parsed.
bool IsLoopbackAddress(const std::string& address) {
  return address == "127.0.0.1" || address == "::1" || address == "localhost";
}

// Fills a local table and hands it over only when every file was read, so on failure `assets`
// keeps what it held. Later changes to the files on disk are not seen, because requests are
// answered from memory.
bool LoadAssets(const std::string& web_dir, const std::string& three_dir, AssetTable& assets, std::string& error) {
  AssetTable loaded;
  for (const AssetFile& file : kAssetFiles) {
    const std::string path = std::string(file.folder) == "web" ? web_dir + "/" + file.file : three_dir + "/" + file.file;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = path + ": cannot be read";
      return false;
    }
    loaded[file.url] = {std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), file.type};
  }
  assets = std::move(loaded);
  return true;
}

void InstallRoutes(httplib::Server& server, ServeSession& session, const AssetTable& assets,
                   const std::string& address, int port) {
  server.set_payload_max_length(kMaxRequestBody);
  // Runs before any route is matched, so it covers the page as well as the API. Handled ends the
  // request with the refusal just written; Unhandled lets it go on to the routes.
  server.set_pre_routing_handler(
      [names = HostNames(address, port)](const httplib::Request& request, httplib::Response& response) {
        const std::string host = request.get_header_value("Host");
        if (!names.empty() && std::find(names.begin(), names.end(), host) == names.end()) {
          Refuse(response, 403, "refused: Host \"" + host + "\" is not this server's address");
          return httplib::Server::HandlerResponse::Handled;
        }
        const std::string origin = request.get_header_value("Origin");
        if (request.method != "GET" && !origin.empty() && origin != "http://" + host) {
          Refuse(response, 403, "refused: a request from " + origin + ", another site");
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& response) {
        // Answers that say why already keep their text.
        if (response.body.empty()) Refuse(response, response.status, ReasonFor(response.status));
        return httplib::Server::HandlerResponse::Handled;
      }));

  server.Get("/api/view", Guarded([&session](const httplib::Request&, httplib::Response& response) {
               SendJson(response, session.View());
             }));
  server.Get("/api/models", Guarded([&session](const httplib::Request&, httplib::Response& response) {
               SendJson(response, session.Models());
             }));
  server.Get("/api/texture", Guarded([&session](const httplib::Request& request, httplib::Response& response) {
               QxVant::ID id;
               std::string error;
               // Without the parameter IdFromJson is not called and `error` stays empty, which
               // selects "id: missing" below. The text is wrapped as a JSON string because
               // IdFromJson takes a JSON value.
               if (!request.has_param("id") ||
                   !json::IdFromJson(Json(request.get_param_value("id")), "id", id, error)) {
                 return Refuse(response, 400, error.empty() ? "id: missing" : error);
               }
               const std::optional<OrderedJson> texture = session.Texture(id);
               if (!texture) return Refuse(response, 404, "no texture " + request.get_param_value("id"));
               SendJson(response, *texture);
             }));
  server.Get("/api/steps", Guarded([&session](const httplib::Request& request, httplib::Response& response) {
               std::size_t from = 0;
               if (request.has_param("from")) {
                 const std::string text = request.get_param_value("from");
                 // The whole text must be one number: "12x" stops at the x and is refused by the
                 // pointer comparison, and "-1" fails because `from` is unsigned. Without the
                 // parameter the list starts at step 0.
                 const auto parsed = std::from_chars(text.data(), text.data() + text.size(), from);
                 if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
                   return Refuse(response, 400, "from: expected a step number, got \"" + text + "\"");
                 }
               }
               SendJson(response, session.Steps(from, kStepsPerAnswer));
             }));
  server.Get("/api/state", Guarded([&session](const httplib::Request&, httplib::Response& response) {
               SendJson(response, session.State());
             }));
  server.Get("/api/scenario", Guarded([&session](const httplib::Request&, httplib::Response& response) {
               // Makes the browser save the answer as a file instead of showing it; the indented
               // dump keeps that file readable.
               response.set_header("Content-Disposition", "attachment; filename=\"visit.json\"");
               response.set_content(session.Recording().dump(1, ' ', false, OrderedJson::error_handler_t::replace) + "\n",
                                    "application/json");
             }));
  server.Post("/api/step", Guarded([&session](const httplib::Request& request, httplib::Response& response) {
                Json step;
                if (!ParseBody(request, response, step)) return;
                OrderedJson report;
                std::string error;
                // A step the session does not take is answered with 400 and the session's reason;
                // otherwise the step's report is the answer.
                if (!session.PlayStep(step, report, error)) return Refuse(response, 400, error);
                SendJson(response, report);
              }));
  server.Post("/api/pick", Guarded([&session](const httplib::Request& request, httplib::Response& response) {
                Json body;
                if (!ParseBody(request, response, body)) return;
                CheckMembers(body, {"origin", "direction"}, "");
                const Json* origin = Member(body, "origin", "");
                // Fail must not return, since the pointer is dereferenced right after. An
                // InputError thrown in here becomes a 400 in Guarded.
                if (origin == nullptr) Fail("/origin", "missing");
                const std::array<double, 3> from = PointField(*origin, "/origin");
                const Json* direction = Member(body, "direction", "");
                if (direction == nullptr) Fail("/direction", "missing");
                SendJson(response, session.PickAt(from, PointField(*direction, "/direction")));
              }));

  // The page and its assets: exactly the files of the table, nothing else.
  server.Get(".*", [&assets](const httplib::Request& request, httplib::Response& response) {
    // Registered after the API routes because the library takes the first pattern that matches,
    // and ".*" matches their paths too. The path is only a key into the table and never becomes a
    // file name.
    const auto asset = assets.find(request.path);
    if (asset == assets.end()) return Refuse(response, 404, "no such page: " + request.path);
    response.set_content(asset->second.content, asset->second.type.c_str());
  });
}

}  // namespace vanthost
