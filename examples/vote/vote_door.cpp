// The voting booth: its question and choices from VOTE.CFG beside the door,
// one vote per caller in VOTES.DAT and comments in COMMENTS.DAT, both
// shared by every node; the kit's lightbar, windows, editors, paging and
// node messages.
#include "vote_door.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <qova/config.h>
#include <qova/door.h>
#include <qova/node.h>
#include <qova/widgets.h>

namespace {

constexpr std::size_t kMostVotes = 500;      // one line a caller
constexpr std::size_t kMostComments = 200;   // the newest lines kept
// Nine at most, because CastVote gives each choice a single digit, '1' to '9', as its hot key.
constexpr std::size_t kMostChoices = 9;
constexpr const char* kDefaultQuestion = "Which door should the BBS add next?";
// Both the keyword's default and RunVoteDoor's fallback go through ChoicesOf, so this text must
// give at least one choice.
constexpr const char* kDefaultChoices = "A trivia game | A chess door | More one-liners";

// CheckVoteDoor and RunVoteDoor both build their config here, so a keyword added once is known to
// the check and to the call alike.
qova::DoorConfig BoothConfig() {
  qova::DoorConfig config;
  config.AddKeyword({.name = "Question", .defaultValue = kDefaultQuestion});
  config.AddKeyword({.name = "Choices", .defaultValue = kDefaultChoices});
  config.AddKeyword({.name = "Comments", .kind = qova::ConfigKeyword::Kind::YesNo, .defaultValue = "yes"});
  return config;
}

// "A | B | C" as its choices, blanks around each cut.
std::vector<std::string> ChoicesOf(const std::string& text) {
  std::vector<std::string> choices;
  std::size_t start = 0;
  // Only pieces that are kept count towards the limit: "A || B" gives two choices, and the empty
  // one between the bars uses up no number.
  while (choices.size() < kMostChoices) {
    const std::size_t bar = text.find('|', start);
    std::string choice = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // For a piece of blanks only, the search gives npos and the erase empties it; the next line
    // then computes npos + 1 = 0, which is harmless on an empty string.
    choice.erase(0, choice.find_first_not_of(' '));
    choice.erase(choice.find_last_not_of(' ') + 1);
    if (!choice.empty()) choices.push_back(choice.substr(0, 40));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return choices;
}

// A new object on the same two names at each use: the booth keeps no votes in memory, so each
// count and change starts from the file.
qova::SharedTextFile Votes() { return qova::SharedTextFile("VOTES.DAT", "VOTES.LCK"); }
qova::SharedTextFile Comments() { return qova::SharedTextFile("COMMENTS.DAT", "COMMENTS.LCK"); }

// A vote's line: the choice's number, a bar, the caller's name.
std::string VoteLine(std::size_t choice, const std::string& name) { return std::to_string(choice + 1) + "|" + name; }
// "2|Ann" has its bar at 1, so the name starts at 2. Without a bar, npos + 1 wraps to 0 and the
// whole line is the name. Only the first bar cuts, so a name may hold bars itself.
std::string VoterOf(const std::string& line) { return line.substr(std::min(line.size(), line.find('|') + 1)); }

// Filled once in RunVoteDoor and then only read. A choice's place in the vector, plus one, is the
// number stored in VOTES.DAT, and choices is not empty by the time a menu shows it.
struct Booth {
  std::string question;
  std::vector<std::string> choices;
  bool comments = true;
};

void ShowHeading(const Booth& booth) {
  qova::ClearScreen();
  qova::SetForeground(14);
  qova::Write("`c:The Voting Booth");
  qova::MoveCursor(1, 3);
  qova::SetForeground(11);
  qova::Write("`c:" + booth.question);
  qova::SetForeground(7);
}

void CastVote(const Booth& booth) {
  const std::string name = qova::CurrentCaller().name;
  // The window grows with the choices: three make it 7 rows high. The lightbar below has its own
  // column and row on the screen, so moving one means moving the other.
  qova::Window window({.column = 20, .row = 6, .width = 44,
                       .height = static_cast<int>(booth.choices.size()) + 4, .title = "Your vote"});
  window.WriteAt(2, 1, "Up and Down choose, Enter votes:");
  qova::LightbarOptions menu{.column = 23, .row = 8, .width = 38, .foreground = 15, .background = 1,
                             .barForeground = 0, .barBackground = 7};
  for (std::size_t i = 0; i < booth.choices.size(); ++i)
    menu.items.push_back({std::to_string(i + 1) + ". " + booth.choices[i], static_cast<unsigned char>('1' + i)});
  const std::optional<int> chosen = qova::LightbarMenu(menu);
  window.Close();
  if (!chosen) return;
  // One vote a caller: a vote again takes the place of the one before.
  Votes().Change(kMostVotes, [&](const std::vector<std::string>& lines, qova::NewLines& out) {
    // Built from the lines Change hands over, not from an earlier read, so votes cast on other
    // nodes while this menu was open are not lost.
    std::vector<std::string> kept;
    for (const std::string& line : lines)
      if (VoterOf(line) != name) kept.push_back(line);
    // The caller's old line is already gone here, so a repeat vote in a full file pushes nobody
    // out; a new voter in a file of 500 drops the first line, the oldest vote.
    if (kept.size() >= kMostVotes) kept.erase(kept.begin());
    kept.push_back(VoteLine(static_cast<std::size_t>(*chosen), name));
    out.Write(kept);
  });
  qova::WriteLog("Voted for " + booth.choices[static_cast<std::size_t>(*chosen)]);
}

void ShowResults(const Booth& booth) {
  std::vector<int> counts(booth.choices.size(), 0);
  const std::string name = qova::CurrentCaller().name;
  std::optional<std::size_t> mine;
  for (const std::string& line : Votes().ReadLines(kMostVotes)) {
    // "3|Ann" gives index 2. A line that starts with no number gives 0, and 0 - 1 wraps to the
    // largest size_t, so the range test below skips it along with numbers past the last choice.
    const std::size_t choice = static_cast<std::size_t>(std::atoi(line.c_str())) - 1;
    if (choice >= counts.size()) continue;
    ++counts[choice];
    if (VoterOf(line) == name) mine = choice;
  }
  std::string text;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (!text.empty()) text += "\n";
    // While mine is empty it equals no index, so a caller who has not voted sees no "(yours)".
    text += booth.choices[i] + ": " + std::to_string(counts[i]) + (counts[i] == 1 ? " vote" : " votes") +
            (mine == i ? " (yours)" : "");
  }
  qova::MessageBox("Results", text);
}

void LeaveComment() {
  qova::MoveCursor(1, 8);
  qova::SetForeground(10);
  qova::WriteLine("Your comment (Ctrl-Z keeps it, ESC gives up):");
  qova::SetForeground(7);
  const std::optional<std::vector<std::string>> lines =
      qova::EditText({.column = 10, .row = 10, .columns = 60, .lines = 5, .foreground = 15, .background = 1});
  if (!lines || lines->empty()) return;
  const std::string name = qova::CurrentCaller().name;
  Comments().Change(kMostComments, [&](const std::vector<std::string>& current, qova::NewLines& out) {
    std::vector<std::string> kept = current;
    for (const std::string& line : *lines) kept.push_back(name + ": " + line);
    // The limit counts lines, not comments: 198 old lines and 5 new ones make 203, and the first 3
    // go. Without the size test, end() - kMostComments would point before the start of a shorter
    // list.
    if (kept.size() > kMostComments) kept.erase(kept.begin(), kept.end() - kMostComments);
    out.Write(kept);
  });
  qova::WriteLog("Left a comment");
}

void MessageAnotherNode() {
  // The menu items are added in the order of this list, so the chosen index picks the node from it
  // directly.
  std::vector<qova::NodeCaller> others;
  for (const qova::NodeCaller& c : qova::WhoIsOn())
    if (c.node != qova::CurrentCaller().node) others.push_back(c);
  if (others.empty()) {
    qova::MessageBox("Nodes", "Nobody else is on line.");
    return;
  }
  qova::MoveCursor(10, 8);
  qova::WriteLine("Who gets the message?");
  qova::LightbarOptions menu{.column = 10, .row = 10};
  for (const qova::NodeCaller& c : others)
    menu.items.push_back({"Node " + std::to_string(c.node) + ": " + c.name.substr(0, 30)});
  const std::optional<int> chosen = qova::LightbarMenu(menu);
  if (!chosen) return;
  qova::MoveCursor(10, 20);
  qova::Write("Message: ");
  const std::optional<std::string> text = qova::EditField({.column = 19, .row = 20, .length = 50});
  if (!text || text->empty()) return;
  if (qova::SendNodeMessage(others[static_cast<std::size_t>(*chosen)].node, *text)) {
    qova::MessageBox("Nodes", "Your message waits for node " +
                                  std::to_string(others[static_cast<std::size_t>(*chosen)].node) + ".");
  }
}

enum class Action { Vote, Results, Comment, Message, Page, Quit };

// The menu's items and the actions must stay in step, as the chosen index is looked up in actions.
// With comments off, index 2 is Message instead of Comment.
Action ChooseAction(const Booth& booth) {
  std::vector<Action> actions = {Action::Vote, Action::Results};
  qova::LightbarOptions menu{.items = {{" Vote ", 'V'}, {" Results ", 'R'}}, .column = 32, .row = 6, .width = 22};
  if (booth.comments) {
    menu.items.push_back({" Leave a comment ", 'C'});
    actions.push_back(Action::Comment);
  }
  menu.items.push_back({" Message a node ", 'M'});
  menu.items.push_back({" Page the sysop ", 'P'});
  menu.items.push_back({" Quit ", 'Q'});
  actions.insert(actions.end(), {Action::Message, Action::Page, Action::Quit});
  // ESC is no way out of this menu; leaving goes through Quit and its question. Should no choice
  // come back all the same, value_or(0) takes Vote.
  menu.escapeCancels = false;
  return actions[static_cast<std::size_t>(qova::LightbarMenu(menu).value_or(0))];
}

}  // namespace

// Stricter than the call itself: a Choices line of only bars and blanks fails here, while
// RunVoteDoor puts the default choices in its place.
bool CheckVoteDoor(std::vector<std::string>* lines) {
  qova::DoorConfig config = BoothConfig();
  if (config.Read("VOTE.CFG")) {
    for (const std::string& line : config.Report()) lines->push_back(line);
    lines->push_back("choices: " + std::to_string(ChoicesOf(config.Text("Choices")).size()));
    return !ChoicesOf(config.Text("Choices")).empty();
  }
  // No file: the booth's own question; a file with errors stops it.
  const bool missing = config.Errors().size() == 1 && config.Errors().front().ends_with(": not found");
  if (missing) {
    lines->push_back("no VOTE.CFG beside the door: the booth asks its own question");
    return true;
  }
  for (const std::string& line : config.Report()) lines->push_back(line);
  return false;
}

void RunVoteDoor() {
  qova::StartDoor();
  qova::DoorConfig config = BoothConfig();
  // A missing file is no error: the keywords keep their defaults. The test reads the first error,
  // so it counts on a failed Read leaving at least one.
  if (!config.Read("VOTE.CFG") && !config.Errors().front().ends_with(": not found")) {
    for (const std::string& error : config.Errors()) qova::WriteLog(error);
    qova::WriteLine("The voting booth is closed for repairs. Back to the BBS...");
    qova::EndDoor(1);
  }
  config.Apply();
  Booth booth{config.Text("Question"), ChoicesOf(config.Text("Choices")), config.YesNo("Comments")};
  if (booth.choices.empty()) booth.choices = ChoicesOf(kDefaultChoices);
  // Each action returns here, and ShowHeading clears whatever it left on the screen before the
  // menu comes up again.
  for (;;) {
    ShowHeading(booth);
    switch (ChooseAction(booth)) {
      case Action::Vote: CastVote(booth); break;
      case Action::Results: ShowResults(booth); break;
      case Action::Comment: LeaveComment(); break;
      case Action::Message: MessageAnotherNode(); break;
      // The pause leaves the outcome of the page readable before the heading clears the screen.
      case Action::Page: qova::PageSysop("the voting booth", 30); qova::Pause(1500); break;
      case Action::Quit:
        if (qova::AskYesNo("Leave the voting booth?")) {
          qova::ClearScreen();
          qova::WriteLine("Thanks for voting. Back to the BBS...");
          return;
        }
        break;
    }
  }
}
