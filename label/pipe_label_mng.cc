#include "label/pipe_label_mng.h"

#include <cmath>
#include <cstdlib>

#include "common/system_texts.h"
#include "qxvant/codec/pipe_blocks.h"
#include "module/module.h"
#include "platform/codepage.h"
#include "platform/module_path.h"
#include "platform/profile.h"

namespace QxVantAppAsynchCMDManager {

namespace {

// Every setting is read into a buffer of this many characters; at most one
// less is used.
constexpr std::size_t kValueCapacity = 30;
constexpr std::size_t kModuleNameCapacity = 512;

constexpr char kLabelSection[] = "Label";
constexpr char kArrowSection[] = "ArrowData";
constexpr char kDistanceSection[] = "Distance";
constexpr char kTextSection[] = "Text";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// atof rules: the leading numeric part counts, anything else gives 0. That
// part is taken as the Windows runtime's atof takes it, whatever the system:
// blanks, a sign, digits with at most one point, an exponent marked e, E, d
// or D; no hexadecimal form, no infinity or NaN (a C99 runtime would read
// "0x10" as 16). A text such as "1e999" would give an infinity that no
// length or distance can use; it gives 0 as well.
double ParseNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) number += text[i];
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) number += text[i];
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    std::string exponent = "e";
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    const std::size_t first_digit = j;
    for (; j < text.size() && IsDigit(text[j]); ++j) exponent += text[j];
    if (j > first_digit) number += exponent;
  }
  const double value = std::atof(number.c_str());
  return std::isfinite(value) ? value : 0.0;
}

}  // namespace

CPipeLabelMng& CPipeLabelMng::GetInstance() { return qxvant::Module::Get<CPipeLabelMng>(); }

CPipeLabelMng::CPipeLabelMng() {
  PathPoints.reserve(8);
  LoadSettings();
}

void CPipeLabelMng::LoadSettings() {
  // One reading of the file for every value.
  const platform::ProfileReader settings(GetSettingsFilePath());
  auto read = [&settings](const char* section, const char* key, const char* fallback) {
    return settings.Read(section, key, fallback, kValueCapacity);
  };
  ShowPipeLabel = read(kLabelSection, "ShowPipeLabel", "0") != "0";
  TotalLength = ParseNumber(read(kArrowSection, "TotalLength", "2"));
  SpaceLength = ParseNumber(read(kArrowSection, "SpaceLength", "2"));
  LengthScale = ParseNumber(read(kArrowSection, "LengthScale", "0.2"));
  WidthScale = ParseNumber(read(kArrowSection, "WidthScale", "0.2"));
  ArrowPipeDistance = ParseNumber(read(kDistanceSection, "ArrowPipeDistance", "0.5"));
  ArrowTextDistance = ParseNumber(read(kDistanceSection, "ArrowTextDistance", "0.3"));
  PathArrowPipeDistance = ParseNumber(read(kDistanceSection, "PathArrowPipeDistance", "0.3"));
  PathArrowTextDistance = ParseNumber(read(kDistanceSection, "PathArrowTextDistance", "0.5"));
  TextHeight = ParseNumber(read(kTextSection, "Height", "0.6"));
}

void CPipeLabelMng::ReloadShowSettings() {
  const std::string path = GetSettingsFilePath();
  // One reading of the file for both values and the write-back.
  platform::ProfileReader settings(path);
  ShowPipeLabel = settings.Read(kLabelSection, "ShowPipeLabel", "0", kValueCapacity) != "0";
  const std::string distance = settings.Read(kLabelSection, "ShowDistance", "200", kValueCapacity);
  ShowDistance = ParseNumber(distance);
  // Written back as read, so that the key is there for a user to edit. An
  // unknown path has no file to write.
  if (!path.empty()) settings.Write(kLabelSection, "ShowDistance", distance);
}

void CPipeLabelMng::MarkPipeDataPresent() {
  if (HasPipeDataWritten) return;
  HasPipeDataWritten = true;
  const std::string path = GetSettingsFilePath();
  if (!path.empty()) platform::WriteProfileString(kLabelSection, "HasPipeData", "1", path);
}

bool CPipeLabelMng::LoadPath(std::vector<uint8_t> bytes) {
  PathPoints.clear();
  // The offset is kept only when read; the points read before a failure are
  // kept too.
  datablock::PathBlock path;
  path.baseOffset = PathBaseOffset;
  const bool complete = datablock::DecodePath(bytes, path);
  PathBaseOffset = path.baseOffset;
  PathPoints.reserve(path.points.size());
  for (const datablock::Point& point : path.points) PathPoints.emplace_back(point[0], point[1], point[2]);
  return complete;
}

namespace {

// Deletes a family's display objects (entities first, then what they were
// made with) and forgets their identifiers whatever the host answers.
void ClearFamily(HostBlock host, std::vector<QxVant::ID>& entities, std::vector<QxVant::ID>& materials,
                 std::vector<QxVant::ID>& textures, std::vector<QxVant::ID>& companions) {
  if (QxVant::APP::IHostEntities* host_entities = host.Entities()) {
    for (const QxVant::ID& id : entities) host_entities->DeleteEntity(id);
    for (const QxVant::ID& id : companions) host_entities->DeleteCompanion(id);
    for (const QxVant::ID& id : materials) host_entities->DeleteMaterial(id);
    for (const QxVant::ID& id : textures) host_entities->DeleteTexture(id);
  }
  entities.clear();
  materials.clear();
  textures.clear();
  companions.clear();
}

}  // namespace

bool CPipeLabelMng::ClearPathArrows(HostBlock host) {
  ClearFamily(host, PathLabelEntities, PathLabelMaterials, PathLabelTextures, PathLabelCompanions);
  PathPoints.clear();
  PathPipeName.clear();
  return true;
}

bool CPipeLabelMng::ClearPairLabels(HostBlock host) {
  ClearFamily(host, PairLabelEntities, PairLabelMaterials, PairLabelTextures, PairLabelCompanions);
  PairLabelPlacements.clear();
  PairResults.clear();
  return true;
}

std::string CPipeLabelMng::ModuleDirectoryOf(const std::string& file_name, char separator) {
  const std::size_t cut = platform::FindLastChar(file_name, separator);
  // A bare file name lies in the current directory.
  if (cut == std::string::npos) return ".";
  return file_name.substr(0, cut);
}

std::string CPipeLabelMng::GetSettingsFilePath() {
  const char separator = platform::PathSeparator();
  if (module_directory_.empty()) {
    std::string file_name;
    if (!platform::ModuleFileName(file_name, kModuleNameCapacity)) return std::string();
    module_directory_ = ModuleDirectoryOf(file_name, separator);
  }
  std::string path = module_directory_;
  path += separator;
  path += "..";
  path += separator;
  path += "Data";
  path += separator;
  path += texts::kSettingsFileName;
  return path;
}

void CPipeLabelMng::SplitString(char separator, const std::string& text, std::vector<std::string>& out) {
  out.clear();
  std::size_t start = 0;
  // Separators are found by character, so a GBK trail byte equal to the
  // separator does not split.
  for (std::size_t found = platform::FindChar(text, separator, start); found != std::string::npos;
       found = platform::FindChar(text, separator, start)) {
    out.push_back(text.substr(start, found - start));
    start = found + 1;
  }
  if (start < text.size()) out.push_back(text.substr(start));
}

}  // namespace QxVantAppAsynchCMDManager
