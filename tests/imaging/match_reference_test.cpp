/*
 * Pins down the offset lists and the plain match searches with small inputs whose answers can be
 * worked out by hand. The first tests fix which distance each entry number stands for. The
 * searches then take such a list inside a SearchPicture, with the source, the picture's length in
 * units and the unit size, and answer with an entry and a length. Type 2 may count on into bytes
 * after the picture, up to 19, while type 3 ends with the picture and stops at 18 except for entry
 * 0.
 */
#include "imaging/match_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vurovaz {
namespace {

using Bytes = std::vector<std::uint8_t>;
using record_format::buildOffsetList;
using record_format::OffsetList;
using record_format::type2Dictionary;

TEST(BuildOffsetList, PromotesTheOneByteEntries) {
  constexpr std::int32_t w = 80;
  for (std::int32_t unit : {1, 2}) {
    const OffsetList list = buildOffsetList(w, unit);
    const std::vector<std::int32_t> first16 = {
        -1,     -2,     -w,         -2 * w,     -w + 1,     -w - 1,     -2 * w + 2, -2 * w - 2,
        -w + 3, -w - 3, -3 * w + 1, -3 * w - 1, -2 * w - 4, -2 * w + 4, -4 * w,     -4 * w + 2};
    for (std::size_t i = 0; i < first16.size(); ++i) EXPECT_EQ(list[i], unit * first16[i]) << "entry " << i;
    // Entries 16 to 31 are the even distances from 18 to 48 units back.
    for (std::size_t i = 16; i < 32; ++i)
      EXPECT_EQ(list[i], unit * (-18 - 2 * std::int32_t(i - 16))) << "entry " << i;
    // These fourteen entries hold the distances 3 to 16 once each, as many as the row offsets in
    // entries 2 to 15, so the promotion loses no short distance.
    const std::vector<std::pair<std::size_t, std::int32_t>> gaveUp = {
        {44, -9}, {46, -5}, {47, -3},  {48, -6},   {50, -10},  {75, -14},  {77, -7},
        {79, -4}, {81, -8}, {83, -13}, {110, -11}, {112, -12}, {141, -16}, {143, -15}};
    for (auto [entry, offset] : gaveUp) EXPECT_EQ(list[entry], unit * offset) << "entry " << entry;
    // With 80 units to a row, entry 32 is 58 units back and entry 255 is 824.
    EXPECT_EQ(list[32], unit * (-w + 22));
    EXPECT_EQ(list[255], unit * (-10 * w - 24));
  }
}

TEST(Type2Dictionary, DecreasesStrictlyToTenRowsUp) {
  for (std::int32_t row : {160, 320}) {
    const OffsetList list = type2Dictionary(row);
    EXPECT_EQ(list[0], -1);
    EXPECT_EQ(list[255], -10 * row - 24);
    // Type 2 ties go to the lowest entry, so a strict decrease makes that the nearest of several
    // equal matches.
    for (std::size_t i = 1; i < list.size(); ++i)
      ASSERT_LT(list[i], list[i - 1]) << "row " << row << " entry " << i;
  }
}

SearchPicture type2Picture(const Bytes& source, std::size_t pictureBytes, const OffsetList& dictionary) {
  return {source, pictureBytes, 1, &dictionary};
}

TEST(FindMatchType2, ComparesPastThePictureOnlyInsideTheBuffer) {
  const OffsetList dictionary = type2Dictionary(160);
  const Bytes exact(4, 5);
  const Bytes followed(4 + 30, 5);
  // The picture is 4 bytes in both; what follows it in the buffer decides the count.
  EXPECT_EQ(findMatchType2(type2Picture(exact, 4, dictionary), 1).length, 3);
  // The buffer holds 33 equal bytes from position 1 on, 3 of them in the picture, so 19 is the cap
  // and not the end of the data.
  const Match longest = findMatchType2(type2Picture(followed, 4, dictionary), 1);
  EXPECT_EQ(longest.entry, 0);
  EXPECT_EQ(longest.length, 19) << "stops at 19";
}

TEST(FindMatchType2, PrefersLongerThenLowerEntriesAndStopsAtThePictureStart) {
  const OffsetList dictionary = type2Dictionary(160);
  // Period 3: entries 2 (-3) and 5 (-6) both agree; -9 reaches before the picture at position 8.
  const Bytes periodic = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2};
  // Six bytes remain from position 8 and both distances agree over all six, so length cannot
  // decide and the entry number must.
  const Match m = findMatchType2(type2Picture(periodic, periodic.size(), dictionary), 8);
  EXPECT_EQ(m.entry, 2) << "ties go to the lowest entry";
  EXPECT_EQ(m.length, 6);
  EXPECT_EQ(findMatchType2(type2Picture(periodic, periodic.size(), dictionary), 0).entry, -1)
      << "no entry fits in front of the first byte";
}

SearchPicture type3Picture(const Bytes& source, std::size_t units, std::size_t unit,
                           const OffsetList& offsets) {
  return {source, units, unit, &offsets};
}

TEST(FindMatchType3, EntryZeroRunsToThePictureEndOthersStopAt18) {
  constexpr std::int32_t w = 40;
  const OffsetList offsets = buildOffsetList(w, 1);
  const Bytes run(200 + 50, 7);  // 200-unit picture, then more of the same in the buffer
  const Match fromPrevious = findMatchType3(type3Picture(run, 200, 1, offsets), 1);
  EXPECT_EQ(fromPrevious.entry, 0);
  EXPECT_EQ(fromPrevious.length, 199) << "to the picture's end, not into the bytes after it";

  // Two rows alike, each with no inner repeats: the row above (entry 2) is capped at 18.
  Bytes rows;
  for (int r = 0; r < 2; ++r) {
    for (int x = 0; x < w; ++x) rows.push_back(static_cast<std::uint8_t>(x + 1));
  }
  // All 40 units of the second row agree with the row above, so 18 is the cap. The values within a
  // row are distinct, which keeps the short distances from matching.
  const Match above = findMatchType3(type3Picture(rows, rows.size(), 1, offsets), w);
  EXPECT_EQ(above.entry, 2);
  EXPECT_EQ(above.length, 18);
}

TEST(FindMatchType3, SkipsEntriesBeforeThePictureAndTriesTheRest) {
  constexpr std::int32_t w = 40;
  for (std::size_t unit : {1u, 2u}) {
    const OffsetList offsets = buildOffsetList(w, static_cast<std::int32_t>(unit));
    // Units 0-17 distinct, then 0-4 again: only entry 16 (-18) reaches them from unit 18;
    // entries 2 to 15 all reach before the picture and are skipped.
    Bytes units;
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 99}) {
      for (std::size_t b = 0; b < unit; ++b) units.push_back(static_cast<std::uint8_t>(i + 100 * b));
    }
    // Distance 18 reaches unit 0 and agrees over 1 to 5, then 99 meets 6. Position and length
    // count units, so the two-byte case, where ten bytes agree, still answers 5.
    const Match m = findMatchType3(type3Picture(units, 24, unit, offsets), 18);
    EXPECT_EQ(m.entry, 16) << "unit " << unit;
    EXPECT_EQ(m.length, 5) << "unit " << unit;
  }
}

TEST(FindMatchType3, IgnoresEntriesThatDoNotPointBackwards) {
  // In a 22-unit row entry 32 is 0 and later ones point ahead; they would match themselves.
  const OffsetList offsets = buildOffsetList(22, 1);
  ASSERT_EQ(offsets[32], 0);
  // With every value different, no backward distance agrees even once. Trying entry 32 would
  // compare each unit with itself and report a match, so a length of 0 shows it was skipped.
  Bytes distinct;
  for (int i = 0; i < 44; ++i) distinct.push_back(static_cast<std::uint8_t>(i));
  EXPECT_EQ(findMatchType3(type3Picture(distinct, 44, 1, offsets), 10).length, 0);
}

}  // namespace
}  // namespace vurovaz
