// A second process for the CAD loop lock. Reads commands from stdin, one a
// line, and answers each on stdout:
//   start -> "started" or "busy"
//   stop  -> "stopped"
// It exits at the end of its input (the lock goes with the process).
#include <iostream>
#include <string>

#include "qxvant/cad_asynch_event_mng.h"

int main() {
  using QxVantAppAsynchCMDManager::CCADAsynchEventMng;
  std::string command;
  while (std::getline(std::cin, command)) {
    if (command == "start") {
      std::cout << (CCADAsynchEventMng::GetInstance().StartGetVantMessageLoop() ? "started" : "busy") << std::endl;
    } else if (command == "stop") {
      CCADAsynchEventMng::GetInstance().StopGetVantMessageLoop();
      std::cout << "stopped" << std::endl;
    } else {
      std::cout << "unknown" << std::endl;
    }
  }
  return 0;
}
