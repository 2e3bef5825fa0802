// The .RAL image rules: stored positions both ways, the writer, the parser.
#include "services/prompt_file_format.h"

#include <gtest/gtest.h>

using namespace qova::rt;

namespace {

using promptfile::PositionFromStored;
using promptfile::StoredFromPosition;

TEST(PromptFileFormat, StoredPositionRule) {
  struct Case { uint16_t stored; uint16_t position; };
  const Case cases[] = {{0, 0}, {255, 255}, {256, 255}, {257, 256}, {300, 299},
                        {511, 510}, {512, 510}, {65535, 65280}};
  for (const Case& c : cases) EXPECT_EQ(PositionFromStored(c.stored), c.position) << c.stored;
}

TEST(PromptFileFormat, EveryAddressablePositionHasAStoredWordThatMapsBack) {
  for (uint32_t p = 0; p <= promptfile::kMaxPosition; ++p) {
    std::optional<uint16_t> s = StoredFromPosition(p);
    ASSERT_TRUE(s.has_value()) << p;
    ASSERT_EQ(PositionFromStored(*s), p);
    // The smallest such word: the one below it addresses an earlier byte.
    if (*s > 0) {
      ASSERT_LT(PositionFromStored(static_cast<uint16_t>(*s - 1)), p);
    }
  }
  EXPECT_FALSE(StoredFromPosition(promptfile::kMaxPosition + 1u).has_value());
}

TEST(PromptFileFormat, BuildLaysOutCountPositionsColoursAndTexts) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(promptfile::BuildPromptFile({{3, 14, "Hi"}, {1, 0, "A"}}, &image, &error)) << error;
  // Count 3, three words, then prompt 1 at 8, the empty prompt 2 at 10, prompt 3 at 11.
  const std::vector<uint8_t> expected = {3, 0, 8, 0, 10, 0, 11, 0, 0, 'A', 0, 14, 'H', 'i'};
  EXPECT_EQ(image, expected);
}

TEST(PromptFileFormat, BuildStoresPositionsPastByte255ByTheRule) {
  // Prompt 1 fills the file past byte 255, so prompt 2 is stored one higher.
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(promptfile::BuildPromptFile({{1, 0, std::string(250, 'x')}, {2, 7, "B"}}, &image,
                                          &error));
  uint16_t stored2 = static_cast<uint16_t>(image[4] | (image[5] << 8));
  EXPECT_EQ(PositionFromStored(stored2), 6 + 1 + 250);
  EXPECT_EQ(stored2, 6 + 1 + 250 + 1);
  EXPECT_EQ(image[6 + 1 + 250], 7);
}

TEST(PromptFileFormat, BuildRefusesWhatCannotBeStored) {
  struct Case { const char* what; std::vector<promptfile::PromptEntry> entries; };
  const Case cases[] = {
      {"number 0", {{0, 0, "x"}}},
      {"twice", {{5, 0, "a"}, {5, 0, "b"}}},
      {"too long", {{1, 0, std::string(256, 'x')}}},
      // 300 prompts of 255 bytes do not fit below the highest position.
      {"too big", [] {
         std::vector<promptfile::PromptEntry> v;
         for (uint16_t k = 1; k <= 300; ++k) v.push_back({k, 0, std::string(255, 'x')});
         return v;
       }()},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = {42};
    std::string error;
    EXPECT_FALSE(promptfile::BuildPromptFile(c.entries, &image, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(image, std::vector<uint8_t>{42}) << c.what;
  }
}

TEST(PromptFileFormat, ParseGivesBackWhatBuildWrote) {
  const std::vector<promptfile::PromptEntry> in = {
      {1, 0, "Y Yes"}, {68, 14, std::string("YN= Continue? [Yes/no/=]") + '\xFF'},
      {300, 3, std::string(255, 'z')}, {301, 0, "last"}};
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(promptfile::BuildPromptFile(in, &image, &error)) << error;
  std::vector<promptfile::PromptEntry> out;
  ASSERT_TRUE(promptfile::ParsePromptFile(image, &out, &error)) << error;
  ASSERT_EQ(out.size(), 301u);
  for (const auto& e : in) {
    EXPECT_EQ(out[e.number - 1].colour, e.colour) << e.number;
    EXPECT_EQ(out[e.number - 1].text, e.text) << e.number;
  }
  EXPECT_EQ(out[1].text, "");
}

TEST(PromptFileFormat, ParseNeverReadsPastALyingImage) {
  std::vector<promptfile::PromptEntry> out;
  std::string error;
  EXPECT_FALSE(promptfile::ParsePromptFile({5}, &out, &error));
  // Count 3 but only one position word; prompt 1 points past the end.
  ASSERT_TRUE(promptfile::ParsePromptFile({3, 0, 200, 0}, &out, &error));
  ASSERT_EQ(out.size(), 3u);
  for (const auto& e : out) EXPECT_EQ(e.text, "");
  // An end before the start wraps to a long length that the image cannot hold.
  ASSERT_TRUE(promptfile::ParsePromptFile({2, 0, 8, 0, 6, 0, 0, 0, 1, 'a'}, &out, &error));
  EXPECT_EQ(out[0].text, "");
  EXPECT_EQ(out[1].colour, 0);
  // The last prompt starts inside the table and runs to the end of the file.
  EXPECT_EQ(out[1].text, std::string("\0\x01" "a", 3));
}

}  // namespace
