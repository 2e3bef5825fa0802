// The callers door-node remembers, across calls and starts: a caller who
// calls again finds the times on and the day's minutes carried in the drop
// file; passwords chosen twice, refused after three wrong tries (logged
// without the password); the users file whole after door-node is killed
// in a call; and an SSH caller's password from the same file.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/records/exit_info_layout.h"
#include "support/demo_bbs.h"
#include "support/stream_caller.h"

using namespace qova::rt;

namespace {

using e2e::DemoBbs;

// A minute of the door's and door-node's is this many milliseconds (the
// name prompt's time too: long enough for a caller's answer on a busy host).
constexpr int kMinuteMs = 1000;

ExitInfoImage DropRecord(const DemoBbs& bbs, int node) {
  ExitInfoImage image;
  const std::string bytes = e2e::ReadFile(bbs.Tree() + "/node" + std::to_string(node) + "/EXITINFO.BBS");
  if (bytes.size() >= exitinfo::kSize) std::memcpy(image.data(), bytes.data(), exitinfo::kSize);
  return image;
}

// The users file's line for a local caller, split in its fields; empty when none.
std::vector<std::string> UserLine(const DemoBbs& bbs, const std::string& name) {
  std::istringstream lines(e2e::ReadFile(bbs.Tree() + "/users.tsv"));
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    while (f.size() < 7) f.emplace_back();
    if (f[0].empty() && f[1] == name) return f;
  }
  return {};
}

std::string TodayDropDate() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  ::localtime_r(&now, &t);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%y", &t);
  return text;
}

// A telnet call that reaches the rumour prompt, stays for a few of the
// door's minutes, and hangs up.
void CallAndStay(DemoBbs& bbs, const std::string& name, int minutes) {
  e2e::TelnetCaller caller(bbs.Port(), 5000, {.type = "ANSI", .columns = 80, .rows = 25});
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller, name)) << caller.Data();
  ASSERT_TRUE(caller.WaitFor("Enter Rumour")) << caller.Data();
  ::usleep(static_cast<useconds_t>(minutes * kMinuteMs * 1000));
  caller.Close();
}

TEST(DoorNodeUsersE2E, ACallerWhoCallsAgainIsRememberedAcrossAStart) {
  DemoBbs bbs({"--daily-minutes", "500"}, {}, {e2e::MinutesLasting(kMinuteMs)});
  CallAndStay(bbs, "Rem Ember", 2);
  ASSERT_TRUE(bbs.WaitOutputCount("Rem Ember from 127.0.0.1 ended", 1)) << bbs.Output();
  const auto first = UserLine(bbs, "Rem Ember");
  ASSERT_FALSE(first.empty()) << e2e::ReadFile(bbs.Tree() + "/users.tsv");
  EXPECT_EQ(first[2], "") << "no password on the demo's telnet";
  EXPECT_EQ(first[3], "1");
  const int usedFirst = std::atoi(first[4].c_str());
  EXPECT_GE(usedFirst, 1) << "the minutes the call used";
  // The first call's drop file: one call, none used before, a first call's date today.
  // (The door has written it back since: times and date as they were given.)
  EXPECT_EQ(DropRecord(bbs, 1).Get(exitinfo::timesCalled), 1);

  ASSERT_TRUE(bbs.Restart());
  CallAndStay(bbs, "Rem Ember", 0);
  ASSERT_TRUE(bbs.WaitOutputCount("Rem Ember from 127.0.0.1 ended", 1)) << bbs.Output();
  // The second call's drop file, as the door read it: two calls, the
  // minutes of the first carried, the last call today.
  const ExitInfoImage second = DropRecord(bbs, 1);
  EXPECT_EQ(second.Get(exitinfo::timesCalled), 2);
  EXPECT_GE(second.Get(exitinfo::elapsed), usedFirst);
  EXPECT_EQ(second.Get(exitinfo::lastDate).str(), TodayDropDate());
  EXPECT_EQ(UserLine(bbs, "Rem Ember")[3], "2");
}

// Answers a password prompt: waits for prompt (after from) and types text.
bool Answer(e2e::TelnetCaller& caller, const std::string& prompt, const std::string& text, std::size_t* from) {
  if (!caller.WaitFor(prompt, 15000, *from)) return false;
  *from = caller.Data().size();
  caller.Types(text + "\r\n");
  return true;
}

TEST(DoorNodeUsersE2E, PasswordsChosenTwiceAndThreeWrongOnesRefused) {
  DemoBbs bbs({"--passwords", "--ssh", "0"});
  {
    e2e::TelnetCaller caller(bbs.Port());
    ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Pat Word"));
    std::size_t from = 0;
    ASSERT_TRUE(Answer(caller, "choose a password: ", "first-try", &from)) << caller.Data();
    ASSERT_TRUE(Answer(caller, "once more: ", "first-tri", &from)) << caller.Data();
    ASSERT_TRUE(Answer(caller, "not the same: choose a password: ", "sesame 42", &from)) << caller.Data();
    ASSERT_TRUE(Answer(caller, "once more: ", "sesame 42", &from)) << caller.Data();
    ASSERT_TRUE(caller.WaitFor("Enter Rumour", 15000, from)) << caller.Data();
    EXPECT_EQ(caller.Data().find("sesame"), std::string::npos) << "a password is never echoed";
  }
  ASSERT_TRUE(bbs.WaitOutput("Pat Word from 127.0.0.1 ended"));
  const std::string users = e2e::ReadFile(bbs.Tree() + "/users.tsv");
  EXPECT_NE(users.find("\tPat Word\t$argon2id$"), std::string::npos) << users;
  EXPECT_EQ(users.find("sesame"), std::string::npos);
  EXPECT_EQ(users.find("first"), std::string::npos);
  {
    e2e::TelnetCaller caller(bbs.Port());
    ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Pat Word"));
    std::size_t from = 0;
    for (const char* wrong : {"guess-one", "guess-two", "guess-three"})
      ASSERT_TRUE(Answer(caller, "Password: ", wrong, &from)) << caller.Data();
    EXPECT_TRUE(caller.WaitFor("Wrong password, goodbye.", 15000, from)) << caller.Data();
    EXPECT_TRUE(caller.WaitClosed());
  }
  ASSERT_TRUE(bbs.WaitOutput("Pat Word from 127.0.0.1 refused after 3 wrong passwords")) << bbs.Output();
  EXPECT_TRUE(bbs.WaitOutput("a wrong password for Pat Word from 127.0.0.1 (try 3 of 3)")) << bbs.Output();
  EXPECT_EQ((bbs.Output() + bbs.Errors()).find("guess"), std::string::npos) << "never the password";
  EXPECT_EQ(bbs.Output().find("Pat Word from 127.0.0.1 connected", bbs.Output().find("refused")), std::string::npos);

  // Over SSH the same password logs in, another is refused.
  ASSERT_EQ(::access("/usr/bin/python3", X_OK), 0) << "python3-paramiko is needed (scripts/deps installs it)";
  const int ssh = bbs.ListenerPort("ssh");
  ASSERT_GT(ssh, 0) << bbs.Output();
  {
    e2e::SshLogin login{.user = "Pat Word", .auth = "password", .secret = "guess-four", .logFile = bbs.Root() + "/w.log"};
    auto caller = e2e::StartSshCaller(ssh, login);
    ASSERT_TRUE(caller);
    EXPECT_TRUE(caller->WaitClosed());
    EXPECT_NE(e2e::ReadFile(login.logFile).find("refused"), std::string::npos) << e2e::ReadFile(login.logFile);
  }
  e2e::SshLogin login{.user = "Pat Word", .auth = "password", .secret = "sesame 42", .logFile = bbs.Root() + "/r.log"};
  auto caller = e2e::StartSshCaller(ssh, login);
  ASSERT_TRUE(caller);
  EXPECT_TRUE(caller->WaitFor("Enter Rumour")) << e2e::ReadFile(login.logFile);
  EXPECT_EQ((bbs.Output() + bbs.Errors()).find("guess-four"), std::string::npos) << "never the password";
}

TEST(DoorNodeUsersE2E, WithoutPasswordsAMembersNameIsNotToBeHad) {
  // The demo's telnet asks nothing but a name: a name that has a password
  // (chosen with --passwords before) is refused there, and over rlogin.
  DemoBbs bbs({"--passwords"});
  {
    e2e::TelnetCaller caller(bbs.Port());
    ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Mem Ber"));
    std::size_t from = 0;
    ASSERT_TRUE(Answer(caller, "choose a password: ", "pw", &from));
    ASSERT_TRUE(Answer(caller, "once more: ", "pw", &from));
    ASSERT_TRUE(caller.WaitFor("Enter Rumour", 15000, from)) << caller.Data();
  }
  ASSERT_TRUE(bbs.WaitOutput("Mem Ber from 127.0.0.1 ended"));
  // door-node started again without --passwords (the same tree).
  DemoBbs plain({"--rlogin", "0"}, [&](DemoBbs& b) {
    std::filesystem::create_directories(b.Tree());
    std::filesystem::copy_file(bbs.Tree() + "/users.tsv", b.Tree() + "/users.tsv");
  });
  e2e::TelnetCaller caller(plain.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Mem Ber"));
  EXPECT_TRUE(caller.WaitFor("The name Mem Ber is a member's, who logs in with a password.")) << caller.Data();
  EXPECT_TRUE(caller.WaitFor("Your name [")) << "asked again";
  e2e::StreamCaller rlogin(e2e::RloginConnect(plain.ListenerPort("rlogin"), "u", "Mem Ber", "ansi"));
  EXPECT_TRUE(rlogin.WaitClosed());
  EXPECT_NE(rlogin.Data().find("\x01The name Mem Ber logs in with a password"), std::string::npos) << rlogin.Data();
}

TEST(DoorNodeUsersE2E, TheUsersFileIsWholeAfterDoorNodeIsKilledInACall) {
  DemoBbs bbs({}, {}, {e2e::MinutesLasting(kMinuteMs)});
  CallAndStay(bbs, "Kay Crash", 0);
  ASSERT_TRUE(bbs.WaitOutput("Kay Crash from 127.0.0.1 ended"));
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Kay Crash"));
  ASSERT_TRUE(caller.WaitFor("Enter Rumour")) << caller.Data();
  const std::string before = e2e::ReadFile(bbs.Tree() + "/users.tsv");
  ASSERT_TRUE(bbs.Restart(SIGKILL));
  caller.Close();  // the killed door-node's door ends on its own
  // Old or new, never torn: every line a whole record, Kay's the second call's.
  const auto kay = UserLine(bbs, "Kay Crash");
  ASSERT_FALSE(kay.empty()) << before;
  EXPECT_EQ(kay[3], "2");
  EXPECT_EQ(e2e::ReadFile(bbs.Tree() + "/users.tsv").back(), '\n');
  EXPECT_EQ(bbs.Errors(), "") << "no line skipped at the new start";
  CallAndStay(bbs, "Kay Crash", 0);
  ASSERT_TRUE(bbs.WaitOutput("Kay Crash from 127.0.0.1 ended")) << bbs.Output();
  EXPECT_EQ(UserLine(bbs, "Kay Crash")[3], "3");
}

TEST(DoorNodeUsersE2E, FreshForgetsTheCallersAndOnlyThem) {
  DemoBbs bbs({"--fresh", "--ssh", "0", "--ssh-guest"}, [](DemoBbs& b) {
    std::filesystem::create_directories(b.Tree());
    std::ofstream(b.Tree() + "/users.tsv") << "\tOld Timer\t\t41\t0\t2027-01-01\t2027-01-01 10:00\n";
  });
  EXPECT_FALSE(std::filesystem::exists(bbs.Tree() + "/users.tsv"));
  CallAndStay(bbs, "Old Timer", 0);
  ASSERT_TRUE(bbs.WaitOutput("Old Timer from 127.0.0.1 ended"));
  EXPECT_EQ(UserLine(bbs, "Old Timer")[3], "1");
  EXPECT_TRUE(std::filesystem::exists(bbs.Tree() + "/ssh_host_ed25519_key")) << "the host key is not a caller's";
}

}  // namespace
