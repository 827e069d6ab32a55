#include "documents/DocumentFactRows.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>

#include "core/modGlobal.h"
#include "documents/CaliberCover.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"

namespace corvane {

namespace {

// Probes per statement: keeps the statement's lists of codes short, and the
// rows held (a few per probe) to what one result can hold without large
// allocations growing over and over.
constexpr size_t kProbesPerBlock = 500;

// One field of a key: its length first, so that no text can run into the next.
void AddField(std::string& key, std::string_view text) {
  key += std::to_string(text.size());
  key += ':';
  key += text;
}

// The key a planned block is found by its item: ASCII letters folded (Covers
// tells the item apart exactly).
std::string ItemKey(const std::string& itemCode) { return ado::TextFolding().Fold(itemCode); }

std::string Field(const std::string& text) {
  std::string key;
  AddField(key, text);
  return key;
}

// The end of a first pair's index key (after its group's and key's fields): a
// Null code is told apart from every text.
void AddFirstCode(std::string& indexKey, const std::string_view* code) {
  if (code) {
    AddField(indexKey, *code);
  } else {
    indexKey += "null";
  }
}

// Whether a code's leading part may end before byte `end`: not inside a character.
bool EndsCharacter(const std::string& code, size_t end) {
  return end == code.size() || (static_cast<unsigned char>(code[end]) & 0xC0) != 0x80;
}

// Every leading part of `code`, whole characters only.
void AddPrefixes(const std::string& code, std::set<std::string>& prefixes) {
  for (size_t end = 1; end <= code.size(); ++end) {
    if (EndsCharacter(code, end)) prefixes.insert(code.substr(0, end));
  }
}

std::string QuotedList(const std::vector<std::string>& values) {
  std::string list;
  for (const std::string& value : values) {
    if (!list.empty()) list += ", ";
    list += "'" + SqlText::Escape(value) + "'";
  }
  return list;
}

// The calibers of a probe, as a key.
std::string CalibersKey(const DocumentFactRows::Probe& probe) {
  std::string key;
  for (int n = 0; n < 3; ++n) {
    AddField(key, probe.key[n]);
    AddField(key, probe.code[n]);
  }
  return key;
}

// Texts in the order of an ascending ORDER BY under NOCASE, given folded:
// Null first, then bytes (a shorter text before a longer one it begins).
int CompareFolded(bool leftNull, const std::string& left, bool rightNull,
                  const std::string& right) {
  if (leftNull || rightNull) return static_cast<int>(rightNull) - static_cast<int>(leftNull);
  return left.compare(right);
}

// What a row is ordered by: BG_GetCtrlFactDatas's ORDER BY.
struct OrderKey {
  std::array<CaliberCover::Pair, 3> calibers;
  bool targetNull = false;
  std::string target;
};

bool Before(const OrderKey& left, const OrderKey& right) {
  for (int n = 0; n < 3; ++n) {
    const CaliberCover::Pair& a = left.calibers[n];
    const CaliberCover::Pair& b = right.calibers[n];
    int order = CompareFolded(a.keyNull, a.key, b.keyNull, b.key);
    if (order == 0) order = CompareFolded(a.codeNull, a.code, b.codeNull, b.code);
    if (order != 0) return order < 0;
  }
  return CompareFolded(left.targetNull, left.target, right.targetNull, right.target) < 0;
}

// BG_GetYSKZSJS2's rows for every record of the item in one of the target
// groups whose first pair the procedures' narrowing admits for one of the keys
// and codes; in BG_GetCtrlFactDatas's order when `serverOrders`, else in no
// particular order.
std::string BlockStatement(const std::string& db, const std::string& itemCode,
                           const std::vector<std::string>& groups,
                           const std::vector<std::string>& keys,
                           const std::vector<std::string>& prefixes, bool serverOrders) {
  // Read inside a check's write transaction: on the server the records stay
  // locked until the postings commit, as the fact procedures lock them.
  const std::string facts = db + "..BG_CtrlFactDatas WITH (UPDLOCK, HOLDLOCK)";
  const std::string item = "cItemCode = '" + SqlText::Escape(itemCode) + "'";
  // The empty key never passes the test after the list, yet each key in the list
  // costs a seek per code: it stands there only when there is no other, as a
  // list cannot be empty.
  std::vector<std::string> named;
  for (const std::string& key : keys) {
    if (!key.empty()) named.push_back(key);
  }
  const std::string keyIn =
      "cCaliberKey1 IN (" + QuotedList(named.empty() ? keys : named) + ") AND cCaliberKey1 <> ''";
  // On SQLite each row's row id too, which the write-back finds the row by.
  const std::string select = serverOrders ? "SELECT * FROM " : "SELECT rowid AS FactRowId, * FROM ";
  std::string statement =
      "WITH Candidates AS (\n"
      "  " +
      select + facts + " WHERE " + item + " AND " + keyIn + " AND cCaliberCode1 IN (" +
      QuotedList(prefixes) +
      ")\n"
      "  UNION ALL " +
      select + facts + " WHERE " + item + " AND " + keyIn +
      " AND cCaliberCode1 IS NULL\n"
      "  UNION ALL " +
      select + facts + " WHERE " + item +
      " AND cCaliberKey1 = ''\n"
      "  UNION ALL " +
      select + facts + " WHERE " + item +
      " AND cCaliberKey1 IS NULL)\n"
      "SELECT f.cItemCode, f.cTargetCode, f.cCaliberKey1, f.cCaliberKey2, f.cCaliberKey3,\n"
      "  f.cCaliberCode1, f.cCaliberCode2, f.cCaliberCode3, f.cPeriod,\n"
      "  f.fPeriod1, f.fPeriod2, f.fPeriod3, f.fPeriod4, f.fPeriod5, f.fPeriod6,\n"
      "  f.fPeriod7, f.fPeriod8, f.fPeriod9, f.fPeriod10, f.fPeriod11, f.fPeriod12,\n"
      "  CAST(b.iPeriodType AS varchar(10)) AS designPeriod,\n"
      "  b.fPeriod1 AS Expr1, b.fPeriod2 AS Expr2, b.fPeriod3 AS Expr3, b.fPeriod4 AS Expr4,\n"
      "  b.fPeriod5 AS Expr5, b.fPeriod6 AS Expr6, b.fPeriod7 AS Expr7, b.fPeriod8 AS Expr8,\n"
      "  b.fPeriod9 AS Expr9, b.fPeriod10 AS Expr10, b.fPeriod11 AS Expr11, "
      "b.fPeriod12 AS Expr12" +
      std::string(serverOrders ? "" : ", f.FactRowId") +
      "\n"
      "FROM Candidates f\n"
      "LEFT JOIN " +
      db +
      "..BG_BudgetDatas b ON b.cItemCode = f.cItemCode\n"
      "  AND b.cTargetCode = substring(f.cTargetCode, 1, 1) + '1' + "
      "substring(f.cTargetCode, 3, 6)\n"
      "  AND b.cCaliberKey1 = f.cCaliberKey1 AND b.cCaliberCode1 = f.cCaliberCode1\n"
      "  AND b.cCaliberKey2 = f.cCaliberKey2 AND b.cCaliberCode2 = f.cCaliberCode2\n"
      "  AND b.cCaliberKey3 = f.cCaliberKey3 AND b.cCaliberCode3 = f.cCaliberCode3\n"
      "WHERE substring(f.cTargetCode, 6, 3) IN (" +
      QuotedList(groups) + ")";
  if (serverOrders) {
    statement +=
        "\nORDER BY f.cCaliberKey1, f.cCaliberCode1, f.cCaliberKey2, f.cCaliberCode2,\n"
        "  f.cCaliberKey3, f.cCaliberCode3, f.cTargetCode";
  }
  return statement;
}

}  // namespace

void DocumentFactRows::Plan(const std::string& budgetDatabase, const std::vector<Probe>& probes) {
  modGlobal::RequireDatabaseName(budgetDatabase);
  budgetDatabase_ = budgetDatabase;
  // Probes of one item, each once, with the calibers' part of its key (held
  // by `seen`, whose elements stay where they are).
  std::unordered_map<std::string, std::vector<Planned>> pending;
  std::vector<std::string> order;
  std::unordered_set<std::string> seen;
  for (const Probe& probe : probes) {
    if (BlockFor(probe) != kNoBlock) continue;
    size_t calibersAt = 0;
    std::string key = ProbeKey(probe, calibersAt);
    auto [held, added] = seen.insert(std::move(key));
    if (!added) continue;
    std::vector<Planned>& list = pending[Field(probe.itemCode)];
    if (list.empty()) order.push_back(Field(probe.itemCode));
    list.push_back({&probe, std::string_view(*held).substr(calibersAt)});
  }
  // In blocks of about kProbesPerBlock probes, each block for every group its
  // probes name; the probes of one calibers (of a line) stay in one block.
  for (const std::string& item : order) {
    std::vector<Planned> block;
    std::unordered_set<std::string_view> calibers;
    for (const Planned& planned : pending[item]) {
      if (calibers.count(planned.calibers) == 0 && block.size() >= kProbesPerBlock) {
        PlanBlock(block);
        block.clear();
        calibers.clear();
      }
      calibers.insert(planned.calibers);
      block.push_back(planned);
    }
    PlanBlock(block);
  }
}

void DocumentFactRows::PlanBlock(const std::vector<Planned>& probes) {
  Block block;
  block.itemCode = probes.front().probe->itemCode;
  std::set<std::string> groups;
  std::set<std::string> keys{""};
  std::set<std::string> prefixes{""};
  for (const Planned& planned : probes) {
    const Probe& probe = *planned.probe;
    groups.insert(probe.targetGroup);
    for (int n = 0; n < 3; ++n) {
      keys.insert(probe.key[n]);
      AddPrefixes(probe.code[n], prefixes);
    }
  }
  block.groups.assign(groups.begin(), groups.end());
  block.keys.assign(keys.begin(), keys.end());
  block.prefixes.assign(prefixes.begin(), prefixes.end());
  blocks_.push_back(std::move(block));
  itemBlocks_[ItemKey(blocks_.back().itemCode)].push_back(blocks_.size() - 1);
}

void DocumentFactRows::Read(ado::Connection& cnn, size_t index) {
  Block& block = blocks_[index];
  // The lines are looked up in their order: the item's other blocks are done with.
  for (size_t other : itemBlocks_[ItemKey(block.itemCode)]) {
    if (other == index) continue;
    DropRows(blocks_[other]);
  }
  // The rows are matched in memory as the data source matched them, and
  // ordered as its collation orders them: the budget database's, whose
  // columns are compared.
  folding_ = cnn.Folding(budgetDatabase_);
  const bool server = folding_.BeyondAscii();
  block.set = std::make_shared<ado::RowSet>(cnn.ExecuteRows(BlockStatement(
      budgetDatabase_, block.itemCode, block.groups, block.keys, block.prefixes, server)));
  IndexBlock(block, server);
}

void DocumentFactRows::DropRows(Block& block) {
  // Emptied containers keep their storage: fresh ones give it back, so a long
  // document holds the index of one block per item, not of every block read.
  block.set = nullptr;
  block.layout = nullptr;
  block.order = std::vector<size_t>();
  block.calibers = std::vector<Calibers>();
  block.openRanks = RankIndex();
  block.byFirstPair = RankIndex();
  block.byCalibers = RankIndex();
}

void DocumentFactRows::IndexBlock(Block& block, bool ordered) const {
  const ado::RowSet& set = *block.set;
  const size_t count = set.RowCount();
  if (count == 0) return;
  block.layout = std::make_shared<const FactRowLayout>(set, true);
  const FactRowLayout& layout = *block.layout;
  std::vector<OrderKey> keys(count);
  for (size_t r = 0; r < count; ++r) {
    const Variant* row = set.values.data() + r * set.Width();
    OrderKey& key = keys[r];
    for (int n = 0; n < 3; ++n) {
      key.calibers[n] = CaliberCover::StoredPair(row[layout.key[n]], row[layout.code[n]], folding_);
    }
    key.targetNull = row[layout.target].IsNull();
    if (!key.targetNull) key.target = folding_.Fold(row[layout.target].ToString());
  }
  block.order.resize(count);
  for (size_t r = 0; r < count; ++r) block.order[r] = r;
  if (!ordered) {
    std::stable_sort(block.order.begin(), block.order.end(),
                     [&keys](size_t a, size_t b) { return Before(keys[a], keys[b]); });
  }
  block.calibers.reserve(count);
  block.byFirstPair.reserve(count);
  block.byCalibers.reserve(count);
  // One buffer per index key, reused row after row: a key is copied only
  // when the index first meets it.
  std::string first;
  std::string exact;
  std::string searched;
  for (size_t rank = 0; rank < count; ++rank) {
    const size_t r = block.order[rank];
    block.calibers.push_back(std::move(keys[r].calibers));
    const Calibers& c = block.calibers.back();
    const Variant& target = set.values[r * set.Width() + layout.target];
    if (target.IsNull()) continue;  // in no group
    const std::string group = GroupText(text::Mid(target.ToString(), 6, 3));
    bool anyNull = false;
    for (int n = 0; n < 3; ++n) anyNull = anyNull || c[n].keyNull || c[n].codeNull;
    if (c[0].keyNull || c[0].key.empty()) {
      block.openRanks[group].push_back(rank);
    } else {
      first.clear();
      AddField(first, group);
      AddField(first, c[0].key);
      // Found by the leading parts of a line's code, as a search finds it
      // (with its blanks); a code of blanks only is empty.
      std::string_view code = c[0].code;
      if (!code.empty() && c[0].codeBlanks > 0) {
        searched = c[0].SearchedCode();
        code = searched;
      }
      AddFirstCode(first, c[0].codeNull ? nullptr : &code);
      AddToIndex(block.byFirstPair, first, rank);
    }
    if (!anyNull) {
      ExactKey(group, c, exact);
      AddToIndex(block.byCalibers, exact, r);
    }
  }
}

void DocumentFactRows::AddToIndex(RankIndex& index, const std::string& key, size_t position) {
  auto found = index.find(key);
  if (found == index.end()) found = index.emplace(key, std::vector<size_t>()).first;
  found->second.push_back(position);
}

bool DocumentFactRows::ControlRows(ado::Connection& cnn, const Probe& probe, Rows& rows) {
  const size_t found = BlockFor(probe);
  if (found == kNoBlock) return false;
  if (!blocks_[found].set) Read(cnn, found);
  const Block& block = blocks_[found];
  rows = {block.set, {}, nullptr};
  Probe folded = probe;
  for (int n = 0; n < 3; ++n) {
    folded.key[n] = folding_.Fold(probe.key[n]);
    folded.code[n] = folding_.FoldKeepingBlanks(probe.code[n]);
  }
  // The procedure's narrowing: an open first pair, or one of the probe's keys
  // with a Null code or a code that leads one of the probe's codes.
  const std::string group = GroupText(probe.targetGroup);
  std::vector<size_t> candidates;
  auto open = block.openRanks.find(group);
  if (open != block.openRanks.end()) candidates = open->second;
  std::string head;
  std::string indexKey;
  auto add = [&](const std::string_view* code) {
    indexKey = head;
    AddFirstCode(indexKey, code);
    auto hit = block.byFirstPair.find(indexKey);
    if (hit != block.byFirstPair.end()) {
      candidates.insert(candidates.end(), hit->second.begin(), hit->second.end());
    }
  };
  for (int k = 0; k < 3; ++k) {
    const std::string& key = folded.key[k];
    if (key.empty() || std::find(folded.key, folded.key + k, key) != folded.key + k) continue;
    head = Field(group);
    AddField(head, key);
    add(nullptr);
    const std::string_view empty;
    add(&empty);
    for (const std::string& code : folded.code) {
      for (size_t end = 1; end <= code.size(); ++end) {
        const std::string_view prefix(code.data(), end);
        if (EndsCharacter(code, end)) add(&prefix);
      }
    }
  }
  // A leading part two codes share was looked up twice.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (size_t rank : candidates) {
    const Calibers& c = block.calibers[rank];
    bool covers = true;
    for (int n = 0; n < 3 && covers; ++n) {
      covers = CaliberCover::Covers(c[n], folded.key, folded.code);
    }
    if (covers) rows.positions.push_back(block.order[rank]);
  }
  if (!rows.positions.empty()) rows.layout = block.layout;
  return true;
}

bool DocumentFactRows::BudgetRows(const Probe& probe, Rows& rows) const {
  auto found = itemBlocks_.find(ItemKey(probe.itemCode));
  if (found == itemBlocks_.end()) return false;
  Calibers calibers;
  for (int n = 0; n < 3; ++n) {
    calibers[n].key = folding_.Fold(probe.key[n]);
    calibers[n].code = folding_.Fold(probe.code[n]);
  }
  std::string exact;
  ExactKey(GroupText(probe.targetGroup), calibers, exact);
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

bool DocumentFactRows::Covers(const Block& block, const Probe& probe) {
  const auto holds = [](const std::vector<std::string>& texts, const std::string& text) {
    return std::binary_search(texts.begin(), texts.end(), text);
  };
  if (block.itemCode != probe.itemCode || !holds(block.groups, probe.targetGroup)) return false;
  // A code among the prefixes comes with every leading part of it: it is
  // itself a leading part of a planned probe's code.
  for (int n = 0; n < 3; ++n) {
    if (!holds(block.keys, probe.key[n]) || !holds(block.prefixes, probe.code[n])) return false;
  }
  return true;
}

size_t DocumentFactRows::BlockFor(const Probe& probe) const {
  auto found = itemBlocks_.find(ItemKey(probe.itemCode));
  if (found == itemBlocks_.end()) return kNoBlock;
  size_t covering = kNoBlock;
  for (size_t index : found->second) {
    const Block& block = blocks_[index];
    if (!Covers(block, probe)) continue;
    if (block.set) return index;
    if (covering == kNoBlock) covering = index;
  }
  return covering;
}

std::string DocumentFactRows::ProbeKey(const Probe& probe, size_t& calibersAt) {
  std::string key = Field(probe.itemCode);
  AddField(key, probe.targetGroup);
  calibersAt = key.size();
  return key + CalibersKey(probe);
}

std::string DocumentFactRows::GroupText(const std::string& targetGroup) const {
  // The engine compares the group as a function's result, by its bytes; a
  // server by the column's collation.
  if (!folding_.BeyondAscii()) return targetGroup;
  return folding_.Fold(targetGroup);
}

void DocumentFactRows::ExactKey(const std::string& group, const Calibers& calibers,
                                std::string& key) {
  key.clear();
  AddField(key, group);
  for (const CaliberCover::Pair& pair : calibers) {
    AddField(key, pair.key);
    AddField(key, pair.code);
  }
}

}  // namespace corvane
