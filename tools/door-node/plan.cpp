/*
 * Turns the options into text for a person to read and starts nothing. Lines are appended in a
 * fixed order, and those for the config file, the named doors and the doors of single listeners
 * appear only when such settings exist. Limit words the numbers for which zero means unlimited.
 */
#include "door-node/plan.h"

#include <iterator>

#include "door-node/listener.h"

namespace doornode {

namespace {

std::string Limit(int n) { return n == 0 ? "no limit" : std::to_string(n); }

}  // namespace

std::string PlanText(const Options& o) {
  std::string t;
  if (!o.configFile.empty()) t += "settings: " + o.configFile + " and the command line\n";
  for (const Endpoint& e : o.listeners)
    t += "listen: " + ProtocolName(e.protocol) + " on " + EndpointText(e.address, e.port) +
         (e.port == 0 ? " (a port the system picks)" : "") + "\n";
  t += "tree: " + o.tree + " (callers remembered in users.tsv" + (o.fresh ? ", forgotten at start" : "") + ")\n";
  t += "door: " + o.door + "\n";
  // A single named door leaves no choice, so the menu line needs two, though the list below shows
  // even one.
  if (o.doors.size() > 1) t += "telnet callers choose a door from a menu of " + std::to_string(o.doors.size()) + ":\n";
  for (std::size_t i = 0; i < o.doors.size(); ++i)
    t += "  door " + std::to_string(i + 1) + ": " + o.doors[i].name + " = " + o.doors[i].path + "\n";
  // The map is ordered by Protocol, so these lines come as telnet, ssh, rlogin, web, whatever
  // order they were given in.
  for (const auto& [protocol, door] : o.listenerDoors) t += "door for " + ProtocolName(protocol) + " callers: " + door + "\n";
  // In the order of DropFile.
  const char* drops[] = {"ra (EXITINFO.BBS, DORINFO1.DEF)", "door32 (DOOR32.SYS)", "doorsys (DOOR.SYS)",
                         "bbsdev (BBSDEV.DRP)", "chain (CHAIN.TXT)", "doorfile (DOORFILE.SR)",
                         "callinfo (CALLINFO.BBS)", "tribbs (TRIBBS.SYS)"};
  // kTriBbs is 7, so eight texts are required. Only the count is checked: a new value must go in
  // at the same place in both lists, and the last enumerator must be the one named here.
  static_assert(std::size(drops) == static_cast<std::size_t>(DropFile::kTriBbs) + 1);
  t += "nodes: " + std::to_string(o.nodes) + ", drop files " + drops[static_cast<int>(o.drop)] + "\n";
  t += "minutes: " + std::to_string(o.minutes) + " a call, " +
       (o.dailyMinutes == 0 ? std::string("no daily limit") : std::to_string(o.dailyMinutes) + " a day") + "\n";
  // A fixed name outranks the passwords setting, so that setting shows only when callers are asked
  // for a name.
  t += std::string("telnet logins: ") +
       (!o.name.empty() ? "every caller is " + o.name
                        : o.passwords ? "a name and a password" : "a name only (a name with a password refused)") +
       "\n";
  t += std::string("ssh logins: ") + (o.sshGuest ? "anyone, as the name given" : "a key or a password") + "\n";
  std::string boards;
  for (const std::string& b : o.boards) boards += (boards.empty() ? "" : " ") + b;
  t += "boards that may send callers over rlogin: " + (boards.empty() ? std::string("none") : boards) + "\n";
  t += "limits: " + Limit(o.perAddress) + " calls per address at once, " + Limit(o.connectsPerMinute) +
       " connects per address a minute, " + std::to_string(o.logins) + " logins at once\n";
  return t;
}

}  // namespace doornode
