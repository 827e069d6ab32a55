#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "documents/CaliberCover.h"
#include "documents/FactRowLayout.h"
#include "platform/ado/RowSet.h"

namespace corvane {

namespace ado {
class Connection;
}

// The fact-data rows of a whole document, read set-based: one statement per
// item, target group and block of lines, where the per-line lookups take two
// procedure calls per line and rule. A block is read when a lookup first
// needs it; the group's block before it is dropped then, so a long document
// holds one block per group at a time. For a lookup whose rows it holds it
// answers exactly what BG_GetCtrlFactDatas and BG_GetYSKZSJS2 give, row for
// row and in their order, by applying their conditions (letter case ignored
// as the columns' collation does) to rows read in that same order; any other
// lookup is the caller's to run.
class DocumentFactRows {
 public:
  // An item, target group and the caliber pairs to look records up by.
  struct Probe {
    std::string itemCode;
    std::string targetGroup;
    std::string key[3];
    std::string code[3];
  };

  // Rows of one result: positions in `set`, in the result's order, and
  // where its columns lie (none when there is no row).
  struct Rows {
    std::shared_ptr<const ado::RowSet> set;
    std::vector<size_t> positions;
    std::shared_ptr<const FactRowLayout> layout;
  };

  // Plans the reads of the rows the probes need from `budgetDatabase`: each
  // fact record that may cover one of them, with the budget of its budget
  // target, in blocks of probes in the order given. Reads nothing.
  void Plan(const std::string& budgetDatabase, const std::vector<Probe>& probes);

  // The rows BG_GetCtrlFactDatas gives for `probe`, its block read through
  // `cnn` if it is not held; false when the probe was not planned. Errors of
  // the read pass on.
  bool ControlRows(ado::Connection& cnn, const Probe& probe, Rows& rows);

  // The rows BG_GetYSKZSJS2 gives for records with exactly `probe`'s
  // calibers; false when no block held now has them.
  bool BudgetRows(const Probe& probe, Rows& rows) const;

 private:
  // A row's caliber pairs, letters folded as the collation compares them.
  using Calibers = std::array<CaliberCover::Pair, 3>;
  // The rows one statement read, with their pairs indexed: by the first pair
  // (the procedure's narrowing) and by all three (the exact lookup).
  struct Block {
    std::string itemCode;
    std::string targetGroup;
    std::set<std::string> keys;
    std::set<std::string> prefixes;
    std::shared_ptr<const ado::RowSet> set;  // none until read, and once dropped
    std::shared_ptr<const FactRowLayout> layout;
    std::vector<Calibers> calibers;
    std::vector<size_t> openRows;  // first key Null or empty
    std::unordered_map<std::string, std::vector<size_t>> byFirstPair;
    std::unordered_map<std::string, std::vector<size_t>> byCalibers;
  };

  void IndexBlock(Block& block) const;
  static std::string ProbeKey(const Probe& probe);
  static std::string GroupKey(const std::string& itemCode, const std::string& targetGroup);
  void PlanBlock(const std::vector<const Probe*>& probes);
  void Read(ado::Connection& cnn, size_t index);

  std::string budgetDatabase_;
  CaliberCover::Folding folding_ = CaliberCover::Folding::Ascii;
  std::vector<Block> blocks_;
  // Probe key to its block; item and target group to their blocks.
  std::unordered_map<std::string, size_t> probeBlocks_;
  std::unordered_map<std::string, std::vector<size_t>> groupBlocks_;
};

}  // namespace corvane
