// The record images: every field of every layout touches only its own
// bytes, texts never leave their room, and the tools print a record by its
// layout table.
#include "core/records/record_image.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/records/config_layout.h"
#include "core/records/exit_info_layout.h"
#include "core/records/useron_layout.h"
#include "ra-files/bbstree.h"
#include "core/records/language_layout.h"
#include "services/prompt_file_format.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;

namespace {

// Fills an image with a pattern, sets one field to a value of its kind, and
// checks that only the field's bytes changed and that it reads back.
template <std::size_t Size, std::size_t N>
void CheckCanaries(const std::array<records::FieldInfo, N>& table, const char* format) {
  std::set<std::string_view> names;
  for (const records::FieldInfo& f : table) {
    EXPECT_TRUE(names.insert(f.name).second) << format << " " << f.name << " twice";
    records::Image<Size> img;
    // Each byte differs from its neighbours, so a write that lands one byte off can be seen. The
    // copy below is taken after the fill, as the reference for the bytes outside the field.
    for (std::size_t i = 0; i < Size; ++i) img.Raw()[i] = static_cast<uint8_t>(0xA5 ^ i);
    const auto before = img;
    switch (f.kind) {
      case records::Kind::kU8: img.Set(records::U8{f.offset}, 0x5A); EXPECT_EQ(img.Get(records::U8{f.offset}), 0x5A); break;
      case records::Kind::kBool: img.Set(records::Bool{f.offset}, true); EXPECT_TRUE(img.Get(records::Bool{f.offset})); break;
      case records::Kind::kChar: img.Set(records::Char{f.offset}, 'Z'); EXPECT_EQ(img.Get(records::Char{f.offset}), 'Z'); break;
      case records::Kind::kU16: img.Set(records::U16{f.offset}, 0xBEEF); EXPECT_EQ(img.Get(records::U16{f.offset}), 0xBEEF); break;
      case records::Kind::kI16: img.Set(records::I16{f.offset}, -2); EXPECT_EQ(img.Get(records::I16{f.offset}), -2); break;
      case records::Kind::kI32: img.Set(records::I32{f.offset}, -123456789); EXPECT_EQ(img.Get(records::I32{f.offset}), -123456789); break;
      case records::Kind::kText: {
        // Longer than any room: cut to the room.
        records::Text t{f.offset, f.room};
        img.Set(t, PString(std::string(255, 'q')));
        EXPECT_EQ(img.Get(t), PString(std::string(f.room, 'q'))) << f.name;
        break;
      }
      case records::Kind::kBytes: {
        // Every byte of the field, and one past its count that must go nowhere.
        records::Bytes b{f.offset, f.room};
        for (std::size_t k = 0; k <= f.room; ++k) img.Set(b, k, static_cast<uint8_t>(0x3C + k));
        // The right side is not cut to a byte, so this check suits fields of up to 196 bytes,
        // where 0x3C + 195 is 255.
        for (std::size_t k = 0; k < f.room; ++k) EXPECT_EQ(img.Get(b, k), 0x3C + k) << f.name << " byte " << k;
        EXPECT_EQ(img.Get(b, f.room), 0) << f.name << " past its count";
        break;
      }
    }
    for (std::size_t i = 0; i < Size; ++i) {
      // Width counts a text's length byte along with its room: userName at 241 with room 35 covers
      // 241 to 276, and location follows at 277.
      bool inside = i >= f.offset && i < f.offset + f.Width();
      if (!inside) {
        ASSERT_EQ(img.Raw()[i], before.Raw()[i]) << format << " " << f.name << " touched byte " << i;
      }
    }
  }
}

TEST(RecordImages, EveryFieldTouchesOnlyItsOwnBytes) {
  CheckCanaries<exitinfo::kSize>(exitinfo::kFields, "EXITINFO.BBS");
  CheckCanaries<config::kSize>(config::kFields, "CONFIG.RA");
  CheckCanaries<modem::kSize>(modem::kFields, "MODEM.RA");
  CheckCanaries<limits::kSize>(limits::kFields, "LIMITS.RA");
  CheckCanaries<useron::kSize>(useron::kFields, "USERON.BBS");
  CheckCanaries<language::kSize>(language::kFields, "LANGUAGE.RA");
}

TEST(RecordImages, OffsetsTheDoorReliesOn) {
  // A few places named by the BBS's own file formats, as a guard against a
  // table edited by mistake.
  struct Case { const records::FieldInfo* f; uint16_t offset; };
  // Returns a pointer into the table itself, so it stays valid in the cases below. An unknown name
  // gives null, which the assertion stops before the offset is read.
  auto find = [](const auto& table, std::string_view name) -> const records::FieldInfo* {
    for (const records::FieldInfo& f : table)
      if (f.name == name) return &f;
    return nullptr;
  };
  const Case cases[] = {
      {find(exitinfo::kFields, "userName"), 241}, {find(exitinfo::kFields, "timeLimit"), 1293},
      {find(exitinfo::kFields, "timeOfCreation"), 1307}, {find(exitinfo::kFields, "statusLine"), 2263},
      {find(config::kFields, "systemPath"), 1056}, {find(config::kFields, "multiNode"), 1538},
      {find(config::kFields, "nodeFilesPath"), 3027}, {find(config::kFields, "pagingStartSun"), 595},
      {find(config::kFields, "pagingEndSat"), 673}, {find(useron::kFields, "line"), 72},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.f, nullptr);
    EXPECT_EQ(c.f->offset, c.offset) << c.f->name;
  }
  // Days count from 0 for Sunday to 6 for Saturday, 6 bytes each: Sunday's start at 595 plus 3 * 6
  // is 613, and day 6 of the end times is pagingEndSat at 673.
  EXPECT_EQ(config::PagingStart(3).offset, 613);
  EXPECT_EQ(config::PagingEnd(6).offset, 673);
  EXPECT_EQ(config::SysopMacro(10).offset, 2101);
}

TEST(RecordImages, LengthByteBeyondTheRoomReadsAsTheRoom) {
  ExitInfoImage e;
  // With every byte set to z, a read that went by the length byte of 255 would run on into the
  // following fields; the result has to stop at the 35 characters of room.
  e.Raw().fill('z');
  e.Raw()[exitinfo::userName.offset] = 255;
  EXPECT_EQ(e.Get(exitinfo::userName), PString(std::string(35, 'z')));
  // The last text of a record cannot reach past the image either.
  UserOnImage u;
  u.Raw()[useron::statusText.offset] = 200;
  EXPECT_EQ(u.Get(useron::statusText).size(), 10u);
}

// ---- The tools' printout ------------------------------------------------------

class DumpTest : public bbstest::BbsTest {};

// DumpFile writes a field as its name, offset and value. The quotes in the name check that texts
// are escaped in the output, and USERON.BBS is printed under numbered record headings.
TEST_F(DumpTest, PrintsFieldsByTheLayout) {
  bbstree::TreeOptions o;
  o.baud = 14400;
  o.name = "Ann \"Q\" Smith";
  MakeTree(o);
  std::string out, error;
  ASSERT_TRUE(bbstree::DumpFile(tree_.exitInfoFile, &out, &error)) << error;
  EXPECT_NE(out.find("baud @0 = 14400\n"), std::string::npos) << out;
  EXPECT_NE(out.find("userName @241 = \"Ann \\\"Q\\\" Smith\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("attribute @675 = 8\n"), std::string::npos);
  EXPECT_NE(out.find("elapsed @721 = 0\n"), std::string::npos);

  ASSERT_TRUE(bbstree::DumpFile(tree_.userOnFile, &out, &error)) << error;
  EXPECT_NE(out.find("[record 0]\nname @0 = \"Ann \\\"Q\\\" Smith\""), std::string::npos) << out;
}

TEST_F(DumpTest, ShortAndOddFiles) {
  MakeTree();
  // Cut at 300 bytes, the file still holds all of userName, which ends at 276, while location
  // starts inside at 277 but does not fit whole. DumpFile is expected to succeed and to mark both
  // oddities in its output.
  std::string bytes = bbstest::Bytes(bbstree::MakeExitInfo({})).substr(0, 300);
  bytes[241] = static_cast<char>(200);  // a length byte beyond the room
  const std::string path = (root_ / "EXITINFO.BBS").string();
  bbstest::WriteFile(path, bytes);
  std::string out, error;
  ASSERT_TRUE(bbstree::DumpFile(path, &out, &error)) << error;
  EXPECT_NE(out.find("300 bytes (the record has 2363)"), std::string::npos) << out;
  EXPECT_NE(out.find("(length byte 200 > room 35)"), std::string::npos) << out;
  EXPECT_NE(out.find("location @277 = (beyond the end: 300 bytes)"), std::string::npos) << out;

  // 100 bytes make one 80-byte record and 20 bytes of a second, whose leading fields are still
  // printed. Two bytes of 1 read as 257, which is 1 + 256.
  bbstest::WriteFile((root_ / "limits.ra").string(), std::string(100, '\x01'));
  ASSERT_TRUE(bbstree::DumpFile((root_ / "limits.ra").string(), &out, &error)) << error;
  EXPECT_NE(out.find("not a whole number of 80-byte records"), std::string::npos) << out;
  EXPECT_NE(out.find("[record 1]\nsecurity @0 = 257\ndailyMinutes @2 = 257"), std::string::npos) << out;

  // The kind is chosen by the file's name, and a name that matches no known format is refused.
  EXPECT_FALSE(bbstree::DumpFile((root_ / "README.TXT").string(), &out, &error));
  EXPECT_NE(error.find("unknown file kind"), std::string::npos);
}

// A line gives number, colour and text. Comment and blank lines are skipped, the CR is dropped,
// and the written escape \xFF becomes one byte. Prompt 2 is listed first yet lands at index 1,
// because parsed entries stand in number order.
TEST(PromptList, ParsesNumbersColoursAndEscapes) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(bbstree::BuildPromptsFromList("# comment\n\n2 14 Two \\xFF\r\n1 0 One\n", &image, &error)) << error;
  std::vector<promptfile::PromptEntry> entries;
  ASSERT_TRUE(promptfile::ParsePromptFile(image, &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "One");
  EXPECT_EQ(entries[1].colour, 14);
  EXPECT_EQ(entries[1].text, "Two \xFF");

  // In turn: a number that is not one, a colour above 255, a line without a colour, a stray letter
  // after the colour, a list without prompts, and a number too large for 16 bits.
  for (const char* bad : {"x 0 text\n", "1 256 text\n", "1\n", "1 2x text\n", "", "99999999 0 a\n"}) {
    EXPECT_FALSE(bbstree::BuildPromptsFromList(bad, &image, &error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
