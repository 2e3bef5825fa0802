// Who is on, and a message to one of them, chosen from a lightbar of the
// other nodes' callers.
#include <qova/door.h>
#include <qova/node.h>
#include <qova/widgets.h>

#include <optional>
#include <string>
#include <vector>

void MessageAnotherNode() {
  std::vector<qova::NodeCaller> others;
  for (const qova::NodeCaller& c : qova::WhoIsOn())
    if (c.node != qova::CurrentCaller().node) others.push_back(c);
  if (others.empty()) {
    qova::WriteLine("Nobody else is on line.");
    return;
  }
  qova::LightbarOptions menu{.column = 5, .row = 5};
  for (const qova::NodeCaller& c : others)
    menu.items.push_back({"Node " + std::to_string(c.node) + ": " + c.name + " (" + c.doing + ")"});
  const std::optional<int> chosen = qova::LightbarMenu(menu);
  if (!chosen) return;
  qova::MoveCursor(5, 20);
  qova::Write("Message: ");
  if (const std::optional<std::string> text = qova::EditField({.length = 60}))
    qova::SendNodeMessage(others[static_cast<std::size_t>(*chosen)].node, *text);
}
