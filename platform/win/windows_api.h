// The Windows headers as the platform files include them: without the
// rarely used parts and without the min/max macros.
#ifndef QXVANT_PLATFORM_WIN_WINDOWS_API_H_
#define QXVANT_PLATFORM_WIN_WINDOWS_API_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#endif  // QXVANT_PLATFORM_WIN_WINDOWS_API_H_
