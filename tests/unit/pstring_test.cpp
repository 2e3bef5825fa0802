/*
 * Checks the text type's limits: growth past 255 characters is dropped, positions count from 0,
 * and a substring that starts past the end is empty.
 */
#include "util/pstring.h"

#include <gtest/gtest.h>

using namespace qova::rt;

TEST(PString, CutsAt255AndKeepsCp437Bytes) {
  PString s(std::string(300, 'x'));
  EXPECT_EQ(s.size(), 255u);
  PString t = PString("ab") + static_cast<uint8_t>(0xE1);
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(t[2], 0xE1);
  // Appending to a full text changes nothing.
  s += 'y';
  EXPECT_EQ(s.size(), 255u);
  EXPECT_EQ(s.back(), 'x');
}

TEST(PString, InsertEraseSubstr) {
  PString s("X *H Y");
  s.erase(2, 2);
  EXPECT_EQ(s, PString("X  Y"));
  s.insert(2, PString("abc"));
  EXPECT_EQ(s, PString("X abc Y"));
  EXPECT_EQ(s.substr(2, 3), PString("abc"));
  EXPECT_EQ(s.substr(50), PString());
  EXPECT_EQ(s.find('c'), 4u);
}
