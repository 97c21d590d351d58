// Databases built in memory for the pdb tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pdb/palm_database.h"

namespace vurovaz::test {

using Bytes = std::vector<std::uint8_t>;

[[nodiscard]] inline Bytes serialized(const PalmDatabase& database) {
  VectorSink sink;
  EXPECT_TRUE(database.serialize(sink));
  return sink.bytes();
}

// A headed database with the given records appended in order.
[[nodiscard]] inline PalmDatabasePtr databaseWith(const std::vector<Bytes>& records,
                                                  std::uint32_t firstId = 0x34F300) {
  PalmDatabasePtr database = makeDatabase();
  EXPECT_EQ(database->setHeader("PalmQuillmer2 image file", "aIMG", "pQLR"), 0);
  database->nextUniqueId = firstId;
  for (const Bytes& record : records) EXPECT_EQ(database->appendRecord(record), 0);
  return database;
}

}  // namespace vurovaz::test
