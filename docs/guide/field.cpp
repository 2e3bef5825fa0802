// A form of two fields: a name with the caller's handle as its default, and
// a password shown as stars; ESC in either leaves the form.
#include <qova/door.h>
#include <qova/widgets.h>

#include <optional>
#include <string>

struct SignUp {
  std::string name, password;
};

std::optional<SignUp> AskSignUp() {
  qova::MoveCursor(2, 5);
  qova::Write("Name:     ");
  const std::optional<std::string> name =
      qova::EditField({.column = 12, .row = 5, .length = 30, .initial = qova::CurrentCaller().handle});
  if (!name) return std::nullopt;
  qova::MoveCursor(2, 6);
  qova::Write("Password: ");
  const std::optional<std::string> password = qova::EditField({.column = 12, .row = 6, .length = 12, .mask = '*'});
  if (!password) return std::nullopt;
  return SignUp{*name, *password};
}
