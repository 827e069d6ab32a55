#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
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
// item and block of lines for all the target groups the lines are looked up
// under, where the per-line lookups take two procedure calls per line and
// rule. A block is read when a lookup first needs it; the item's block before
// it is dropped then, so a long document holds one block per item at a time.
// For a lookup whose rows it holds it answers exactly what
// BG_GetCtrlFactDatas and BG_GetYSKZSJS2 give, row for row and in their order,
// by applying their conditions (letter case ignored as the columns' collation
// does) to the rows in that same order; any other lookup is the caller's to
// run. On a data source whose collation folds ASCII letters only (SQLite's
// NOCASE) the rows are put in that order here, which costs far less than the
// engine's sorter; a server orders them by its own collation.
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
  // target, per item in blocks of the probes' calibers in the order given,
  // each block for every target group its probes name. Reads nothing.
  void Plan(const std::string& budgetDatabase, const std::vector<Probe>& probes);

  // The rows BG_GetCtrlFactDatas gives for `probe`, from a planned block whose
  // read takes in every row the procedure may give for it (read through `cnn`
  // if it is not held); false when no planned block does. Errors of the read
  // pass on.
  bool ControlRows(ado::Connection& cnn, const Probe& probe, Rows& rows);

  // The rows BG_GetYSKZSJS2 gives for records with exactly `probe`'s
  // calibers; false when no block held now has them.
  bool BudgetRows(const Probe& probe, Rows& rows) const;

 private:
  // A row's caliber pairs, letters folded as the collation compares them.
  using Calibers = std::array<CaliberCover::Pair, 3>;
  using RankIndex = std::unordered_map<std::string, std::vector<size_t>>;
  // The rows one statement read, ranked in the procedures' order, with their
  // pairs indexed per target group: by the first pair (the procedure's
  // narrowing) and by all three (the exact lookup). The first-pair indexes
  // hold ranks, the exact one rows.
  struct Block {
    std::string itemCode;
    // What the block is read by, each sorted and once: the probes' target
    // groups, caliber keys and every leading part of their codes.
    std::vector<std::string> groups;
    std::vector<std::string> keys;
    std::vector<std::string> prefixes;
    std::shared_ptr<const ado::RowSet> set;  // none until read, and once dropped
    std::shared_ptr<const FactRowLayout> layout;
    std::vector<size_t> order;       // the row of each rank
    std::vector<Calibers> calibers;  // by rank
    RankIndex openRanks;             // first key Null or empty
    RankIndex byFirstPair;
    RankIndex byCalibers;
  };

  // Frees what a block read: its rows and their index; it keeps what it reads them by.
  static void DropRows(Block& block);
  void IndexBlock(Block& block, bool ordered) const;
  // ProbeKey; `calibersAt` gets where the part its calibers give begins.
  static std::string ProbeKey(const Probe& probe, size_t& calibersAt);
  // Whether `block`'s read takes in every row the procedure may give for `probe`.
  static bool Covers(const Block& block, const Probe& probe);
  // The item's planned block that covers `probe`, one already read first;
  // kNoBlock when no block does.
  size_t BlockFor(const Probe& probe) const;
  static constexpr size_t kNoBlock = static_cast<size_t>(-1);
  std::string GroupText(const std::string& targetGroup) const;
  // The exact lookup's key of `group` and `calibers`, into `key`.
  static void ExactKey(const std::string& group, const Calibers& calibers, std::string& key);
  // Adds `position` under `key`, copying the key only when it is new.
  static void AddToIndex(RankIndex& index, const std::string& key, size_t position);
  // A probe to plan, with the part of its key its calibers give.
  struct Planned {
    const Probe* probe;
    std::string_view calibers;
  };
  void PlanBlock(const std::vector<Planned>& probes);
  void Read(ado::Connection& cnn, size_t index);

  std::string budgetDatabase_;
  ado::TextFolding folding_;
  std::vector<Block> blocks_;
  // Item (folded) to its blocks.
  std::unordered_map<std::string, std::vector<size_t>> itemBlocks_;
};

}  // namespace corvane
