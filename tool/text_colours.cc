#include "tool/text_colours.h"

namespace vanthost {

std::optional<uint32_t> TextColourRecorder::TextColour(const QxVant::ID& texture) const {
  auto it = colours_.find(texture);
  if (it == colours_.end()) return std::nullopt;
  return it->second;
}

bool TextColourRecorder::RenderTextImage(const std::string& text, const Qx3DViewAPI::LogFont& font,
                                         uint32_t colour, uint32_t secondColour, Qx3DViewAPI::TextImage& image) {
  const bool rendered = inner_.RenderTextImage(text, font, colour, secondColour, image);
  if (rendered) last_colour_ = colour;
  return rendered;
}

bool TextColourRecorder::CreateTexture(Qx3DViewAPI::TextureInfo& texture) {
  const bool created = inner_.CreateTexture(texture);
  // The builders make a text's texture right after rendering it.
  if (created && last_colour_) {
    colours_.emplace(texture.id, *last_colour_);  // the first colour of an id stays
    last_colour_.reset();
  }
  return created;
}

}  // namespace vanthost
