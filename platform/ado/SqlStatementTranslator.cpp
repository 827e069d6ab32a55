/*
 * Translates the token range of one statement into SQLite text in two phases. Before any output,
 * passes pair the parentheses, collect the names a leading with defines, mark locking hints for
 * skipping and mark which + become ||. These passes fill match_, skip_, concat_ and commonTables_,
 * all indexed by token index minus begin_. The output loop then walks the tokens with a stack of
 * Level states, one per parenthesis depth. It re-renders names, strings and symbols and adds LIMIT
 * where a level saw top.
 */
#include "platform/ado/SqlStatementTranslator.h"

#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/ado/SqliteError.h"

namespace corvane::ado {

namespace {

// Means "no index": CaseEnd returns it when no matching end is found, and match_ starts filled
// with it.
constexpr size_t kNone = static_cast<size_t>(-1);

bool IsDbo(const SqlNamePart& part) { return text::LCase(part.text) == "dbo"; }

// Accepts letters, digits, _ and any byte of 0x80 or above, but not a leading digit or empty text;
// RenderDatabase double-quotes anything else.
bool IsPlainIdentifier(const std::string& text) {
  if (text.empty() || (text[0] >= '0' && text[0] <= '9')) return false;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
              u == '_' || u >= 0x80;
    if (!ok) return false;
  }
  return true;
}

// Each embedded double quote is doubled, so a"b becomes "a""b".
std::string QuoteIdentifier(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string RenderPart(const SqlNamePart& part) {
  return part.quoted ? QuoteIdentifier(part.text) : part.text;
}

std::string RenderDatabase(const std::string& database) {
  return IsPlainIdentifier(database) ? database : QuoteIdentifier(database);
}

// The token text is the literal's value without quotes or N prefix, so the output is a plain '...'
// literal. Dates are normalized first, then each apostrophe is doubled.
std::string StringLiteral(const std::string& value) {
  std::string literal = "'";
  for (char c : SqlStatementTranslator::NormalizeDateText(value)) {
    if (c == '\'') literal += '\'';
    literal += c;
  }
  return literal + "'";
}

// + is left out because MarkConcatenation handles it separately; only + can become ||.
bool IsArithmetic(const SqlToken& token) {
  return token.IsSymbol("-") || token.IsSymbol("*") || token.IsSymbol("/") || token.IsSymbol("%");
}

// Words after which a parenthesis opens a group or subquery, not the
// arguments of a function.
bool IsKeywordBeforeGroup(const SqlToken& token) {
  // A listed word before ( counts as a plain operand, so the group after it is scanned as an
  // operand of its own and can make its chain text. Any other name before ( is a function call,
  // whose result is not a text operand.
  static const char* const kWords[] = {"select", "where",  "on",   "and",  "or",     "not",
                                       "in",     "exists", "when", "then", "else",   "like",
                                       "is",     "as",     "from", "join", "values", "between"};
  for (const char* word : kWords) {
    if (token.IsWord(word)) return true;
  }
  return false;
}

bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// The three side vectors hold one entry per token of the range. currentDatabase_ is lower-cased
// like the databases SplitDatabasePrefix returns.
SqlStatementTranslator::SqlStatementTranslator(const std::vector<SqlToken>& tokens, size_t begin,
                                               size_t end, const std::string& currentDatabase)
    : tokens_(tokens),
      begin_(begin),
      end_(end),
      currentDatabase_(text::LCase(currentDatabase)),
      match_(end - begin, kNone),
      concat_(end - begin, false),
      skip_(end - begin, false) {}

std::string SqlStatementTranslator::Translate() {
  // Order matters: later passes jump over groups using match_. The skip and concat marks must
  // exist before the loop reads them, except the marks TakeTop and FunctionName add for tokens
  // after the current one.
  MatchParentheses();
  CollectCommonTables();
  SkipTableHints();
  MarkConcatenation(begin_, end_);
  std::vector<Level> levels(1);
  std::string out;
  for (size_t i = begin_; i < end_; ++i) {
    if (skip_[i - begin_]) continue;
    const SqlToken& token = tokens_[i];
    // Each token carries the whitespace written before it, with comments folded to a blank. The
    // first output token drops its whitespace, and a skipped token's whitespace is lost along with
    // it.
    if (!out.empty()) out += token.space;
    Level& level = levels.back();
    // The "(" belongs to the outer level, so its expectTable is cleared: in from (select ...) s
    // the alias s after ")" is not taken as a table.
    if (token.IsSymbol("(")) {
      level.expectTable = false;
      out += "(";
      levels.emplace_back();
    } else if (token.IsSymbol(")")) {
      // A subquery's LIMIT goes inside its own parentheses before its level is dropped: (select
      // top 1 a from t) becomes (select a from t LIMIT 1), with t qualified.
      if (!level.limit.empty()) out += " LIMIT " + level.limit;
      levels.pop_back();
      out += ")";
    } else if (token.IsSymbol(",")) {
      // A comma announces another table only in a FROM list, not in a select list or an IN list.
      if (level.fromList) level.expectTable = true;
      out += ",";
    } else if (token.kind == SqlToken::Kind::Symbol && concat_[i - begin_]) {
      out += "||";
    } else if (token.kind == SqlToken::Kind::String) {
      out += StringLiteral(token.text);
    } else if (token.kind == SqlToken::Kind::Name) {
      out += RenderName(i, level);
    } else {
      out += token.text;
    }
  }
  // Only the outermost level is left here, since MatchParentheses fails on any imbalance before
  // the loop runs.
  if (!levels.front().limit.empty()) out += " LIMIT " + levels.front().limit;
  return out;
}

// `with name [(columns)] as (query) [, name ...]`: these names stand for the
// statement's own tables, not tables of the current database.
void SqlStatementTranslator::CollectCommonTables() {
  // Only a statement opening with with has common tables. The loop reads name [(columns)] as
  // (query) items separated by commas.
  if (!tokens_[begin_].IsWord("with")) return;
  size_t i = begin_ + 1;
  while (i < end_ && tokens_[i].kind == SqlToken::Kind::Name && tokens_[i].parts.size() == 1) {
    commonTables_.insert(text::LCase(tokens_[i].parts[0].text));
    ++i;
    // A column list is skipped whole by jumping past its matching ")".
    if (i < end_ && tokens_[i].IsSymbol("(")) i = match_[i - begin_] + 1;
    if (i >= end_ || !tokens_[i].IsWord("as")) Fail("with needs name as (query)");
    ++i;
    if (i >= end_ || !tokens_[i].IsSymbol("(")) Fail("with needs name as (query)");
    i = match_[i - begin_] + 1;
    // A query not followed by a comma ends the list; the main statement follows.
    if (i >= end_ || !tokens_[i].IsSymbol(",")) return;
    ++i;
  }
  // Reached when a name is missing, at the start or after a comma, as in with (select 1) or with q
  // as (...), 5.
  Fail("with needs name as (query)");
}

// `table [alias] with (updlock, holdlock)`: the server's locking hints. The
// engine locks whole files for a writer anyway, so they are dropped; a with
// holding anything else stays, to fail as it would.
void SqlStatementTranslator::SkipTableHints() {
  static const char* const kHints[] = {
      "holdlock", "nolock",   "nowait",       "paglock",         "readcommitted",
      "readpast", "rowlock",  "serializable", "readuncommitted", "repeatableread",
      "tablock",  "tablockx", "updlock",      "xlock",           "readcommittedlock"};
  auto isHint = [](const SqlToken& token) {
    for (const char* hint : kHints) {
      if (token.IsWord(hint)) return true;
    }
    return false;
  };
  // Starting one past begin_ keeps tokens_[i - 1] valid. The preceding name is the table or its
  // alias, which is what a hint list follows.
  for (size_t i = begin_ + 1; i + 1 < end_; ++i) {
    if (!tokens_[i].IsWord("with") || !tokens_[i + 1].IsSymbol("(") ||
        tokens_[i - 1].kind != SqlToken::Kind::Name) {
      continue;
    }
    const size_t close = match_[i + 1 - begin_];
    // Inside the parentheses, hints sit at even offsets from the with and commas at odd ones. In
    // with (updlock, holdlock), updlock is at i+2, the comma at i+3, holdlock at i+4 and ")" at
    // i+5. Empty parentheses count as no hints.
    bool hints = close > i + 2;
    for (size_t k = i + 2; k < close && hints; ++k) {
      hints = (k - i) % 2 == 0 ? isHint(tokens_[k]) : tokens_[k].IsSymbol(",");
    }
    if (!hints) continue;
    // The with, its parentheses and everything between them are dropped; the table name before
    // them stays.
    for (size_t k = i; k <= close; ++k) skip_[k - begin_] = true;
  }
}

// Each pair is recorded both ways, so a pass can jump forward from "(" or back from ")". A stray
// ")" or an unclosed "(" fails the statement.
void SqlStatementTranslator::MatchParentheses() {
  std::vector<size_t> open;
  for (size_t i = begin_; i < end_; ++i) {
    if (tokens_[i].IsSymbol("(")) {
      open.push_back(i);
    } else if (tokens_[i].IsSymbol(")")) {
      if (open.empty()) Fail("unbalanced parentheses");
      match_[open.back() - begin_] = i;
      match_[i - begin_] = open.back();
      open.pop_back();
    }
  }
  if (!open.empty()) Fail("unbalanced parentheses");
}

// An additive chain is a run of operands joined by + (or - * / %) at one
// parenthesis level; any other token ends it. The + of a chain become || when
// one of its operands is text: a string literal or a parenthesized text
// chain. Function calls, CASE and parenthesized groups are operands whose
// insides are chains of their own. Returns whether [begin, end) is exactly
// one text chain.
bool SqlStatementTranslator::MarkConcatenation(size_t begin, size_t end) {
  // plus holds the + positions of the current chain; they are marked only if the chain turns out
  // to contain text.
  std::vector<size_t> plus;
  size_t operands = 0;
  bool text = false;
  bool mixed = false;
  size_t chains = 0;
  bool lastChainText = false;
  bool interrupted = false;
  // Counts the finished chain, remembers whether it was text for the return value, and turns its +
  // into ||. A text chain that also used - * / % fails.
  auto closeChain = [&] {
    if (operands == 0) return;
    ++chains;
    lastChainText = text;
    if (text && !plus.empty()) {
      if (mixed) Fail("text concatenation mixed with arithmetic");
      for (size_t index : plus) concat_[index - begin_] = true;
    }
    plus.clear();
    operands = 0;
    text = mixed = false;
  };

  bool expectOperand = true;
  size_t i = begin;
  while (i < end) {
    const SqlToken& token = tokens_[i];
    if (!expectOperand) {
      if (token.IsSymbol("+")) {
        plus.push_back(i);
        expectOperand = true;
        ++i;
      } else if (IsArithmetic(token)) {
        mixed = true;
        expectOperand = true;
        ++i;
      } else {
        // Any other token ends the chain without being consumed and is read again as the first
        // operand of the next chain. This makes keywords such as select and from one-operand
        // chains of their own.
        closeChain();
        expectOperand = true;
      }
      continue;
    }
    // In operand position, + or - is a sign and the operand still follows, so -x counts as one
    // operand.
    if (token.IsSymbol("+") || token.IsSymbol("-")) {  // a sign
      ++i;
      continue;
    }
    size_t next = i + 1;
    bool operandIsText = false;
    if (token.kind == SqlToken::Kind::String) {
      operandIsText = true;
    } else if (token.IsSymbol("(")) {
      size_t close = match_[i - begin_];
      // A group is a text operand only if its inside is exactly one text chain. ('a' + b)
      // qualifies; ('a' = b) does not, because "=" interrupts it.
      operandIsText = MarkConcatenation(i + 1, close);
      next = close + 1;
    } else if (token.IsWord("case") && CaseEnd(i, end) != kNone) {
      size_t caseEnd = CaseEnd(i, end);
      MarkConcatenation(i + 1, caseEnd);
      next = caseEnd + 1;
    } else if (token.kind == SqlToken::Kind::Name && !IsKeywordBeforeGroup(token) && i + 1 < end &&
               tokens_[i + 1].IsSymbol("(")) {
      // The call's arguments are scanned as chains of their own, but the call is not a text
      // operand. In len(x) + 'a' the chain becomes text only through 'a'.
      size_t close = match_[i + 1 - begin_];
      MarkConcatenation(i + 2, close);
      next = close + 1;
    } else if (token.kind == SqlToken::Kind::Symbol) {
      // Any other symbol, such as "=", "," or "<=", ends the chain and is consumed. After that the
      // range can no longer count as one text chain.
      closeChain();
      interrupted = true;
      ++i;
      continue;
    }
    ++operands;
    text = text || operandIsText;
    expectOperand = false;
    i = next;
  }
  closeChain();
  // The inside of ('a' + 'b') is one chain, uninterrupted and text, so the group counts as text.
  // The inside of ('a', 'b') holds two chains and an interruption.
  return chains == 1 && !interrupted && lastChainText;
}

// Counts case and end words from caseIndex, jumping over parenthesized groups so that words inside
// a subquery are not counted. Returns the end that brings the depth back to zero.
size_t SqlStatementTranslator::CaseEnd(size_t caseIndex, size_t end) const {
  int depth = 0;
  for (size_t i = caseIndex; i < end; ++i) {
    if (tokens_[i].IsSymbol("(")) {
      i = match_[i - begin_];
    } else if (tokens_[i].IsWord("case")) {
      ++depth;
    } else if (tokens_[i].IsWord("end") && --depth == 0) {
      return i;
    }
  }
  return kNone;
}

std::string SqlStatementTranslator::RenderName(size_t index, Level& level) {
  const SqlToken& token = tokens_[index];
  // Keywords are output as written and only update the level's state, so from or where is never
  // rendered as a table.
  if (OnKeyword(index, level)) return token.text;
  // expectTable covers exactly one name, so in from t a the alias a falls through to ColumnName.
  if (level.expectTable) {
    level.expectTable = false;
    return TableName(token);
  }
  const SqlToken* next = Next(index);
  if (next != nullptr && next->IsSymbol("(")) return FunctionName(index);
  return ColumnName(token);
}

// Keeps the clause state of the level: which names are tables, where a comma
// lists another table, where `top` and unions stand. False for any other name.
bool SqlStatementTranslator::OnKeyword(size_t index, Level& level) {
  const SqlToken& token = tokens_[index];
  const SqlToken* next = Next(index);
  // A select resets the level, so a nested or compound select starts with no pending table.
  if (token.IsWord("select")) {
    level.expectTable = false;
    level.fromList = false;
    TakeTop(index, level);
  } else if (token.IsWord("from")) {
    level.expectTable = true;
    level.fromList = true;
  } else if (token.IsWord("join") || token.IsWord("update") || token.IsWord("into")) {
    level.expectTable = true;
  } else if (token.IsWord("insert")) {
    // In insert into t, the into sets expectTable. In insert t, written without into, it is set
    // here. delete from works the same way.
    level.expectTable = next == nullptr || !next->IsWord("into");
  } else if (token.IsWord("delete")) {
    level.expectTable = next == nullptr || !next->IsWord("from");
  } else if (token.IsWord("where") || token.IsWord("group") || token.IsWord("order") ||
             token.IsWord("having") || token.IsWord("set") || token.IsWord("values")) {
    level.expectTable = false;
    level.fromList = false;
  } else if (token.IsWord("union") || token.IsWord("except") || token.IsWord("intersect")) {
    // A top before a union at the same level has no single LIMIT to become, so it is refused.
    // compound makes TakeTop refuse a top in a later select.
    if (!level.limit.empty()) Fail("Top in a union");
    level.compound = true;
    level.fromList = false;
  } else {
    return false;
  }
  return true;
}

// `select [all|distinct] top n` or `top (n)`: the tokens are dropped and the
// level ends with LIMIT n.
void SqlStatementTranslator::TakeTop(size_t selectIndex, Level& level) {
  // Reads ahead of the output loop: the tokens from top to the number, or to its ")", are marked
  // in skip_ before the loop reaches them. select distinct top (5) a leaves select distinct a with
  // limit "5".
  size_t i = selectIndex + 1;
  if (i < end_ && (tokens_[i].IsWord("distinct") || tokens_[i].IsWord("all"))) ++i;
  if (i >= end_ || !tokens_[i].IsWord("top")) return;
  // A second top at a level that already has a limit is refused as well.
  if (level.compound || !level.limit.empty()) Fail("Top in a union");
  size_t top = i++;
  bool parenthesized = i < end_ && tokens_[i].IsSymbol("(");
  if (parenthesized) ++i;
  if (i >= end_ || tokens_[i].kind != SqlToken::Kind::Number || !IsDigits(tokens_[i].text)) {
    Fail("Top needs a whole number");
  }
  level.limit = tokens_[i].text;
  if (parenthesized) {
    if (i + 1 >= end_ || !tokens_[i + 1].IsSymbol(")")) Fail("Top needs a whole number");
    ++i;
  }
  // top n percent and top n with ties have no LIMIT form, so they fail.
  if (i + 1 < end_ && (tokens_[i + 1].IsWord("percent") || tokens_[i + 1].IsWord("with"))) {
    Fail("Top with percent or ties");
  }
  for (size_t k = top; k <= i; ++k) skip_[k - begin_] = true;
}

std::string SqlStatementTranslator::TableName(const SqlToken& token) const {
  std::string database;
  size_t first = 0;
  // A prefixed name must end right after its prefix: db..t is a table, db..t.c is not.
  if (SplitDatabasePrefix(token.parts, database, first)) {
    if (token.parts.size() != first + 1) Fail("unexpected table name " + token.text);
    return Qualify(database.empty() ? currentDatabase_ : database, token.parts[first]);
  }
  if (token.parts.size() != 1) Fail("table name with an unknown schema: " + token.text);
  // A name defined by the with clause stays unqualified; any other single name gets the current
  // database, or stays bare when that is empty.
  if (commonTables_.count(text::LCase(token.parts[0].text)) > 0) {
    return RenderPart(token.parts[0]);
  }
  return Qualify(currentDatabase_, token.parts[0]);
}

std::string SqlStatementTranslator::ColumnName(const SqlToken& token) const {
  std::string database;
  size_t first = 0;
  // Without a prefix, a column is copied part by part with brackets turned into double quotes, so
  // [a b].c becomes "a b".c.
  if (!SplitDatabasePrefix(token.parts, database, first)) {
    std::string name;
    for (size_t i = 0; i < token.parts.size(); ++i) {
      if (i > 0) name += ".";
      name += RenderPart(token.parts[i]);
    }
    return name;
  }
  // db..t.col splits into database db and first 2, leaving two parts and producing db.t.col.
  size_t rest = token.parts.size() - first;
  if (rest == 1) return TableName(token);  // a table outside the clauses tracked above
  if (rest != 2) Fail("unexpected column name " + token.text);
  const SqlNamePart& table = token.parts[first];
  const SqlNamePart& column = token.parts[first + 1];
  // SQLite's `t.*` takes no database.
  if (column.text == "*" && !column.quoted) return RenderPart(table) + ".*";
  return Qualify(database.empty() ? currentDatabase_ : database, table) + "." + RenderPart(column);
}

// Functions are global in SQLite: `dbo.f()` and `db.dbo.f()` are `f()`.
std::string SqlStatementTranslator::FunctionName(size_t index) {
  const SqlToken& token = tokens_[index];
  std::string database;
  size_t first = 0;
  // A prefixed function name must end at the function. An unprefixed dotted name followed by "("
  // is rendered as a column instead.
  if (SplitDatabasePrefix(token.parts, database, first)) {
    if (token.parts.size() != first + 1) Fail("unexpected function name " + token.text);
  } else if (token.parts.size() != 1) {
    return ColumnName(token);
  }
  const SqlNamePart& name = token.parts[first];
  // A quoted function name passes through without the renames below.
  if (name.quoted) return RenderPart(name);
  std::string lower = text::LCase(name.text);
  if (lower == "isnull") return "ifnull";
  if (lower == "len") return "length";
  // Only the empty call getdate() is replaced. Its "(" and ")" are skipped so that the replacement
  // text stands alone.
  if (lower == "getdate" && index + 2 < end_ && tokens_[index + 2].IsSymbol(")")) {
    skip_[index + 1 - begin_] = true;
    skip_[index + 2 - begin_] = true;
    return "datetime('now','localtime')";
  }
  return name.text;
}

std::string SqlStatementTranslator::Qualify(const std::string& database,
                                            const SqlNamePart& part) const {
  // An empty part fails here. An empty database yields the bare part, which happens when the
  // current database is empty.
  if (part.text.empty()) Fail("empty name");
  if (database.empty()) return RenderPart(part);
  return RenderDatabase(database) + "." + RenderPart(part);
}

const SqlToken* SqlStatementTranslator::Next(size_t index) const {
  return index + 1 < end_ ? &tokens_[index + 1] : nullptr;
}

void SqlStatementTranslator::Fail(const std::string& reason) const {
  RaiseUntranslatable(tokens_, begin_, end_, reason);
}

bool SqlStatementTranslator::SplitDatabasePrefix(const std::vector<SqlNamePart>& parts,
                                                 std::string& database, size_t& first) {
  // The first form needs three or more parts with an empty or dbo second part: db..t, db.dbo.t,
  // ..t and .dbo.t. An empty first part gives database "", the current one.
  if (parts.size() >= 3 && (parts[1].text.empty() || IsDbo(parts[1]))) {
    database = text::LCase(parts[0].text);
    first = 2;
    return true;
  }
  // The second form is dbo.x, which also means the current database.
  if (parts.size() >= 2 && IsDbo(parts[0])) {
    database.clear();
    first = 1;
    return true;
  }
  return false;
}

void SqlStatementTranslator::RaiseUntranslatable(const std::vector<SqlToken>& tokens, size_t begin,
                                                 size_t end, const std::string& reason) {
  // Enough tokens for the error's first words.
  constexpr size_t kTokens = 12;
  std::string statement;
  // Joins at most twelve tokens with single spaces, whatever the original spacing. String tokens
  // get their apostrophes back, without doubling the ones inside.
  for (size_t i = begin; i < end && i < begin + kTokens; ++i) {
    if (i > begin) statement += " ";
    if (tokens[i].kind == SqlToken::Kind::String) {
      statement += "'" + tokens[i].text + "'";
    } else {
      statement += tokens[i].text;
    }
  }
  RaiseStatementError("Cannot translate to SQLite: " + reason, statement);
}

// The server compares date columns with texts such as '2026-3-5'; the
// database holds dates as zero-padded ISO text, which only compares right
// against the same form.
std::string SqlStatementTranslator::NormalizeDateText(const std::string& text) {
  // Uses the same prechecks as SqlServerLiterals::UnambiguousDate, then ParseDate decides:
  // '2026-3-5' becomes '2026-03-05', while '2026-02-30' is returned unchanged.
  if (text.size() < 8 || (text[4] != '-' && text[4] != '/') || text.back() == ' ') return text;
  for (size_t i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return text;
  }
  double serial = 0;
  return ParseDate(text, serial) ? DateText(serial) : text;
}

}  // namespace corvane::ado
