/*
 * Tests how an unhandled error reaches the user. The message gets a full stop only when its last
 * character sorts after '.'. An exception thrown inside DeliverReportingErrors is shown in one box
 * under the application title and makes the call return false. A call that does not throw passes
 * its own result through and opens no box.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ui/ErrorBox.h"
#include "platform/BoxTexts.h"
#include "support/DialogScript.h"
#include "support/TestSupport.h"

namespace {

TEST(ErrorBoxText, FullStopOnlyAfterCharactersSortingAfterIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"Permission denied", "Permission denied."},
      {"Port 3", "Port 3."},       // '3' sorts after '.'
      {"path/", "path/."},         // '/' is the first character after '.'
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"(closed)", "(closed)"},    // ')' sorts before '.'
      {"a -", "a -"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ErrorBoxText(in), QString(out)) << in;
  EXPECT_EQ(ErrorBoxText(QString::fromUtf8("Übertragung")), QString::fromUtf8("Übertragung."));
}

TEST(UnhandledErrors, ShownUnderApplicationTitleAndSwallowed) {
  DialogScript script;
  // The script answers the one box with its first button, so the test never waits for a user.
  script.pushButton(0);
  const bool result = DeliverReportingErrors([]() -> bool {
    throw std::runtime_error("/x/parlix.cfg: Permission denied");
  });
  EXPECT_FALSE(result);
  ASSERT_EQ(dialogs::Log().size(), 1u);
  EXPECT_EQ(dialogs::Log()[0].title, QString("Parlix PC Software"));
  EXPECT_EQ(dialogs::Log()[0].text, QString("/x/parlix.cfg: Permission denied."));
  EXPECT_EQ(dialogs::Log()[0].buttons, QStringList{"OK"});
}

TEST(UnhandledErrors, NormalDeliveryPassesResultThrough) {
  DialogScript script;
  EXPECT_TRUE(DeliverReportingErrors([] { return true; }));
  EXPECT_TRUE(dialogs::Log().empty());
}

}  // namespace
