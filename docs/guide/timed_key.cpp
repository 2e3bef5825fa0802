// A question with a time limit: the caller has ten seconds to answer.
#include <qova/door.h>

#include <optional>

bool AnsweredInTime() {
  qova::Write("Quick! Press a key: ");
  const std::optional<qova::Key> key = qova::ReadKeyFor(10000);
  qova::WriteLine(key ? "thanks." : "too slow.");
  return key.has_value();
}
