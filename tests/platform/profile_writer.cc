// The second process of the settings write tests: writes one key of a
// profile file again and again, alternating two values, until killed.
//
//   platform_profile_writer PATH READY_FILE
//     creates READY_FILE after the first write; runs at most 60 s.
#include <chrono>
#include <fstream>
#include <string>

#include "platform/profile.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string path = argv[1];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (unsigned round = 0; std::chrono::steady_clock::now() < deadline; ++round) {
    if (!platform::WriteProfileString("Label", "ShowDistance", round % 2 == 0 ? "150" : "1500", path)) return 1;
    if (round == 0) std::ofstream(argv[2]) << "writing\n";
  }
  return 0;
}
