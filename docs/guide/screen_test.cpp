// A door's test judged by the caller's screen: the caller types a name into
// the form, and the test reads the screen the caller saw before Enter.
#include <gtest/gtest.h>
#include <qova/door.h>
#include <qova/test.h>
#include <qova/widgets.h>

#include <optional>
#include <string>

namespace {

void NameForm() {
  qova::StartDoor();
  qova::ClearScreen();
  qova::MoveCursor(2, 5);
  qova::Write("Name: ");
  const std::optional<std::string> name = qova::EditField({.column = 8, .row = 5, .length = 10, .fill = '_'});
  qova::MoveCursor(2, 7);
  qova::Write("Hello, " + name.value_or("stranger") + "!");
}

TEST(NameForm, TheCallerSeesTheFieldFillAndTheGreeting) {
  qova::test::TestBbs bbs({.emulation = qova::Emulation::Ansi});
  bbs.CallerTypesAt(1000, "Ann");
  bbs.CallerTypesAt(2000, "\r");
  ASSERT_EQ(bbs.Run(NameForm), 0);

  const qova::test::CallerScreen typing = bbs.ScreenAt(1500);  // before Enter
  EXPECT_EQ(typing.Row(5).substr(1, 16), "Name: Ann_______");
  EXPECT_EQ(typing.Cell(8, 5).foreground, 15);  // the field's colours
  EXPECT_EQ(typing.Cell(8, 5).background, 1);
  EXPECT_EQ(typing.CursorColumn(), 11);         // after "Ann"

  EXPECT_TRUE(bbs.Screen().Shows("Hello, Ann!"));
}

}  // namespace
