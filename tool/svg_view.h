// The picture of the host's 3D view as SVG: a perspective projection from
// the host camera into the window size. Scene models are grey, primitives
// are lines (line flag 1) or filled triangles in their colours, text meshes
// are their quads with the text inside, mapped as the plug-in placed them;
// hidden entities are left out, whatever lies behind the eye is clipped, and
// nearer pieces are drawn over farther ones. A legend shows the camera and
// the counts. Pure function of the host's state; thread-compatible.
#ifndef QXVANT_TOOL_SVG_VIEW_H_
#define QXVANT_TOOL_SVG_VIEW_H_

#include <array>
#include <string>
#include <vector>

#include "host/reference_host.h"
#include "tool/text_colours.h"

namespace vanthost {

// Where a shown text landed in the picture (pixels, y down), for checks.
struct PlacedText {
  std::string text;  // UTF-8
  std::array<double, 2> centre = {0, 0};
  std::array<double, 2> size = {0, 0};  // bounding box of its quad
  uint32_t colour = 0xFFFFFFFF;         // bytes from the lowest: r, g, b, a
};

struct SvgPicture {
  std::string svg;
  int width = 0;
  int height = 0;
  std::vector<PlacedText> texts;  // the texts that are in front of the eye
};

// `colours` (may be null) gives the text colours; `caption` names the
// picture in its legend (a snapshot name, or "" for the final view).
SvgPicture RenderViewSvg(ReferenceHost& host, const TextColourRecorder* colours, const std::string& caption);

}  // namespace vanthost

#endif  // QXVANT_TOOL_SVG_VIEW_H_
