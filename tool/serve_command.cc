// vanthost serve: plays a scenario (or starts an empty host), then serves
// the live page until SIGINT or SIGTERM. POSIX only: signals are taken by a
// thread of their own, so the host never runs in a signal handler.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <httplib.h>

#include "tool/commands.h"
#include "tool/install_paths.h"
#include "tool/output_file.h"
#include "tool/scenario.h"
#include "tool/scenario_runner.h"
#include "tool/serve_http.h"
#include "tool/serve_session.h"

namespace vanthost {
namespace {

// The host's periodic event comes every 100 ms.
constexpr std::chrono::milliseconds kTick{100};

// The page's folders, in the data folder of this install (or of the build
// tree, which mirrors it): serve/web and serve/three.
void FindAssetDirs(std::string& web, std::string& three) {
  web = DataDir() + "/serve/web";
  three = DataDir() + "/serve/three";
}

// Ticks the host until stopped.
class Ticker {
 public:
  explicit Ticker(ServeSession& session) : thread_([this, &session]() { Run(session); }) {}
  ~Ticker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void Run(ServeSession& session) {
    auto next = std::chrono::steady_clock::now() + kTick;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_until(lock, next, [this]() { return stop_; })) {
      lock.unlock();
      session.Tick();
      lock.lock();
      // A late tick is not made up for: the clock catches up at the next.
      next = std::max(next + kTick, std::chrono::steady_clock::now());
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

int ServeCommand(const ServeOptions& options) {
  Scenario scenario;
  OrderedJson scenario_json = nullptr;
  std::string error;
  if (!options.scenario.empty()) {
    std::string text;
    if (!ReadInput(options.scenario, text, error)) return ReportError(error);
    if (options.scenario != "-") scenario.folder = std::filesystem::path(options.scenario).parent_path().string();
    if (!ParseScenario(text, scenario, error)) return ReportError(options.scenario + ": " + error);
    scenario_json = OrderedJson::parse(text);
  } else {
    // An empty host starts as a host does: it hands over its block and the
    // plug-in fills its registry.
    const std::string start = R"({"steps": [{"entry": 3}, {"entry": 1}]})";
    if (!ParseScenario(start, scenario, error)) return ReportError(error);
    scenario_json = OrderedJson::parse(start);
  }
  std::string web_dir, three_dir;
  FindAssetDirs(web_dir, three_dir);
  AssetTable assets;
  if (!LoadAssets(web_dir, three_dir, assets, error)) {
    return ReportError(error + " (the page's files; three.js comes with scripts/setup.sh, npm ci)");
  }

  // SIGINT and SIGTERM wait for the signal thread; every thread made from
  // here on inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  int status = 0;
  const LiveHook serve = [&](LiveRun& run) {
    ServeSession session(run, scenario_json);
    httplib::Server server;
    const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                       : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port <= 0) {
      status = ReportError("cannot listen on " + options.host + ":" + std::to_string(options.port));
      return;
    }
    InstallRoutes(server, session, assets, options.host, port);
    const std::string host = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
    std::cout << "http://" << host << ":" << port << "/" << std::endl;
    std::cerr << "vanthost: serving the live host; stop with Ctrl+C\n";
    if (!IsLoopbackAddress(options.host)) {
      std::cerr << "vanthost: note: listening on " << host << ": whoever reaches it can drive the host\n";
    }

    std::atomic<bool> stopping{false};
    std::thread signals([&]() {
      int signal = 0;
      sigwait(&stop_signals, &signal);
      stopping = true;
      server.stop();
    });
    {
      Ticker ticker(session);
      server.listen_after_bind();
    }
    // The server ended by itself: the signal thread still waits.
    if (!stopping) pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
  };
  RunResult result;
  if (!RunScenario(std::move(scenario), options.plugin.empty() ? DefaultPluginPath() : options.plugin, result, error, nullptr,
                   serve)) {
    return ReportError(error);
  }
  return status;
}

}  // namespace vanthost
