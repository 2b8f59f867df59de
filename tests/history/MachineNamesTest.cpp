// Machine names: the rules a name must keep, and the default a set gives.
#include <gtest/gtest.h>

#include "history/MachineNames.h"

namespace {

using history::NameRule;

struct NameCase {
  const char* name;
  QString machine;
  NameRule rule;
};

// Each row expects exactly one rule, so where a name could break several, the table fixes which
// rule is reported. A Windows device name counts in any case and with an extension, but not inside
// a longer word such as "console". A dash first passes.
const NameCase kNames[] = {
    {"PlainName", "M12", NameRule::Ok},
    {"Umlauts", QString::fromUtf8("Nähmaschine-12"), NameRule::Ok},
    {"Blank", "a b", NameRule::Blank},
    {"DashFirst", "-rf", NameRule::Ok},
    {"ZeroWidthSpace", QString::fromUtf8("M1\u200b2"), NameRule::Invisible},
    {"RightToLeftOverride", QString::fromUtf8("M\u202e21"), NameRule::Invisible},
    {"NoBreakSpace", QString::fromUtf8("M\u00a012"), NameRule::Invisible},
    {"Decomposed", QString::fromUtf8("Mu\u0308hle"), NameRule::NotComposed},
    {"Composed", QString::fromUtf8("M\u00fchle"), NameRule::Ok},
    {"LatinOneBytes", QString::fromUtf8("M\xfc" "12"), NameRule::NotText},
    {"WindowsDevice", "con", NameRule::NotPortable},
    {"WindowsDeviceAnyCase", "Lpt1", NameRule::NotPortable},
    {"WindowsDeviceWithDot", "nul.x", NameRule::NotPortable},
    {"DeviceInside", "console", NameRule::Ok},
    {"Colon", "a:b", NameRule::NotPortable},
    {"Wildcards", "a*?<>|", NameRule::NotPortable},
    {"Backslash", "a\\b", NameRule::NotPortable},
    {"DotAtTheEnd", "M12.", NameRule::NotPortable},
    {"DotInside", "QM52_V1.0", NameRule::Ok},
    {"Empty", "", NameRule::Empty},
    {"Slash", "hall/12", NameRule::Slash},
    {"LeadingDot", ".git", NameRule::LeadingDot},
    {"Tab", "M\t12", NameRule::ControlChar},
    {"Newline", "M12\n", NameRule::ControlChar},
    {"SubcommandDiff", "diff", NameRule::CommandWord},
    {"SubcommandPull", "pull", NameRule::CommandWord},
    {"TooLong", QString(101, 'x'), NameRule::TooLong},
};

// A bad name is quoted with what prints as nothing or as another character made visible.
TEST(MachineNameShown, InvisibleAndControlCharactersAreSpelledOut) {
  EXPECT_EQ(history::ShownName(QString::fromUtf8("M\x01" "1\u200b2\u202e")), "M\\u{0001}1\\u{200b}2\\u{202e}");
  EXPECT_EQ(history::ShownName(QString::fromUtf8("Mühle")), QString::fromUtf8("Mühle"));
}

class MachineNameRules : public ::testing::TestWithParam<NameCase> {};

TEST_P(MachineNameRules, CheckedWithTheRuleNamed) {
  const NameCase& c = GetParam();
  EXPECT_EQ(history::CheckMachineName(c.machine), c.rule);
  // The rule's explanation is empty exactly for Ok, so every other rule must have a text to show.
  EXPECT_EQ(history::NameRuleText(c.rule).isEmpty(), c.rule == NameRule::Ok);
}

// The lambda makes each row's name the test's name, so the names in kNames must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Names, MachineNameRules, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

struct DefaultCase {
  const char* name;
  // The raw control line as bytes, before any decoding.
  QByteArray control;
  QString expected;
};

// Blanks at the ends are dropped. Inside blanks, slashes and each byte outside ASCII become one
// underscore each, so "MX/2000 \x8E" gives "MX_2000__". Dashes, underscores and dots are kept.
const DefaultCase kDefaults[] = {
    {"BlankBecomesUnderscore", "QM52 V1.0", "QM52_V1.0"},
    {"BlanksAroundDropped", "  QM52 V1.0  ", "QM52_V1.0"},
    {"SlashAndUmlaut", "MX/2000 \x8E", "MX_2000__"},  // 0x8E is Ä in code page 850
    {"KeptCharacters", "a-b_c.d", "a-b_c.d"},
};

class DefaultMachineNames : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultMachineNames, ControlLineMadeIntoAName) {
  EXPECT_EQ(history::DefaultMachineName(GetParam().control), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Controls, DefaultMachineNames, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
