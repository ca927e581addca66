// Export macro of the plug-in's public classes and functions.
//
// The plug-in is built with hidden symbols; only what carries QXVANT_API is
// visible to hosts, other plug-ins and the CAD program.
#ifndef QXVANT_EXPORT_H_
#define QXVANT_EXPORT_H_

#if defined(_WIN32)
#if defined(QXVANT_BUILDING)
#define QXVANT_API __declspec(dllexport)
#else
#define QXVANT_API __declspec(dllimport)
#endif
#else
#define QXVANT_API __attribute__((visibility("default")))
#endif

// The host tools library stand-in has its own macro, as the real one would.
#if defined(_WIN32)
#if defined(QXVANT_TOOLS_BUILDING)
#define QXVANT_TOOLS_API __declspec(dllexport)
#else
#define QXVANT_TOOLS_API __declspec(dllimport)
#endif
#else
#define QXVANT_TOOLS_API __attribute__((visibility("default")))
#endif

#endif  // QXVANT_EXPORT_H_
