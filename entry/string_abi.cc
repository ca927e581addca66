// The symbol of the string layout this module is built with (see
// qxvant/string_abi.h).
#include "qxvant/string_abi.h"

#if defined(QXVANT_STRING_ABI)
extern "C" const int QXVANT_STRING_ABI = 1;
#endif
