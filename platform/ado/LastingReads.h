#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ado/RowSet.h"

namespace corvane::ado {

// Small read results a handle keeps from one read cache scope to the next,
// each with the stamps of the databases it read as they stood when it ran. A
// stamp is the part of a database file's header that every commit changes,
// the test the engine itself makes before it trusts its cached pages; so a
// result whose stamps are all unchanged is what the read would give again.
class LastingReads {
 public:
  using Stamp = std::array<unsigned char, 24>;
  // A database by its place in the handle's attach order, and its stamp.
  using DatabaseStamp = std::pair<int, Stamp>;
  struct Read {
    RowSet rows;
    std::vector<DatabaseStamp> stamps;
  };

  // Results of more values are not kept: reads of a document's own rows
  // differ from check to check.
  static constexpr size_t kMaxValues = 256;

  // The kept read of `sql`; nullptr when there is none.
  const Read* Find(const std::string& sql) const;
  // Keeps `rows` as the result of `sql`, unless it holds more than kMaxValues.
  void Keep(const std::string& sql, const RowSet& rows, std::vector<DatabaseStamp> stamps);
  void Drop(const std::string& sql);
  void Forget();

 private:
  std::unordered_map<std::string, Read> reads_;
};

}  // namespace corvane::ado
