// Dates in the caller's format and flag sets as marks.
#include "services/date_format.h"

#include <gtest/gtest.h>

#include <string>

#include "services/language.h"
#include "support/words_fixture.h"

using namespace qova::rt;

namespace {

class DateFormatTest : public wordstest::HostTest {
 protected:
  ~DateFormatTest() override { CloseLanguage(); }
};

TEST_F(DateFormatTest, FormatsWithEnglishMonthNames) {
  struct Case { const char* date; uint8_t format; const char* text; };
  const Case cases[] = {
      {"03-05-96", 1, "05-03-96 "},
      {"03-05-96", 2, "03-05-96 "},
      {"03-05-96", 3, "96-03-05 "},
      {"03-05-96", 4, "05-Mar-96"},
      {"12-25-99", 4, "25-Dec-99"},
      {"01-01-00", 4, "01-Jan-00"},
      // Unknown formats are format 4.
      {"03-05-96", 5, "05-Mar-96"},
      // The separators are copied from the input, not written anew.
      {"03/05/96", 4, "05/Mar/96"},
      {"03/05/96", 1, "05-03-96 "},
      // No check of the day against the month's length.
      {"02-31-96", 1, "31-02-96 "},
      // Blanks around the digits are allowed; the fields are copied as they are.
      {" 3- 5-96", 3, "96- 3- 5 "},
      {" 3- 5-96", 4, " 5-Mar-96"},
      // Only the first eight characters count.
      {"03-05-96 and more", 4, "05-Mar-96"},
      {"13-05-96", 1, "Invalid  "},
      {"00-05-96", 4, "Invalid  "},
      {"03-00-96", 4, "Invalid  "},
      {"03-32-96", 2, "Invalid  "},
      // A year that is not a number reads as 0, which is a valid year.
      {"03-05-1x", 2, "03-05-1x "},
      {"03-05--1", 2, "Invalid  "},
      {"", 4, "Invalid  "},
      {"ab-cd-ef", 4, "Invalid  "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDate(PString(c.date), c.format).str(), c.text) << c.date << " format " << int{c.format};
}

TEST_F(DateFormatTest, FormatZeroUsesTheCallersFormat) {
  struct Case { uint8_t callers; const char* text; };
  const Case cases[] = {{1, "05-03-96 "}, {2, "03-05-96 "}, {3, "96-03-05 "},
                        {4, "05-Mar-96"}, {0, "05-Mar-96"}, {7, "05-Mar-96"}};
  for (const Case& c : cases) {
    door.exitInfo.Set(exitinfo::dateFormat, c.callers);
    EXPECT_EQ(FormatDate(PString("03-05-96"), 0).str(), c.text) << int{c.callers};
  }
}

TEST_F(DateFormatTest, MonthNamesComeFromTheLanguage) {
  LoadLanguageWithPrompts({{386, 0, "March"}, {387, 0, "Ap"}});
  EXPECT_EQ(FormatDate(PString("03-05-96"), 4).str(), "05-March-96");
  EXPECT_EQ(FormatDate(PString("04-05-96"), 4).str(), "05-Ap-96");
  // A month the file leaves empty falls back to the English name.
  EXPECT_EQ(FormatDate(PString("01-05-96"), 4).str(), "05-Jan-96");
}

TEST(FlagString, OneMarkPerFlagFlagOneLeftmost) {
  struct Case { uint8_t flags; const char* marks; };
  const Case cases[] = {{0, "--------"}, {1, "X-------"}, {5, "X-X-----"},
                        {128, "-------X"}, {255, "XXXXXXXX"}, {0x81, "X------X"}};
  for (const Case& c : cases) EXPECT_EQ(FlagString(c.flags).str(), c.marks) << int{c.flags};
}

}  // namespace
