// A second process for the CAD loop lock, started by the loop tests.
//
//   cad_loop_holder try
//     exit 0 when it could start the CAD loop (and stopped it again), 1 when
//     the start failed.
//   cad_loop_holder hold READY_FILE RELEASE_FILE
//     starts the CAD loop (exit 1 when it cannot), then creates READY_FILE and
//     keeps the loop until RELEASE_FILE appears (at most 60 s), stops it and
//     exits 0. Killed instead, it loses the lock with its process.
// Exit 2: wrong arguments.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "qxvant/cad_asynch_event_mng.h"

namespace {

using QxVantAppAsynchCMDManager::CCADAsynchEventMng;

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// The ready file appears whole: written beside, then renamed.
void Announce(const std::string& path) {
  const std::string temporary = path + ".part";
  { std::ofstream(temporary) << "looping\n"; }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
}

}  // namespace

int main(int argc, char** argv) {
  CCADAsynchEventMng& cad = CCADAsynchEventMng::GetInstance();
  if (argc == 2 && std::string(argv[1]) == "try") {
    if (!cad.StartGetVantMessageLoop()) return 1;
    cad.StopGetVantMessageLoop();
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "hold") {
    if (!cad.StartGetVantMessageLoop()) return 1;
    Announce(argv[2]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Exists(argv[3]) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    cad.StopGetVantMessageLoop();
    return 0;
  }
  return 2;
}
