// The callers door-node remembers: the users file's records (each line
// taken as hostile: the file outlives every door-node that wrote it), the
// file put in place whole, what a call takes from a record and gives back,
// and the passwords' hashes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "door-node/caller_standing.h"
#include "door-node/passwords.h"
#include "door-node/user_file.h"
#include "support/e2e_door.h"

namespace {

using namespace doornode;
namespace fs = std::filesystem;

TEST(DoorNodeUsers, RecordLinesRoundTripAndHostileLinesAreNoRecords) {
  UserRecord r{"XYZ", "Bob Smith", "$argon2id$v=19$m=65536,t=2,p=1$abc$def", 7, 42, "2027-01-04", "2027-01-04 13:05"};
  UserRecord back;
  ASSERT_TRUE(ParseRecordLine("\tBob\t\t1\t0\t\t", &back));  // no password, no call yet
  ASSERT_TRUE(ParseRecordLine(RecordLine(r).substr(0, RecordLine(r).size() - 1), &back));
  EXPECT_EQ(RecordLine(back), RecordLine(r));
  const std::string bad[] = {
      "\tBob\t\t1\t0\t",                       // fewer fields
      "\tBob\t\t1\t0\t\t\t",                   // more
      "\t\t\t1\t0\t\t",                        // no name
      "\t Bob\t\t1\t0\t\t",                    // a name with a space first
      "\t" + std::string(36, 'n') + "\t\t1\t0\t\t",  // too long for the BBS's records
      "\tBob\t\t-1\t0\t\t",                    // negative times on
      "\tBob\t\t1\t99999999999\t\t",           // not a number that fits
      "\tBob\t\t1x\t0\t\t",
      "TOOLONGTAG\tBob\t\t1\t0\t\t",           // a tag past 8
      "\tB\x1b[2Job\t\t1\t0\t\t",              // a control byte in the name
      "\tBob\th\x01sh\t1\t0\t\t",              // and in the hash
  };
  for (const std::string& line : bad) EXPECT_FALSE(ParseRecordLine(line, &back)) << line;
}

class UserFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshDir("users"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path() const { return UserFile::PathIn(dir_); }
  std::string dir_;
};

TEST_F(UserFileTest, RecordsKeptAcrossInstancesApartByBoard) {
  {
    UserFile users(Path());
    std::string problem;
    users.Load(&problem);
    EXPECT_EQ(problem, "");  // none yet is no problem
    UserRecord local;
    local.name = "Bob";
    local.timesOn = 3;
    UserRecord tagged = local;
    tagged.tag = "XYZ";
    tagged.timesOn = 9;
    ASSERT_TRUE(users.Put(local, &problem)) << problem;
    ASSERT_TRUE(users.Put(tagged, &problem)) << problem;
    local.timesOn = 4;
    ASSERT_TRUE(users.Put(local, &problem)) << problem;  // in place of the old one
  }
  UserFile again(Path());
  std::string problem;
  again.Load(&problem);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(again.Size(), 2u);
  ASSERT_TRUE(again.Find("", "Bob"));
  EXPECT_EQ(again.Find("", "Bob")->timesOn, 4);
  ASSERT_TRUE(again.Find("XYZ", "Bob"));
  EXPECT_EQ(again.Find("XYZ", "Bob")->timesOn, 9);
  EXPECT_FALSE(again.Find("ABC", "Bob"));
  EXPECT_FALSE(fs::exists(Path() + ".new"));
  EXPECT_EQ(fs::status(Path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(UserFileTest, ATornWriteOrBadLinesLoseOnlyThemselves) {
  // A line never ended (a file cut short) and a line that is no record are
  // skipped and said; the rest is kept. A new file left from a write that
  // was cut off is not read.
  std::ofstream(Path()) << "\tAnn\t\t2\t5\t2027-01-04\t2027-01-04 10:00\n"
                        << "junk\n"
                        << "\tCid\t\t1\t0\t";
  std::ofstream(Path() + ".new") << "\tAnn\t\t99\t0\t\t\n";
  UserFile users(Path());
  std::string problem;
  users.Load(&problem);
  EXPECT_NE(problem.find("1 line(s)"), std::string::npos) << problem;
  EXPECT_EQ(users.Size(), 1u);
  ASSERT_TRUE(users.Find("", "Ann"));
  EXPECT_EQ(users.Find("", "Ann")->timesOn, 2);
  // A later write replaces the leftover new file and the whole file.
  ASSERT_TRUE(users.Put(*users.Find("", "Ann"), &problem)) << problem;
  EXPECT_EQ(e2e::ReadFile(Path()), "\tAnn\t\t2\t5\t2027-01-04\t2027-01-04 10:00\n");
}

std::tm At(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

TEST(DoorNodeUsers, WhatACallTakesFromTheRecordAndGivesBack) {
  struct Case {
    const char* label;
    UserRecord before;
    int perCall, daily;
    bool begins;
    int timesOn, minutesToday, minutesLeft;
    std::string lastDate;
  };
  const std::tm now = At(2027, 1, 4, 14, 30);
  const Case cases[] = {
      {"first_call", {}, 60, 0, true, 1, 0, 60, "01-04-27"},
      {"same_day_carries_minutes", {"", "A", "", 4, 25, "2027-01-04", "2027-01-04 09:00"}, 60, 90, true, 5, 25, 60,
       "01-04-27"},
      {"daily_limit_cuts_the_call", {"", "A", "", 4, 70, "2027-01-04", "2027-01-04 09:00"}, 60, 90, true, 5, 70, 20,
       "01-04-27"},
      {"a_new_day_starts_at_none", {"", "A", "", 4, 90, "2027-01-03", "2027-01-03 23:50"}, 60, 90, true, 5, 0, 60,
       "01-03-27"},
      {"todays_minutes_used_up", {"", "A", "", 4, 90, "2027-01-04", "2027-01-04 09:00"}, 60, 90, false, 4, 90, 0, ""},
  };
  for (const Case& c : cases) {
    UserRecord r = c.before;
    CallerStanding s;
    ASSERT_EQ(BeginCall(r, now, c.perCall, c.daily, &s), c.begins) << c.label;
    EXPECT_EQ(r.timesOn, c.timesOn) << c.label;
    if (!c.begins) {
      EXPECT_EQ(RecordLine(r), RecordLine(c.before)) << c.label << ": unchanged";
      continue;
    }
    EXPECT_EQ(s.timesOn, c.timesOn) << c.label;
    EXPECT_EQ(s.minutesToday, c.minutesToday) << c.label;
    EXPECT_EQ(s.minutesLeft, c.minutesLeft) << c.label;
    EXPECT_EQ(s.lastDate, c.lastDate) << c.label;
    EXPECT_EQ(r.day, "2027-01-04") << c.label;
    EXPECT_EQ(r.lastCall, "2027-01-04 14:30") << c.label;
  }
  // The end: the minutes used that day, never fewer than before nor past a day.
  UserRecord r{"", "A", "", 1, 10, "2027-01-04", ""};
  EndCallMinutes(r, "2027-01-04", 25);
  EXPECT_EQ(r.minutesToday, 25);
  EndCallMinutes(r, "2027-01-04", 3);
  EXPECT_EQ(r.minutesToday, 25);
  EndCallMinutes(r, "2027-01-04", 99999);
  EXPECT_EQ(r.minutesToday, 1440);
  EndCallMinutes(r, "2027-01-03", 5);  // a call of the day before, ended after a new day's call began
  EXPECT_EQ(r.minutesToday, 1440);
}

TEST(DoorNodeUsers, PasswordsAreKeptAsSlowHashesOnly) {
  ASSERT_TRUE(StartPasswords());
  const std::string hash = HashPassword("open sesame");
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_EQ(hash.find("sesame"), std::string::npos);
  EXPECT_NE(HashPassword("open sesame"), hash);  // salted
  EXPECT_TRUE(PasswordIs(hash, "open sesame"));
  EXPECT_FALSE(PasswordIs(hash, "open sesame "));
  EXPECT_FALSE(PasswordIs(hash, ""));
  EXPECT_FALSE(PasswordIs("", ""));  // no hash is no password
  EXPECT_EQ(HashPassword(std::string(kMaxPassword + 1, 'p')), "");
  std::string broken = hash;
  broken.back() = broken.back() == 'A' ? 'B' : 'A';
  EXPECT_FALSE(PasswordIs(broken, "open sesame"));
}

// The answer a password's process writes on its pipe, read to its end.
std::string Answer(PasswordWork w) {
  if (w.fd < 0) return w.answer;
  std::string out;
  char buf[256];
  for (ssize_t n; (n = ::read(w.fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(w.fd);
  return out;
}

TEST(DoorNodeUsers, PasswordsCheckedAndHashedInAProcessOfTheirOwn) {
  ASSERT_TRUE(StartPasswords());
  const std::string hash = Answer(StartPasswordHash("rosebud"));
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_TRUE(PasswordIs(hash, "rosebud"));
  EXPECT_EQ(Answer(StartPasswordCheck(hash, "rosebud")), "yes");
  EXPECT_EQ(Answer(StartPasswordCheck(hash, "rosebuds")), "no");
  EXPECT_EQ(Answer(StartPasswordCheck("", "")), "no");
}

}  // namespace
