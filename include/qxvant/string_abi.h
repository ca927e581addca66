// The string ABI check of the exported classes.
//
// Their records carry std::string and std::vector across the module's
// boundary, and libstdc++ has two std::string layouts
// (_GLIBCXX_USE_CXX11_ABI 1 and 0) whose records mangle alike. Every user of
// the exported classes refers to a symbol named after its own layout, and
// the module defines the one of the layout it was built with: a user built
// with the other fails to link (undefined QxVantStringAbiCxx11 or
// QxVantStringAbiCow) instead of crashing at the first record it passes.
#ifndef QXVANT_STRING_ABI_H_
#define QXVANT_STRING_ABI_H_

#include <string>  // the standard library's configuration, _GLIBCXX_USE_CXX11_ABI

#include "qxvant/export.h"

#if defined(__GLIBCXX__)
#if _GLIBCXX_USE_CXX11_ABI
#define QXVANT_STRING_ABI QxVantStringAbiCxx11
#else
#define QXVANT_STRING_ABI QxVantStringAbiCow
#endif

extern "C" {
QXVANT_API extern const int QXVANT_STRING_ABI;
}

namespace QxVantAppAsynchCMDManager {
namespace string_abi {
// Kept (and so linked) in every translation unit that includes this.
[[gnu::used]] static const int* const kModuleStringAbi = &QXVANT_STRING_ABI;
}  // namespace string_abi
}  // namespace QxVantAppAsynchCMDManager
#endif

#endif  // QXVANT_STRING_ABI_H_
