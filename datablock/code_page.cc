/*
 * Forwards the code page getter and setter to platform, keeping no copy here.
 */
#include "qxvant/codec/code_page.h"

#include "platform/codepage.h"

namespace datablock {

uint32_t TextCodePage() { return platform::CodePage(); }

void SetTextCodePage(uint32_t code_page) { platform::SetCodePage(code_page); }

}  // namespace datablock
