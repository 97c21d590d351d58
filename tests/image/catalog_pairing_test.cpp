// The pairing pass over one archive's entries: the "２" picture moves behind the "１" picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "gamewriter/image_archive_writer.h"
#include "image/catalog.h"
#include "support/cp932.h"

namespace vurovaz {
namespace {

using gamewriter::ImageArchivePicture;
using test::sj;

struct Name {
  std::string first;
  std::string second;
};

// The order the pass leaves, as indexes into names (entries are told apart by their data offset).
std::vector<int> pairedOrder(const std::vector<Name>& names) {
  std::vector<ImageArchivePicture> pictures;
  for (const auto& n : names) {
    ImageArchivePicture p;
    p.firstName = n.first;
    p.secondName = n.second;
    pictures.push_back(p);
  }
  const auto archive = gamewriter::imageArchive(pictures);
  std::map<std::uint32_t, int> indexOf;
  for (std::size_t i = 0; i < archive.dataOffsets.size(); ++i)
    indexOf[archive.dataOffsets[i]] = static_cast<int>(i);
  // Exactly one slot per name, so the span handed over is the whole range the pass may reorder;
  // the added count is checked before the offsets are read back.
  std::vector<CatalogEntry> slots(names.size());
  const auto result = catalogArchiveIndex(archive.bytes, "Back_c", ArchiveKind::plain, slots);
  EXPECT_EQ(result.added, names.size());
  std::vector<int> order;
  // at() throws for an offset the writer did not give out, where operator[] would quietly answer
  // index 0 and could make a wrong order look right.
  for (const auto& e : slots) order.push_back(indexOf.at(e.dataOffset));
  return order;
}

// expected[i] is the input index of the entry that ends in slot i. For A２, A１, B the entry behind
// A１ is B, so B trades places with A２ in slot 0, which leaves B, A１, A２ and therefore {2, 1, 0}.
struct PairCase {
  std::vector<Name> names;
  std::vector<int> expected;
  const char* what;
};

// In the fourth case A１ first trades C１ into slot 0. Looking at slot 0 again, C１ finds A１ behind
// it and trades that for C２, which gives C１, C２, A２, A１. A pass that only moved forward would miss
// the second exchange.
TEST(CatalogPairing, Orders) {
  const Name a1{sj("立ち絵Ａ１"), "x"};
  const Name a2{sj("立ち絵Ａ２"), "x"};
  const Name b{sj("立ち絵Ｂ"), "x"};
  const Name c1{sj("立ち絵Ｃ１"), "x"};
  const Name c2{sj("立ち絵Ｃ２"), "x"};
  const Name move1{sj("移動"), "bg1"};
  const Name move2{sj("移動"), "bg2"};
  const Name road1{sj("道"), "bg1"};
  const Name road2{sj("道"), "bg2"};
  const std::vector<PairCase> cases = {
      {{a2, a1, b}, {2, 1, 0}, "A２, A１, B becomes B, A１, A２"},
      {{a1, b, a2}, {0, 2, 1}, "A１, B, A２ becomes A１, A２, B"},
      {{a1, a2}, {0, 1}, "A１, A２ stays"},
      {{a2, a1, c1, c2}, {2, 3, 0, 1}, "the entry moved to an earlier place is examined again"},
      {{move1, b, move2}, {0, 2, 1}, "移: a part ending in 1 pairs with the one ending in 2"},
      {{road1, b, road2}, {0, 1, 2}, "without 移 a final 1 is not looked at"},
      {{a2, b, a1}, {0, 1, 2}, "the last entry has no entry behind it to exchange"},
      {{a1, a2, a2}, {0, 1, 2}, "the partner already stands behind"},
      {{b, a2}, {0, 1}, "no １, nothing to pair"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pairedOrder(c.names), c.expected);
  }
}

// Names that repeat, or carry "１" twice, make plain exchanges undo each other forever.
TEST(CatalogPairing, EndsAndKeepsEveryEntryWhereExchangesWouldCycle) {
  // Spells the digits in full-width characters behind one common stem, so "21" becomes 絵２１ and the
  // names differ in their digits alone.
  const auto name = [](std::string_view digits) {
    std::string text = sj("絵");
    for (const char d : digits) text += sj(d == '1' ? "１" : "２");
    return Name{text, "x"};
  };
  const std::vector<std::vector<std::string_view>> inputs = {
      {"21", "11", "22", "221", "111", "211"},
      {"2", "11", "1", "11", "22", "21"},
      {"2", "211", "1", "221", "121", "222"},
  };
  for (const auto& input : inputs) {
    std::vector<Name> names;
    for (const auto digits : input) names.push_back(name(digits));
    // Sorting drops the order on purpose: the test asks that the pass returns and that each index
    // is still there once, with none lost or doubled.
    std::vector<int> order = pairedOrder(names);
    std::sort(order.begin(), order.end());
    std::vector<int> all(names.size());
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(order, all);
  }
}

}  // namespace
}  // namespace vurovaz
