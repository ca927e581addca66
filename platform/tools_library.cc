#include "platform/tools_library.h"

namespace platform {
namespace {

// The Itanium C++ ABI names of the two functions (GCC and Clang, mingw-w64
// included), as the tools library's export table holds them.
constexpr const char kGetMouseSelectedModel[] =
    "_ZN6QxVant3APP21GetMouseSelectedModelERNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"
    "PN11Qx3DViewAPI11AcGePoint3dERKSt6vectorIS6_SaIS6_EE";
constexpr const char kSetMouseSelectedModel[] = "_ZN6QxVant3APP21SetMouseSelectedModelEPKc";

}  // namespace

MouseSelectedModelFn FindGetMouseSelectedModel() {
  return reinterpret_cast<MouseSelectedModelFn>(FindToolsSymbol(kGetMouseSelectedModel));
}

SetMouseSelectedModelFn FindSetMouseSelectedModel() {
  return reinterpret_cast<SetMouseSelectedModelFn>(FindToolsSymbol(kSetMouseSelectedModel));
}

}  // namespace platform
