/*
 * Checks the pipe label manager on five things: its settings, the directory that holds them,
 * reading a path from bytes, splitting text, and clearing its lists of host objects. The manager
 * is one shared instance, so the fixtures and tests that use it call Module::Reset to keep values
 * from passing from one test to the next. The settings tests write a real file, run a load or
 * reload, then look at the manager's fields and often at the file again, since a reload also
 * writes. The path tests build byte blocks by hand, and the clearing tests compare the calls a
 * recording host received. Splitting and directory cutting are static functions, checked by tables
 * that include double-byte characters.
 */
#include "label/pipe_label_mng.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module/module.h"
#include "platform/codepage.h"
#include "platform/guid.h"
#include "platform/module_path.h"
#include "platform/profile.h"
#include "label_settings_fixture.h"
#include "recording_host.h"

namespace QxVantAppAsynchCMDManager {
namespace {

namespace fs = std::filesystem;

// Adds a second view of the settings file that does not go through the manager, so a test can tell
// what was written from what the manager merely holds in its fields.
class LabelSettingsTest : public LabelSettingsFixture {
 protected:
  std::string ReadValue(const std::string& section, const std::string& key) {
    return platform::ReadProfileString(section, key, "<none>", 1024, SettingsFile().string());
  }
  bool SettingsFileExists() const { return fs::exists(SettingsFile()); }
};

TEST_F(LabelSettingsTest, MissingFileGivesTheDefaults) {
  manager_->LoadSettings();
  EXPECT_FALSE(manager_->ShowPipeLabel);
  EXPECT_DOUBLE_EQ(manager_->TotalLength, 2);
  EXPECT_DOUBLE_EQ(manager_->SpaceLength, 2);
  EXPECT_DOUBLE_EQ(manager_->LengthScale, 0.2);
  EXPECT_DOUBLE_EQ(manager_->WidthScale, 0.2);
  EXPECT_DOUBLE_EQ(manager_->ArrowPipeDistance, 0.5);
  EXPECT_DOUBLE_EQ(manager_->ArrowTextDistance, 0.3);
  EXPECT_DOUBLE_EQ(manager_->PathArrowPipeDistance, 0.3);
  EXPECT_DOUBLE_EQ(manager_->PathArrowTextDistance, 0.5);
  EXPECT_DOUBLE_EQ(manager_->TextHeight, 0.6);
  // ShowDistance waits for the first reload; reading does not create the file.
  EXPECT_EQ(manager_->ShowDistance, 0);
  EXPECT_FALSE(SettingsFileExists());
}

TEST_F(LabelSettingsTest, ConstructionValues) {
  // The manager made at SetUp read the settings beside the test program;
  // everything that does not come from a setting has its construction value.
  CPipeLabelMng& m = *manager_;
  EXPECT_TRUE(m.PathPoints.empty());
  EXPECT_TRUE(m.PathPipeName.empty());
  EXPECT_FALSE(m.PathArrowsShown);
  EXPECT_FALSE(m.PairLabelsShown);
  EXPECT_TRUE(m.ArrowTransform.isIdentity());
  EXPECT_EQ(m.PathBaseOffset, 0);
  EXPECT_FALSE(m.PickMode);
  EXPECT_FALSE(m.HasPipeDataWritten);
  EXPECT_FALSE(m.ViewChangePending);
  EXPECT_EQ(m.ViewChangeTime, 0);
  EXPECT_EQ(m.ShowDistance, 0);
  EXPECT_TRUE(m.FirstPickedPipe.empty());
  EXPECT_TRUE(m.SecondPickedPipe.empty());
  // The fixture's pointer and GetInstance must give the same object, or values set through
  // manager_ would not be those other callers see.
  EXPECT_EQ(&m, &CPipeLabelMng::GetInstance());
}

// A key that is present does not fall back to its default: SpaceLength=abc gives 0, not the 2 that
// a missing file gives. Signs are not checked either, so a distance of -1 is taken as it stands.
TEST_F(LabelSettingsTest, ValuesFromTheFileWithAtofRules) {
  WriteSettings(
      "[Label]\nShowPipeLabel=1\n"
      "[ArrowData]\nTotalLength=3.5\nSpaceLength=abc\nLengthScale=1.5x\nWidthScale=  0.25  \n"
      "[Distance]\nArrowPipeDistance=-1\nArrowTextDistance=1e999\nPathArrowPipeDistance=nan\n"
      "PathArrowTextDistance=7\n"
      "[Text]\nHeight=0.8\n");
  manager_->LoadSettings();
  EXPECT_TRUE(manager_->ShowPipeLabel);
  EXPECT_DOUBLE_EQ(manager_->TotalLength, 3.5);
  EXPECT_EQ(manager_->SpaceLength, 0);          // not a number
  EXPECT_DOUBLE_EQ(manager_->LengthScale, 1.5);  // leading number counts
  EXPECT_DOUBLE_EQ(manager_->WidthScale, 0.25);
  EXPECT_DOUBLE_EQ(manager_->ArrowPipeDistance, -1);
  EXPECT_EQ(manager_->ArrowTextDistance, 0);      // would be infinite
  EXPECT_EQ(manager_->PathArrowPipeDistance, 0);  // would be NaN
  EXPECT_DOUBLE_EQ(manager_->PathArrowTextDistance, 7);
  EXPECT_DOUBLE_EQ(manager_->TextHeight, 0.8);
}

struct ShowCase {
  const char* line;  // the ShowPipeLabel line, or nullptr for none
  // Expected after a load and after a reload alike.
  bool shown;
};

class ShowPipeLabelTest : public LabelSettingsTest, public ::testing::WithParamInterface<ShowCase> {};

// The value is compared as text, not as a number: "00" and an empty value both show the labels,
// and just the single character 0 hides them. A missing key hides them too, as the default is off.
TEST_P(ShowPipeLabelTest, OnlyTheTextZeroSwitchesLabelsOff) {
  std::string text = "[Label]\n";
  if (GetParam().line != nullptr) text += std::string(GetParam().line) + "\n";
  WriteSettings(text);
  manager_->LoadSettings();
  EXPECT_EQ(manager_->ShowPipeLabel, GetParam().shown) << "load";
  // Set to the opposite first, so that the reload has to assign the field; otherwise the value
  // left by LoadSettings would pass the second check.
  manager_->ShowPipeLabel = !GetParam().shown;
  manager_->ReloadShowSettings();
  EXPECT_EQ(manager_->ShowPipeLabel, GetParam().shown) << "reload";
}

INSTANTIATE_TEST_SUITE_P(Texts, ShowPipeLabelTest,
                         ::testing::Values(ShowCase{"ShowPipeLabel=0", false}, ShowCase{"ShowPipeLabel=00", true},
                                           ShowCase{"ShowPipeLabel=no", true}, ShowCase{"ShowPipeLabel=", true},
                                           ShowCase{"ShowPipeLabel=1", true}, ShowCase{nullptr, false}));

// A reload writes to the file, which LoadSettings does not do when the file is missing. The
// default must arrive there as the text 200, without decimals.
TEST_F(LabelSettingsTest, ReloadAddsTheMissingShowDistanceKey) {
  WriteSettings("[Label]\nShowPipeLabel=1\n");
  manager_->ReloadShowSettings();
  EXPECT_DOUBLE_EQ(manager_->ShowDistance, 200);
  EXPECT_EQ(ReadValue("Label", "ShowDistance"), "200");
  EXPECT_EQ(ReadValue("Label", "ShowPipeLabel"), "1");  // other keys stay
}

// What goes back to the file is the text and not the number made from it: 35.5m gives a distance
// of 35.5 while the file still says 35.5m, and abc gives 0 but is not replaced by 0 or by the
// default 200.
TEST_F(LabelSettingsTest, ReloadWritesBackWhatItRead) {
  WriteSettings("[Label]\nShowDistance=abc\n");
  manager_->ReloadShowSettings();
  EXPECT_EQ(manager_->ShowDistance, 0);
  EXPECT_EQ(ReadValue("Label", "ShowDistance"), "abc");

  WriteSettings("[Label]\nShowDistance=35.5m\n");
  manager_->ReloadShowSettings();
  EXPECT_DOUBLE_EQ(manager_->ShowDistance, 35.5);
  EXPECT_EQ(ReadValue("Label", "ShowDistance"), "35.5m");
}

struct NumberCase {
  const char* text;
  double value;
};

class SettingNumberTest : public LabelSettingsTest, public ::testing::WithParamInterface<NumberCase> {};

// A value's leading decimal number, read the same on every system: the
// exponent may be marked d or D as the Windows runtime takes it, and neither
// the hexadecimal form nor an infinity or NaN counts (a C99 runtime would take them).
TEST_P(SettingNumberTest, TheLeadingDecimalNumberCounts) {
  // The text goes through the file and a reload instead of straight to a parser, so the reading of
  // the profile value is covered as well.
  WriteSettings(std::string("[Label]\nShowDistance=") + GetParam().text + "\n");
  manager_->ReloadShowSettings();
  EXPECT_DOUBLE_EQ(manager_->ShowDistance, GetParam().value) << GetParam().text;
}

// Some cases worked out: 2D-1 is 2 times ten to the -1, so 0.2. In 3e and 3d+ no digit follows the
// exponent mark, so the mark is dropped and 3 remains. 0x10 stops at the x and leaves 0. A lone
// point, a lone sign and e5 have no leading digits and give 0, and so does 1e999, which is too
// large for a double.
INSTANTIATE_TEST_SUITE_P(
    Texts, SettingNumberTest,
    ::testing::Values(NumberCase{"12", 12}, NumberCase{"-.5", -0.5}, NumberCase{"+2.", 2}, NumberCase{"1e2x", 100},
                      NumberCase{"1d5", 100000}, NumberCase{"2D-1", 0.2}, NumberCase{"3e", 3}, NumberCase{"3d+", 3},
                      NumberCase{"0x10", 0}, NumberCase{"0X1p3", 0}, NumberCase{"inf", 0}, NumberCase{"-infinity", 0},
                      NumberCase{"nan(1)", 0}, NumberCase{".", 0}, NumberCase{"e5", 0}, NumberCase{"-", 0},
                      NumberCase{"1e999", 0}, NumberCase{"7.5e-1m", 0.75}, NumberCase{"00012.50", 12.5}));

// The cut reaches the file too: of the 40 digits the reload keeps 29, in the field and in the
// rewritten key, so the last 11 are lost for good. The distance is then about 1.23e28 and not
// 1.23e39.
TEST_F(LabelSettingsTest, LongValuesAreCutToTwentyNineCharacters) {
  const std::string long_value = "1234567890123456789012345678901234567890";
  WriteSettings("[Label]\nShowDistance=" + long_value + "\n");
  manager_->ReloadShowSettings();
  const std::string cut = long_value.substr(0, 29);
  EXPECT_EQ(ReadValue("Label", "ShowDistance"), cut);
  EXPECT_DOUBLE_EQ(manager_->ShowDistance, std::atof(cut.c_str()));
}

TEST_F(LabelSettingsTest, PipeDataPresenceIsWrittenOncePerLifetime) {
  manager_->MarkPipeDataPresent();
  EXPECT_TRUE(manager_->HasPipeDataWritten);
  EXPECT_EQ(ReadValue("Label", "HasPipeData"), "1");

  // With the file gone, a second write would create it again, so its absence shows that the flag
  // stopped the call before it reached the file.
  fs::remove(SettingsFile());
  manager_->MarkPipeDataPresent();
  EXPECT_FALSE(SettingsFileExists());

  // A new manager (a new lifetime) writes again.
  qxvant::Module::Reset();
  CPipeLabelMng& next = CPipeLabelMng::GetInstance();
  // The new instance does not know the test's directory. This must come before the first write, or
  // the key would go beside the test program. From here on the test uses next, as manager_ belongs
  // to the earlier lifetime.
  next.SetModuleDirectory((root_ / "module").string());
  next.MarkPipeDataPresent();
  EXPECT_EQ(ReadValue("Label", "HasPipeData"), "1");
}

TEST_F(LabelSettingsTest, UnwritablePlaceGivesTheDefaults) {
  // The Data directory does not exist, so nothing can be written there.
  manager_->SetModuleDirectory((root_ / "nowhere" / "module").string());
  manager_->ReloadShowSettings();
  manager_->MarkPipeDataPresent();
  manager_->LoadSettings();
  EXPECT_DOUBLE_EQ(manager_->ShowDistance, 200);
  EXPECT_FALSE(manager_->ShowPipeLabel);
  EXPECT_DOUBLE_EQ(manager_->TextHeight, 0.6);
  // The flag is set although nothing could be written: it records the attempt, not its success.
  EXPECT_TRUE(manager_->HasPipeDataWritten);
  // A failed write must not create the missing directories on its way.
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
}

// The path is joined as plain text and the ".." stays in it; it is not resolved. Code that
// compares paths must expect this form.
TEST_F(LabelSettingsTest, SettingsPathIsBesideTheModuleDirectory) {
  const char sep = platform::PathSeparator();
  const std::string dir = (root_ / "module").string();
  const std::string expected = dir + sep + ".." + sep + "Data" + sep + "QxVantAppPipe3DLabel.dll.ini";
  EXPECT_EQ(manager_->GetSettingsFilePath(), expected);
}

// Uses no fixture, because the settings fixture gives the manager a directory of its own, and here
// the manager has to find the directory from the module's file name.
TEST(LabelSettingsPath, TheModuleOwnDirectoryIsCached) {
  qxvant::Module::Reset();
  CPipeLabelMng& m = CPipeLabelMng::GetInstance();
  std::string module_file;
  ASSERT_TRUE(platform::ModuleFileName(module_file, 512));
  const char sep = platform::PathSeparator();
  const std::string suffix = std::string(1, sep) + ".." + sep + "Data" + sep + "QxVantAppPipe3DLabel.dll.ini";
  const std::string path = m.GetSettingsFilePath();
  // Guards the subtractions below: the sizes are unsigned, so a path shorter than the suffix would
  // wrap round to a huge length.
  ASSERT_GT(path.size(), suffix.size());
  EXPECT_EQ(path.substr(path.size() - suffix.size()), suffix);
  EXPECT_EQ(path.substr(0, path.size() - suffix.size()), CPipeLabelMng::ModuleDirectoryOf(module_file, sep));
  EXPECT_EQ(m.GetSettingsFilePath(), path);
  qxvant::Module::Reset();
}

struct DirectoryCase {
  const char* file_name;
  char separator;
  const char* directory;
};

class ModuleDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

// The search has to step over whole characters. In the third case the last 5C byte belongs to the
// file name, so the cut falls at the backslash before it and gives C:\Vant; a search by bytes
// would split the character. A name without a separator gives ".", and a file directly under the
// root gives an empty string, to which the caller adds its own separator.
TEST_P(ModuleDirectoryTest, CutsAtTheLastSeparatorCharacter) {
  // The double-byte cases hold only under this code page, so a different one should stop the test
  // here and not show up as a wrong directory.
  ASSERT_EQ(platform::CodePage(), platform::kCodePageGbk);
  EXPECT_EQ(CPipeLabelMng::ModuleDirectoryOf(GetParam().file_name, GetParam().separator), GetParam().directory);
}

// 筡 is B9 5C in GBK: its trail byte is the byte of a backslash.
INSTANTIATE_TEST_SUITE_P(
    Paths, ModuleDirectoryTest,
    ::testing::Values(DirectoryCase{"C:\\Vant\\Plugins\\QxVant.dll", '\\', "C:\\Vant\\Plugins"},
                      DirectoryCase{"C:\\Vant\\\xB9\x5C\\QxVant.dll", '\\', "C:\\Vant\\\xB9\x5C"},
                      DirectoryCase{"C:\\Vant\\\xB9\x5Cplug.dll", '\\', "C:\\Vant"},
                      DirectoryCase{"D:\\\xB9\x5C", '\\', "D:"},
                      DirectoryCase{"/opt/vant/\xB9\x5C/lib.so", '/', "/opt/vant/\xB9\x5C"},
                      DirectoryCase{"/lib.so", '/', ""},
                      DirectoryCase{"QxVant.dll", '\\', "."}));

// ---- LoadPath ---------------------------------------------------------------

void AppendDouble(std::vector<uint8_t>& out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  // Lowest byte first, by shifting the value, so the block has the same bytes whatever the byte
  // order of the machine.
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void AppendInt32(std::vector<uint8_t>& out, int32_t value) {
  // Made unsigned first, so that shifting a negative count such as INT32_MIN is well defined.
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Layout: 8 bytes of offset, 4 of count, then 24 for each point, so three points make 84 bytes.
// The count is passed apart from the points so that a test can make the two disagree.
std::vector<uint8_t> PathBlock(double offset, int32_t count, const std::vector<ge::Point3d>& points) {
  std::vector<uint8_t> block;
  AppendDouble(block, offset);
  AppendInt32(block, count);
  for (const ge::Point3d& p : points) {
    AppendDouble(block, p.x);
    AppendDouble(block, p.y);
    AppendDouble(block, p.z);
  }
  return block;
}

class LoadPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxvant::Module::Reset();
    m_ = &CPipeLabelMng::GetInstance();
    // Values that no test block contains, so a field left alone can be told from one that was
    // cleared or read.
    m_->PathBaseOffset = 7;
    m_->PathPoints = {{9, 9, 9}};
  }
  void TearDown() override { qxvant::Module::Reset(); }
  CPipeLabelMng* m_ = nullptr;
};

TEST_F(LoadPathTest, ReadsOffsetAndPoints) {
  const std::vector<ge::Point3d> points = {{1, 2, 3}, {4, 5, 6}, {-7, 8.5, 0}};
  std::vector<uint8_t> block = PathBlock(0.25, 3, points);
  block.push_back(0xAB);  // bytes after the last point are not read
  EXPECT_TRUE(m_->LoadPath(block));
  EXPECT_DOUBLE_EQ(m_->PathBaseOffset, 0.25);
  EXPECT_EQ(m_->PathPoints, points);
}

TEST_F(LoadPathTest, MissingPointFailsKeepingThoseRead) {
  const std::vector<ge::Point3d> points = {{1, 2, 3}, {4, 5, 6}};
  std::vector<uint8_t> block = PathBlock(1.5, 3, points);
  // Just x of the third point is there. A point counts once all three coordinates are read, so
  // nothing half filled may be added, and the offset already read is not rolled back.
  AppendDouble(block, 10);  // half of a third point
  EXPECT_FALSE(m_->LoadPath(block));
  EXPECT_DOUBLE_EQ(m_->PathBaseOffset, 1.5);
  EXPECT_EQ(m_->PathPoints, points);
}

// A count of three over two whole points: wherever the third breaks off
// (before it, or within any of its coordinates), the load fails with the two.
TEST_F(LoadPathTest, ThirdPointMissingAnywhereKeepsTheTwoBeforeIt) {
  const std::vector<ge::Point3d> points = {{1, 2, 3}, {4, 5, 6}};
  // A point takes 24 bytes: 0 is no third point at all, 7 breaks off within x, 8 comes after x, 16
  // after y, and 23 is one byte short of a whole point.
  for (std::size_t extra : {0u, 7u, 8u, 16u, 23u}) {
    m_->PathPoints = {{9, 9, 9}};
    m_->PathBaseOffset = 7;
    std::vector<uint8_t> block = PathBlock(-2.5, 3, points);
    for (std::size_t i = 0; i < extra; ++i) block.push_back(0x40);
    EXPECT_FALSE(m_->LoadPath(block)) << extra;
    EXPECT_EQ(m_->PathBaseOffset, -2.5) << extra;
    EXPECT_EQ(m_->PathPoints, points) << extra;
  }
}

TEST_F(LoadPathTest, EmptyBlockFailsWithOffsetUnchanged) {
  EXPECT_FALSE(m_->LoadPath({}));
  EXPECT_EQ(m_->PathBaseOffset, 7);
  // The old points go even when nothing can be read, while the offset changes only once its 8
  // bytes are there. A failed load therefore does not leave the earlier path in place.
  EXPECT_TRUE(m_->PathPoints.empty());
}

TEST_F(LoadPathTest, ShortOffsetOrCountFails) {
  std::vector<uint8_t> seven(7, 0);
  EXPECT_FALSE(m_->LoadPath(seven));
  EXPECT_EQ(m_->PathBaseOffset, 7);

  std::vector<uint8_t> offset_only;
  AppendDouble(offset_only, 3);
  offset_only.push_back(1);  // a count needs four bytes
  EXPECT_FALSE(m_->LoadPath(offset_only));
  // The offset was complete and is kept although the load fails at the count.
  EXPECT_EQ(m_->PathBaseOffset, 3);
  EXPECT_TRUE(m_->PathPoints.empty());
}

// Such a count is a success and not an error, even though a whole point follows it in the block;
// those bytes are ignored.
TEST_F(LoadPathTest, CountOfZeroOrLessGivesAnEmptyPath) {
  for (int32_t count : {0, -1, INT32_MIN}) {
    m_->PathPoints = {{9, 9, 9}};
    EXPECT_TRUE(m_->LoadPath(PathBlock(2, count, {{1, 1, 1}}))) << count;
    EXPECT_TRUE(m_->PathPoints.empty()) << count;
    EXPECT_DOUBLE_EQ(m_->PathBaseOffset, 2);
  }
}

TEST_F(LoadPathTest, HugeCountStopsAtTheEndOfTheBytes) {
  EXPECT_FALSE(m_->LoadPath(PathBlock(0, INT32_MAX, {{1, 2, 3}})));
  ASSERT_EQ(m_->PathPoints.size(), 1u);
  // The memory must follow the bytes present and not the stated count: reserving for INT32_MAX
  // points of 24 bytes would ask for about 48 GiB.
  EXPECT_LT(m_->PathPoints.capacity(), 1024u);
}

// ---- SplitString ------------------------------------------------------------

struct SplitCase {
  char separator;
  const char* text;
  std::vector<std::string> pieces;
};

class SplitStringTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringTest, Pieces) {
  // The old entry shows that the output is emptied first, also for an empty text, which adds no
  // piece of its own.
  std::vector<std::string> out = {"stale"};
  CPipeLabelMng::SplitString(GetParam().separator, GetParam().text, out);
  EXPECT_EQ(out, GetParam().pieces);
}

// A separator ends a piece, and what is left after the last one counts only if it is not empty. So
// "a-" gives one piece, "-" gives one empty piece, "-a" gives an empty piece and "a", and "" gives
// none.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitStringTest,
    ::testing::Values(SplitCase{'-', "a-b", {"a", "b"}}, SplitCase{'-', "a--b", {"a", "", "b"}},
                      SplitCase{'-', "a-", {"a"}}, SplitCase{'-', "-a", {"", "a"}},
                      SplitCase{'-', "abc", {"abc"}}, SplitCase{'-', "", {}}, SplitCase{'-', "-", {""}},
                      SplitCase{'-', "x-y-z", {"x", "y", "z"}},
                      SplitCase{'-', "\xB9\xDC\xCF\xDF-\xB1\xEA-L1", {"\xB9\xDC\xCF\xDF", "\xB1\xEA", "L1"}},
                      // 0x5F ('_') and 0x5C ('\\') as trail bytes do not split.
                      SplitCase{'_', "\x81\x5F_x", {"\x81\x5F", "x"}},
                      SplitCase{'\\', "a\\\xB9\x5C\\b", {"a", "\xB9\x5C", "b"}}));

// ---- clearing the families -------------------------------------------------

class ClearFamiliesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxvant::Module::Reset();
    m_ = &CPipeLabelMng::GetInstance();
  }
  void TearDown() override { qxvant::Module::Reset(); }

  // Fresh ids, so that the recorded calls show which object was deleted and in what order.
  static std::vector<QxVant::ID> Ids(int n) {
    std::vector<QxVant::ID> ids;
    for (int i = 0; i < n; ++i) ids.push_back(QxVant::NewId());
    return ids;
  }

  CPipeLabelMng* m_ = nullptr;
  label_test::RecordingHost host_;
};

TEST_F(ClearFamiliesTest, PathArrowsDeleteEntitiesThenCompanionsMaterialsTextures) {
  m_->PathLabelEntities = Ids(2);
  m_->PathLabelCompanions = Ids(2);
  m_->PathLabelMaterials = Ids(2);
  m_->PathLabelTextures = Ids(1);
  m_->PipeLabelEntities = Ids(1);
  m_->PairLabelEntities = Ids(1);
  m_->PathPoints = {{1, 2, 3}};
  m_->PathPipeName = "Custom.A_B_7";
  m_->PathLabelPlacements.resize(1);
  // Copies, taken before the call because clearing empties the lists themselves.
  const auto entities = m_->PathLabelEntities, companions = m_->PathLabelCompanions,
             materials = m_->PathLabelMaterials, textures = m_->PathLabelTextures;
  // The host knows none of these objects and answers false; the answers are
  // not looked at.

  EXPECT_TRUE(m_->ClearPathArrows(host_.Block()));

  std::vector<std::pair<std::string, QxVant::ID>> expected;
  for (const auto& id : entities) expected.emplace_back("DeleteEntity", id);
  for (const auto& id : companions) expected.emplace_back("DeleteCompanion", id);
  for (const auto& id : materials) expected.emplace_back("DeleteMaterial", id);
  for (const auto& id : textures) expected.emplace_back("DeleteTexture", id);
  std::vector<std::pair<std::string, QxVant::ID>> actual;
  for (const auto& call : host_.entities.calls) actual.emplace_back(call.op, call.id);
  // Compares the complete list of calls, so a wrong order, a missing deletion or one that touches
  // the pipe or pair labels fails here.
  EXPECT_EQ(actual, expected);

  EXPECT_TRUE(m_->PathLabelEntities.empty());
  EXPECT_TRUE(m_->PathLabelCompanions.empty());
  EXPECT_TRUE(m_->PathLabelMaterials.empty());
  EXPECT_TRUE(m_->PathLabelTextures.empty());
  EXPECT_TRUE(m_->PathPoints.empty());
  EXPECT_TRUE(m_->PathPipeName.empty());
  // Other families and the placements are not this operation's.
  EXPECT_EQ(m_->PipeLabelEntities.size(), 1u);
  EXPECT_EQ(m_->PairLabelEntities.size(), 1u);
  EXPECT_EQ(m_->PathLabelPlacements.size(), 1u);
}

// Unlike clearing the path arrows, this also drops the placements, along with the pair results.
// The path points belong to the other family and must stay.
TEST_F(ClearFamiliesTest, PairLabelsForgetPlacementsAndResults) {
  m_->PairLabelEntities = Ids(3);
  m_->PairLabelCompanions = Ids(3);
  m_->PairLabelMaterials = Ids(3);
  m_->PairLabelTextures = Ids(1);
  m_->PairLabelPlacements.resize(2);
  m_->PairResults.resize(1);
  m_->PathPoints = {{1, 2, 3}};

  EXPECT_TRUE(m_->ClearPairLabels(host_.Block()));
  EXPECT_EQ(host_.entities.Count("DeleteEntity"), 3);
  EXPECT_EQ(host_.entities.Count("DeleteCompanion"), 3);
  EXPECT_EQ(host_.entities.Count("DeleteMaterial"), 3);
  EXPECT_EQ(host_.entities.Count("DeleteTexture"), 1);
  EXPECT_TRUE(m_->PairLabelEntities.empty());
  EXPECT_TRUE(m_->PairLabelTextures.empty());
  EXPECT_TRUE(m_->PairLabelPlacements.empty());
  EXPECT_TRUE(m_->PairResults.empty());
  EXPECT_EQ(m_->PathPoints.size(), 1u);
}

// A default host block offers no entities interface, so no object can be deleted. The call still
// succeeds and the manager forgets the ids, so a later clear will not try them again.
TEST_F(ClearFamiliesTest, WithoutEntitiesInterfaceTheListsAreStillEmptied) {
  m_->PathLabelEntities = Ids(1);
  m_->PairLabelMaterials = Ids(1);
  EXPECT_TRUE(m_->ClearPathArrows(QxVant::APP::HostBlock()));
  EXPECT_TRUE(m_->ClearPairLabels(QxVant::APP::HostBlock()));
  EXPECT_TRUE(m_->PathLabelEntities.empty());
  EXPECT_TRUE(m_->PairLabelMaterials.empty());
}

}  // namespace
}  // namespace QxVantAppAsynchCMDManager
