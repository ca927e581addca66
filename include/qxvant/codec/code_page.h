// The code page of the codec's texts: 936 (GBK) unless set otherwise. A
// text is reversed by character in it (a lead byte and its trail byte move
// as one), and UTF-16 strings are read into it. Both ends of a channel must
// use the same code page; a CAD program whose texts are in another one sets
// it once, before it encodes anything. The setting is the codec library's
// own: the module keeps 936.
//
//   datablock::SetTextCodePage(950);  // Big5 texts
#ifndef QXVANT_CODEC_CODE_PAGE_H_
#define QXVANT_CODEC_CODE_PAGE_H_

#include <cstdint>

namespace datablock {

uint32_t TextCodePage();
// Any thread; takes effect for the encodings that start after it.
void SetTextCodePage(uint32_t code_page);

}  // namespace datablock

#endif  // QXVANT_CODEC_CODE_PAGE_H_
