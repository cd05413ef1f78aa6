#include "records/named_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/measured_items.h"

namespace quillmark {
namespace {

CollectedNames Collect(const std::vector<std::string>& names) {
  CollectedNames collected;
  for (const std::string& name : names) CollectName(collected, name);
  return collected;
}

TEST(NamedListTest, NamesThatFitThenACountOfTheRest) {
  struct Case {
    std::vector<std::string> names;
    std::size_t room;
    std::string expected;
  };
  const std::string ten(10, 'N');
  const std::vector<Case> cases = {
      {{}, 100, ""},
      {{"A", "B", "C"}, 100, "A, B, C"},
      // Exactly the room: no count needed, none kept back for one.
      {{ten, ten, ten}, 34, ten + ", " + ten + ", " + ten},
      // Cut: names are shown only with room for the count after them.
      {{ten, ten, ten}, 33, "3 more"},
      {{ten, ten, ten, ten}, 22 + 30, ten + ", " + ten + ", " + ten + ", " + ten},
      {{ten, ten, ten, ten}, 45, ten + " and 3 more"},
      {{ten}, 5, "1 more"},
      // Markup characters count as the document carries them ("&amp;").
      {{"A&B", "C"}, 10, "A&B, C"},
      {{"A&B", "C"}, 9, "2 more"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesWithin(Collect(c.names), c.room), c.expected) << c.room;
  }
}

TEST(NamedListTest, KeepsNoMoreThanAMessageShowsAndCountsTheRest) {
  CollectedNames names;
  const std::string name(99, 'X');
  for (int i = 0; i < 100000; ++i) CollectName(names, name);
  CountUnnamed(names, 5);
  EXPECT_EQ(NameCount(names), 100005u);
  EXPECT_LE(names.Length, MessageTextRoom);
  EXPECT_EQ(names.Names.size(), MessageTextRoom / (name.size() + 2));
  const std::string text = NamesWithin(names, MessageTextRoom);
  EXPECT_LE(text.size(), MessageTextRoom);
  EXPECT_NE(text.find(" and " + std::to_string(100005 - names.Names.size()) + " more"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace quillmark
