// The file name of the module (shared library or program) this code is part
// of, and the settings path beside it.
#ifndef QXVANT_PLATFORM_MODULE_PATH_H_
#define QXVANT_PLATFORM_MODULE_PATH_H_

#include <string>

namespace platform {

// The full file name of the module containing this function, not of the host
// program; false when the system cannot tell, or the name does not fit into
// `capacity` characters.
bool ModuleFileName(std::string& name, std::size_t capacity = 512);

// The path separator of this platform's file names ('\\' or '/').
char PathSeparator();

}  // namespace platform

#endif  // QXVANT_PLATFORM_MODULE_PATH_H_
