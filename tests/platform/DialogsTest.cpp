#include <gtest/gtest.h>

#include "platform/ui/Dialogs.h"
#include "support/DialogScript.h"
#include "support/TestSupport.h"

TEST(Dialogs, GermanTitlesAndButtonsAnsweredByScript) {
  DialogScript script;
  script.pushButton(0);
  script.pushButton(1);
  script.pushButton(1);
  script.pushButton(0);
  script.pushButton(0);
  EXPECT_TRUE(dialogs::ConfirmOkCancel("Q1"));
  EXPECT_FALSE(dialogs::ConfirmOkCancel("Q2"));
  EXPECT_FALSE(dialogs::ConfirmYesNo("Q3"));
  dialogs::Warning("W", "second line");
  dialogs::Error("E");
  const auto& log = dialogs::Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].title, QString::fromUtf8("Bestätigung"));
  EXPECT_EQ(log[0].buttons, QStringList({"OK", "Abbrechen"}));
  EXPECT_EQ(log[2].buttons, QStringList({"&Ja", "&Nein"}));
  EXPECT_EQ(log[3].title, "Warnung");
  EXPECT_EQ(log[3].buttons, QStringList({"OK"}));
  EXPECT_EQ(log[3].detail, "second line");
  EXPECT_TRUE(log[4].detail.isEmpty());
  EXPECT_EQ(log[4].title, "Fehler");
  EXPECT_EQ(log[4].text, "E");
}
