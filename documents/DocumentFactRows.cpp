#include "documents/DocumentFactRows.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "core/modGlobal.h"
#include "documents/CaliberCover.h"
#include "platform/SqlText.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"

namespace corvane {

namespace {

// Probes per statement: keeps the statement's lists of codes short.
constexpr size_t kProbesPerBlock = 500;

// One field of a key: its length first, so that no text can run into the next.
std::string Field(const std::string& text) { return std::to_string(text.size()) + ":" + text; }

// The index key of a first pair; a Null code is told apart from every text.
std::string FirstPairKey(const std::string& key, const std::string* code) {
  return Field(key) + (code ? Field(*code) : "null");
}

// Every leading part of `code`, whole characters only.
void AddPrefixes(const std::string& code, std::set<std::string>& prefixes) {
  for (size_t end = 1; end <= code.size(); ++end) {
    if (end == code.size() || (static_cast<unsigned char>(code[end]) & 0xC0) != 0x80) {
      prefixes.insert(code.substr(0, end));
    }
  }
}

std::string QuotedList(const std::set<std::string>& values) {
  std::string list;
  for (const std::string& value : values) {
    if (!list.empty()) list += ", ";
    list += "'" + SqlText::Escape(value) + "'";
  }
  return list;
}

// BG_GetYSKZSJS2's rows for every record of the item and target group whose
// first pair the procedures' narrowing admits for one of the keys and codes,
// in BG_GetCtrlFactDatas's order.
std::string BlockStatement(const std::string& db, const std::string& itemCode,
                           const std::string& targetGroup, const std::set<std::string>& keys,
                           const std::set<std::string>& prefixes) {
  // Read inside a check's write transaction: on the server the records stay
  // locked until the postings commit, as the fact procedures lock them.
  const std::string facts = db + "..BG_CtrlFactDatas WITH (UPDLOCK, HOLDLOCK)";
  const std::string item = "cItemCode = '" + SqlText::Escape(itemCode) + "'";
  const std::string keyIn = "cCaliberKey1 IN (" + QuotedList(keys) + ") AND cCaliberKey1 <> ''";
  return "WITH Candidates AS (\n"
         "  SELECT * FROM " +
         facts + " WHERE " + item + " AND " + keyIn + " AND cCaliberCode1 IN (" +
         QuotedList(prefixes) +
         ")\n"
         "  UNION ALL SELECT * FROM " +
         facts + " WHERE " + item + " AND " + keyIn +
         " AND cCaliberCode1 IS NULL\n"
         "  UNION ALL SELECT * FROM " +
         facts + " WHERE " + item +
         " AND cCaliberKey1 = ''\n"
         "  UNION ALL SELECT * FROM " +
         facts + " WHERE " + item +
         " AND cCaliberKey1 IS NULL)\n"
         "SELECT f.cItemCode, f.cTargetCode, f.cCaliberKey1, f.cCaliberKey2, f.cCaliberKey3,\n"
         "  f.cCaliberCode1, f.cCaliberCode2, f.cCaliberCode3, f.cPeriod,\n"
         "  f.fPeriod1, f.fPeriod2, f.fPeriod3, f.fPeriod4, f.fPeriod5, f.fPeriod6,\n"
         "  f.fPeriod7, f.fPeriod8, f.fPeriod9, f.fPeriod10, f.fPeriod11, f.fPeriod12,\n"
         "  CAST(b.iPeriodType AS varchar(10)) AS designPeriod,\n"
         "  b.fPeriod1 AS Expr1, b.fPeriod2 AS Expr2, b.fPeriod3 AS Expr3, b.fPeriod4 AS Expr4,\n"
         "  b.fPeriod5 AS Expr5, b.fPeriod6 AS Expr6, b.fPeriod7 AS Expr7, b.fPeriod8 AS Expr8,\n"
         "  b.fPeriod9 AS Expr9, b.fPeriod10 AS Expr10, b.fPeriod11 AS Expr11, "
         "b.fPeriod12 AS Expr12\n"
         "FROM Candidates f\n"
         "LEFT JOIN " +
         db +
         "..BG_BudgetDatas b ON b.cItemCode = f.cItemCode\n"
         "  AND b.cTargetCode = substring(f.cTargetCode, 1, 1) + '1' + "
         "substring(f.cTargetCode, 3, 6)\n"
         "  AND b.cCaliberKey1 = f.cCaliberKey1 AND b.cCaliberCode1 = f.cCaliberCode1\n"
         "  AND b.cCaliberKey2 = f.cCaliberKey2 AND b.cCaliberCode2 = f.cCaliberCode2\n"
         "  AND b.cCaliberKey3 = f.cCaliberKey3 AND b.cCaliberCode3 = f.cCaliberCode3\n"
         "WHERE substring(f.cTargetCode, 6, 3) = '" +
         SqlText::Escape(targetGroup) +
         "'\n"
         "ORDER BY f.cCaliberKey1, f.cCaliberCode1, f.cCaliberKey2, f.cCaliberCode2,\n"
         "  f.cCaliberKey3, f.cCaliberCode3, f.cTargetCode";
}

}  // namespace

void DocumentFactRows::Plan(const std::string& budgetDatabase, const std::vector<Probe>& probes) {
  modGlobal::RequireDatabaseName(budgetDatabase);
  budgetDatabase_ = budgetDatabase;
  // Probes of one item and target group, each once, in blocks.
  std::unordered_map<std::string, std::vector<const Probe*>> pending;
  std::vector<std::string> order;
  std::unordered_set<std::string> seen;
  for (const Probe& probe : probes) {
    const std::string key = ProbeKey(probe);
    if (probeBlocks_.count(key) != 0 || !seen.insert(key).second) continue;
    const std::string group = Field(probe.itemCode) + Field(probe.targetGroup);
    std::vector<const Probe*>& list = pending[group];
    if (list.empty()) order.push_back(group);
    list.push_back(&probe);
  }
  for (const std::string& group : order) {
    const std::vector<const Probe*>& list = pending[group];
    for (size_t first = 0; first < list.size(); first += kProbesPerBlock) {
      const size_t end = std::min(list.size(), first + kProbesPerBlock);
      PlanBlock(std::vector<const Probe*>(list.begin() + first, list.begin() + end));
    }
  }
}

void DocumentFactRows::PlanBlock(const std::vector<const Probe*>& probes) {
  Block block;
  block.itemCode = probes.front()->itemCode;
  block.targetGroup = probes.front()->targetGroup;
  block.keys = {""};
  block.prefixes = {""};
  for (const Probe* probe : probes) {
    for (int n = 0; n < 3; ++n) {
      block.keys.insert(probe->key[n]);
      AddPrefixes(probe->code[n], block.prefixes);
    }
  }
  blocks_.push_back(std::move(block));
  const size_t index = blocks_.size() - 1;
  for (const Probe* probe : probes) probeBlocks_[ProbeKey(*probe)] = index;
  groupBlocks_[GroupKey(blocks_[index].itemCode, blocks_[index].targetGroup)].push_back(index);
}

void DocumentFactRows::Read(ado::Connection& cnn, size_t index) {
  Block& block = blocks_[index];
  // The lines are looked up in their order: the group's other blocks are done with.
  for (size_t other : groupBlocks_[GroupKey(block.itemCode, block.targetGroup)]) {
    if (other == index) continue;
    Block& done = blocks_[other];
    done.set = nullptr;
    done.layout = nullptr;
    done.calibers.clear();
    done.openRows.clear();
    done.byFirstPair.clear();
    done.byCalibers.clear();
  }
  // The rows are matched in memory as the data source matched them.
  folding_ =
      cnn.FoldsCaseBeyondAscii() ? CaliberCover::Folding::Unicode : CaliberCover::Folding::Ascii;
  block.set = std::make_shared<ado::RowSet>(cnn.ExecuteRows(BlockStatement(
      budgetDatabase_, block.itemCode, block.targetGroup, block.keys, block.prefixes)));
  IndexBlock(block);
}

void DocumentFactRows::IndexBlock(Block& block) const {
  const std::shared_ptr<const ado::RowSet>& set = block.set;
  if (set->RowCount() == 0) return;
  block.layout = std::make_shared<const FactRowLayout>(*set, true);
  const FactRowLayout& layout = *block.layout;
  block.calibers.resize(set->RowCount());
  for (size_t r = 0; r < set->RowCount(); ++r) {
    const Variant* row = set->values.data() + r * set->Width();
    Calibers& c = block.calibers[r];
    std::string exact;
    bool anyNull = false;
    for (int n = 0; n < 3; ++n) {
      c[n] = CaliberCover::StoredPair(row[layout.key[n]], row[layout.code[n]], folding_);
      exact += Field(c[n].key) + Field(c[n].code);
      anyNull = anyNull || c[n].keyNull || c[n].codeNull;
    }
    if (c[0].keyNull || c[0].key.empty()) {
      block.openRows.push_back(r);
    } else {
      block.byFirstPair[FirstPairKey(c[0].key, c[0].codeNull ? nullptr : &c[0].code)].push_back(r);
    }
    if (!anyNull) block.byCalibers[exact].push_back(r);
  }
}

bool DocumentFactRows::ControlRows(ado::Connection& cnn, const Probe& probe, Rows& rows) {
  auto found = probeBlocks_.find(ProbeKey(probe));
  if (found == probeBlocks_.end()) return false;
  if (!blocks_[found->second].set) Read(cnn, found->second);
  const Block& block = blocks_[found->second];
  rows = {block.set, {}, block.layout};
  Probe folded = probe;
  for (int n = 0; n < 3; ++n) {
    folded.key[n] = CaliberCover::Fold(probe.key[n], folding_);
    folded.code[n] = CaliberCover::Fold(probe.code[n], folding_);
  }
  // The procedure's narrowing: an open first pair, or one of the probe's keys
  // with a Null code or a code that leads one of the probe's codes.
  std::vector<size_t> candidates = block.openRows;
  std::set<std::string> prefixes{""};
  for (int n = 0; n < 3; ++n) AddPrefixes(folded.code[n], prefixes);
  std::set<std::string> keys(std::begin(folded.key), std::end(folded.key));
  auto add = [&](const std::string& indexKey) {
    auto hit = block.byFirstPair.find(indexKey);
    if (hit != block.byFirstPair.end()) {
      candidates.insert(candidates.end(), hit->second.begin(), hit->second.end());
    }
  };
  for (const std::string& key : keys) {
    if (key.empty()) continue;
    add(FirstPairKey(key, nullptr));
    for (const std::string& prefix : prefixes) add(FirstPairKey(key, &prefix));
  }
  std::sort(candidates.begin(), candidates.end());
  for (size_t r : candidates) {
    const Calibers& c = block.calibers[r];
    bool covers = true;
    for (int n = 0; n < 3 && covers; ++n) {
      covers = CaliberCover::Covers(c[n], folded.key, folded.code);
    }
    if (covers) rows.positions.push_back(r);
  }
  return true;
}

bool DocumentFactRows::BudgetRows(const Probe& probe, Rows& rows) const {
  auto found = groupBlocks_.find(GroupKey(probe.itemCode, probe.targetGroup));
  if (found == groupBlocks_.end()) return false;
  std::string exact;
  for (int n = 0; n < 3; ++n) {
    exact += Field(CaliberCover::Fold(probe.key[n], folding_)) +
             Field(CaliberCover::Fold(probe.code[n], folding_));
  }
  for (size_t index : found->second) {
    const Block& block = blocks_[index];
    if (!block.set) continue;
    auto hit = block.byCalibers.find(exact);
    if (hit == block.byCalibers.end()) continue;
    rows = {block.set, hit->second, block.layout};
    return true;
  }
  return false;
}

std::string DocumentFactRows::ProbeKey(const Probe& probe) {
  std::string key = Field(probe.itemCode) + Field(probe.targetGroup);
  for (int n = 0; n < 3; ++n) key += Field(probe.key[n]) + Field(probe.code[n]);
  return key;
}

std::string DocumentFactRows::GroupKey(const std::string& itemCode,
                                       const std::string& targetGroup) {
  return Field(CaliberCover::Fold(itemCode)) + Field(targetGroup);
}

}  // namespace corvane
