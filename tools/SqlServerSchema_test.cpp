// The SQL Server scripts (schema/sqlserver) against the embedded schema (schema/*.sql): the
// same tables, views, columns, keys, indexes and procedures, with types that hold the same
// values.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ado/SqlTokenizer.h"
#include "tools/SqlServerSetup.h"

namespace corvane::tools {
namespace {

namespace fs = std::filesystem;
using ado::SqlToken;
using ado::SqlTokenizer;

// Lower-cases byte by byte, passing each char through unsigned char so that bytes above 127 do not
// reach std::tolower as negative values. Names on both sides are compared in this form.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string, and
// ServerSchema reports an empty script as a failure.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One column as either side declares it. Width is only ever filled from the T-SQL side, because
// SQLite keeps no size.
struct Column {
  std::string name;
  std::string type;   // lower-cased, size removed
  std::string width;  // "50", "max", "" when none is given
  bool notNull = false;
  bool identity = false;
};

// The columns keep their declared order, because the test pairs the two sides' columns by
// position. The key lists its columns in key order.
struct Relation {  // a table or a view
  std::string name;
  bool view = false;
  std::vector<Column> columns;
  std::vector<std::string> primaryKey;  // lower-cased
};

// Partial is set for a SQLite partial index or for a T-SQL index followed by a WHERE filter.
struct Index {
  std::string name;
  std::string table;                 // lower-cased
  std::vector<std::string> columns;  // lower-cased; "" for an expression
  bool partial = false;
};

// The parameters come from the store table's cParameters text on the embedded side and from the
// CREATE PROCEDURE header on the T-SQL side. Only the T-SQL side fills the body, and the lock test
// tokenizes that body.
struct Procedure {
  std::string name;
  std::vector<std::pair<std::string, std::string>> parameters;  // lower-cased name, type
  std::string body;                                             // T-SQL only
};

// One database's objects, keyed by lower-cased name.
struct Schema {
  // Lower-cased keys let the same object match across both sides even when its name is cased
  // differently.
  std::map<std::string, Relation> relations;
  std::map<std::string, Index> indexes;
  std::map<std::string, Procedure> procedures;
  std::set<std::string> functions;
};

// ---- the embedded schema, as SQLite reads it --------------------------------------------

// The embedded engine's store of procedures: on SQL Server they are procedures of their own.
constexpr const char* kProcedureTable = "corvane_procedures";

using Rows = std::vector<std::vector<std::string>>;

// Returns every column of every row as text, with Null as "". A statement that fails to prepare is
// reported and leaves raw null, so the loop is skipped and no rows come back.
Rows Query(sqlite3* db, const std::string& sql) {
  Rows rows;
  sqlite3_stmt* raw = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr), SQLITE_OK) << sql;
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
  while (raw != nullptr && sqlite3_step(raw) == SQLITE_ROW) {
    auto& row = rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(raw); ++i) {
      const unsigned char* text = sqlite3_column_text(raw, i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
  }
  return rows;
}

Schema EmbeddedSchema(const std::vector<std::string>& scripts) {
  sqlite3* raw = nullptr;
  sqlite3_open(":memory:", &raw);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  for (const std::string& script : scripts) {
    const std::string text = ReadText(fs::path(CORVANE_SOURCE_DIR) / "schema" / script);
    EXPECT_EQ(sqlite3_exec(raw, text.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << script << ": " << sqlite3_errmsg(raw);
  }
  Schema schema;
  for (const auto& object : Query(raw,
                                  "SELECT type, name, tbl_name, sql FROM sqlite_master "
                                  "WHERE name NOT LIKE 'sqlite_%'")) {
    const std::string& type = object[0];
    const std::string& name = object[1];
    // The procedure store is a table only on the embedded side, so leaving it out keeps the two
    // sides' table sets comparable.
    if (Lower(name) == kProcedureTable) continue;
    if (type == "table" || type == "view") {
      Relation relation{name, type == "view", {}, {}};
      std::map<int, std::string> key;
      for (const auto& column : Query(raw, "PRAGMA table_info(\"" + name + "\")")) {
        // The sixth table_info column is the column's 1-based position in the primary key, and 0
        // when the column is not in the key.
        const bool pk = column[5] != "0";
        // Any key column of a table whose SQL mentions AUTOINCREMENT counts as identity. With the
        // usual single INTEGER PRIMARY KEY AUTOINCREMENT, that is exactly one column.
        const bool autoincrement =
            pk && Lower(object[3]).find("autoincrement") != std::string::npos;
        relation.columns.push_back(
            Column{column[1], Lower(column[2]), "", column[3] == "1", autoincrement});
        // Keying by key position puts the later loop's output in key order, whatever order the
        // columns are declared in.
        if (pk) key[std::stoi(column[5])] = Lower(column[1]);
      }
      for (const auto& [position, column] : key) relation.primaryKey.push_back(column);
      schema.relations[Lower(name)] = relation;
    } else if (type == "index") {
      Index index{name, Lower(object[2]), {}, false};
      for (const auto& column : Query(raw, "PRAGMA index_info(\"" + name + "\")")) {
        // For a column of an expression, index_info gives a Null name, which Query turns into "".
        // That "" is the marker the index test looks for.
        index.columns.push_back(Lower(column[2]));
      }
      // The fifth index_list column is the partial flag. The list covers every index of the table,
      // so only the entry with this index's name is used.
      for (const auto& listed : Query(raw, "PRAGMA index_list(\"" + object[2] + "\")")) {
        if (listed[1] == name) index.partial = listed[4] == "1";
      }
      schema.indexes[Lower(name)] = index;
    }
  }
  // Only scripts that create the store table have embedded procedures, so the query against it is
  // not run otherwise.
  if (!Query(raw, "SELECT name FROM sqlite_master WHERE name = 'corvane_procedures'").empty()) {
    for (const auto& row : Query(raw, "SELECT cName, cParameters FROM corvane_procedures")) {
      Procedure procedure{row[0], {}, ""};
      std::istringstream declarations(row[1]);
      std::string declaration;
      // cParameters is split at commas, and each piece is read as a name word followed by a type
      // word, with any size cut off. For example, "@cItemCode nvarchar(50), @iPeriod smallint"
      // gives (@citemcode, nvarchar) and (@iperiod, smallint).
      while (std::getline(declarations, declaration, ',')) {
        std::istringstream words(declaration);
        std::string name, type;
        words >> name >> type;
        procedure.parameters.emplace_back(Lower(name), Lower(type.substr(0, type.find('('))));
      }
      schema.procedures[Lower(row[0])] = procedure;
    }
  }
  return schema;
}

// ---- the SQL Server scripts, read with the T-SQL tokenizer ------------------------------

// Reads the tokens of one statement from `at` on.
class Statement {
 public:
  // Holds a reference to the token vector, so a Statement must not outlive the tokens it reads.
  Statement(const std::vector<SqlToken>& tokens, size_t at) : tokens_(tokens), at_(at) {}

  bool AtEnd() const { return at_ >= tokens_.size(); }
  // Peek and Next do not check bounds, so callers test AtEnd first.
  const SqlToken& Peek() const { return tokens_[at_]; }
  const SqlToken& Next() { return tokens_[at_++]; }
  bool TakeWord(const char* word) {
    if (AtEnd() || !Peek().IsWord(word)) return false;
    ++at_;
    return true;
  }
  bool TakeSymbol(const char* symbol) {
    if (AtEnd() || !Peek().IsSymbol(symbol)) return false;
    ++at_;
    return true;
  }
  // The last part of a dotted name: "BG_Item" of dbo.BG_Item.
  std::string Name() {
    const SqlToken& token = Next();
    return token.kind == SqlToken::Kind::Name ? token.parts.back().text : token.text;
  }
  // The items of a parenthesized, comma-separated list, each as its tokens.
  std::vector<std::vector<SqlToken>> List() {
    std::vector<std::vector<SqlToken>> items(1);
    EXPECT_TRUE(TakeSymbol("("));
    int depth = 1;
    while (!AtEnd()) {
      const SqlToken& token = Next();
      if (token.IsSymbol("(")) ++depth;
      if (token.IsSymbol(")") && --depth == 0) break;
      if (depth == 1 && token.IsSymbol(",")) {
        items.emplace_back();
      } else {
        items.back().push_back(token);
      }
    }
    return items;
  }
  size_t Position() const { return at_; }

 private:
  const std::vector<SqlToken>& tokens_;
  size_t at_;
};

bool HasWords(const std::vector<SqlToken>& tokens, const char* first, const char* second) {
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].IsWord(first) && tokens[i + 1].IsWord(second)) return true;
  }
  return false;
}

// Takes only the first token of each item, so "col DESC" yields "col".
std::vector<std::string> NamesOf(const std::vector<std::vector<SqlToken>>& items) {
  std::vector<std::string> names;
  for (const auto& item : items) names.push_back(Lower(item.front().parts.back().text));
  return names;
}

// A list item that opens with PRIMARY or CONSTRAINT is a table-level key: the names between its
// first parentheses are added to the key in order. Any other item is a column with its name, its
// type word and an optional width. An inline PRIMARY KEY appends that column to the key.
void ReadTable(Statement& statement, Schema& schema) {
  Relation table{statement.Name(), false, {}, {}};
  for (const auto& item : statement.List()) {
    if (item.front().IsWord("primary") || item.front().IsWord("constraint")) {
      size_t open = 0;
      while (!item[open].IsSymbol("(")) ++open;
      for (size_t i = open + 1; i < item.size() && !item[i].IsSymbol(")"); ++i) {
        if (!item[i].IsSymbol(",")) table.primaryKey.push_back(Lower(item[i].parts.back().text));
      }
      continue;
    }
    Column column{item[0].parts.back().text, Lower(item[1].text), "", false, false};
    // The token after "(" is the size, so nvarchar(max) gives "max" and nvarchar(50) gives "50".
    if (item.size() > 3 && item[2].IsSymbol("(")) column.width = Lower(item[3].text);
    column.notNull = HasWords(item, "not", "null");
    column.identity = std::any_of(item.begin(), item.end(),
                                  [](const SqlToken& t) { return t.IsWord("identity"); });
    if (HasWords(item, "primary", "key")) table.primaryKey.push_back(Lower(column.name));
    table.columns.push_back(column);
  }
  schema.relations[Lower(table.name)] = table;
}

// The parenthesized list after a view's name gives only column names. Types stay empty, which is
// why the test skips type checks for views.
void ReadView(Statement& statement, Schema& schema) {
  Relation view{statement.Name(), true, {}, {}};
  for (const auto& item : statement.List()) {
    Column column;
    column.name = item.front().text;
    view.columns.push_back(column);
  }
  schema.relations[Lower(view.name)] = view;
}

void ReadIndex(Statement& statement, Schema& schema) {
  Index index{statement.Name(), "", {}, false};
  EXPECT_TRUE(statement.TakeWord("on")) << index.name;
  index.table = Lower(statement.Name());
  index.columns = NamesOf(statement.List());
  // The index counts as filtered only when WHERE comes straight after its column list.
  index.partial = statement.TakeWord("where");
  schema.indexes[Lower(index.name)] = index;
}

// Scans the header up to AS, recording each variable token together with the single token after it
// as its type. Sizes, defaults and other tokens that are not variables are passed over. The body
// is the batch text from the end of the AS token on.
void ReadProcedure(Statement& statement, const std::string& batch, Schema& schema) {
  Procedure procedure{statement.Name(), {}, ""};
  while (!statement.AtEnd() && !statement.Peek().IsWord("as")) {
    const SqlToken& name = statement.Next();
    if (name.kind != SqlToken::Kind::Variable) continue;
    procedure.parameters.emplace_back(Lower(name.text), Lower(statement.Next().text));
  }
  if (!statement.AtEnd()) procedure.body = batch.substr(statement.Peek().end);
  schema.procedures[Lower(procedure.name)] = procedure;
}

// Every CREATE word anywhere in a batch is read, not just one at the batch's start. Any CREATE of
// a kind not handled here fails the test, with the line where that batch begins.
Schema ServerSchema(const std::vector<std::string>& scripts) {
  Schema schema;
  for (const std::string& script : scripts) {
    const std::string text = ReadText(fs::path(CORVANE_SOURCE_DIR) / "schema/sqlserver" / script);
    EXPECT_FALSE(text.empty()) << script;
    for (const SqlServerSetup::Batch& batch : SqlServerSetup::SplitBatches(text)) {
      const std::vector<SqlToken> tokens = SqlTokenizer::Tokenize(batch.text);
      for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("create")) continue;
        Statement statement(tokens, i + 1);
        // Allows CREATE UNIQUE INDEX to be read in the same way as a plain index.
        statement.TakeWord("unique");
        if (statement.TakeWord("table")) {
          ReadTable(statement, schema);
        } else if (statement.TakeWord("view")) {
          ReadView(statement, schema);
        } else if (statement.TakeWord("index")) {
          ReadIndex(statement, schema);
        } else if (statement.TakeWord("procedure") || statement.TakeWord("proc")) {
          ReadProcedure(statement, batch.text, schema);
        } else if (statement.TakeWord("function")) {
          schema.functions.insert(Lower(statement.Name()));
        } else {
          ADD_FAILURE() << script << ": an unexpected CREATE at line " << batch.line;
        }
      }
    }
  }
  return schema;
}

// ---- the comparison ------------------------------------------------------------------

struct Database {
  // The name is used only in failure messages. The embedded scripts lie under schema/, and the
  // server scripts come from SqlServerSetup in the order it lists them.
  const char* name;
  std::vector<std::string> embedded;
  std::vector<std::string> server;
};

const std::vector<Database>& Databases() {
  static const std::vector<Database> databases = {
      {"account", {"account.sql"}, SqlServerSetup::AccountScripts()},
      {"budget", {"budget.sql", "procedures_budget.sql"}, SqlServerSetup::BudgetScripts()},
      {"system", {"system.sql"}, SqlServerSetup::SystemScripts()},
  };
  return databases;
}

// The SQL Server types that hold what a column of a declared SQLite type holds.
bool Compatible(const std::string& sqlite, const std::string& server) {
  static const std::map<std::string, std::set<std::string>> kinds = {
      {"text", {"nvarchar", "nchar"}},
      {"integer", {"int", "smallint", "bigint", "tinyint"}},
      {"bit", {"bit"}},
      {"float", {"float"}},
      {"real", {"float", "real"}},
      {"datetime", {"datetime", "datetime2"}},
      {"timestamp", {"datetime", "datetime2"}},  // SQL Server's timestamp is a row version
  };
  auto kind = kinds.find(sqlite);
  return kind != kinds.end() && kind->second.count(server) > 0;
}

// Bytes a key column takes at most in SQL Server.
int KeyBytes(const Column& column) {
  if (column.type == "nvarchar" || column.type == "nchar") return 2 * std::stoi(column.width);
  if (column.type == "bigint" || column.type == "float" || column.type == "datetime") return 8;
  return 4;
}

// Matches names without regard to case and returns nullptr when no column has the name.
const Column* Find(const Relation& relation, const std::string& name) {
  for (const Column& column : relation.columns) {
    if (Lower(column.name) == Lower(name)) return &column;
  }
  return nullptr;
}

TEST(SqlServerSchemaTest, EveryTableViewAndColumnIsOnBothSidesWithCompatibleTypes) {
  for (const Database& database : Databases()) {
    const Schema embedded = EmbeddedSchema(database.embedded);
    const Schema server = ServerSchema(database.server);
    ASSERT_FALSE(embedded.relations.empty()) << database.name;
    std::set<std::string> embeddedNames, serverNames;
    for (const auto& [name, relation] : embedded.relations) embeddedNames.insert(name);
    for (const auto& [name, relation] : server.relations) serverNames.insert(name);
    EXPECT_EQ(embeddedNames, serverNames) << database.name;

    for (const auto& [name, relation] : embedded.relations) {
      auto other = server.relations.find(name);
      if (other == server.relations.end()) continue;
      const Relation& tsql = other->second;
      const std::string where = std::string(database.name) + "." + relation.name;
      EXPECT_EQ(relation.view, tsql.view) << where;
      // Stops this test on a count mismatch, because the loop below pairs columns by index and
      // would read past the shorter list.
      ASSERT_EQ(relation.columns.size(), tsql.columns.size()) << where;
      for (size_t i = 0; i < relation.columns.size(); ++i) {
        const Column& column = relation.columns[i];
        const Column& mirrored = tsql.columns[i];
        const std::string at = where + "." + column.name;
        EXPECT_EQ(column.name, mirrored.name) << where << ": the same columns in the same order";
        if (relation.view) continue;
        EXPECT_TRUE(Compatible(column.type, mirrored.type))
            << at << ": " << column.type << " as " << mirrored.type;
        if (mirrored.type == "nvarchar") {
          EXPECT_FALSE(mirrored.width.empty()) << at;
        }
        EXPECT_EQ(column.identity, mirrored.identity) << at;
        const bool key = std::count(relation.primaryKey.begin(), relation.primaryKey.end(),
                                    Lower(column.name)) > 0;
        // SQL Server keys admit no Null; elsewhere Null is allowed exactly where it is.
        EXPECT_EQ(key || column.notNull, mirrored.notNull) << at;
      }
      EXPECT_EQ(relation.primaryKey, tsql.primaryKey) << where;
      int keyBytes = 0;
      // Sums the key columns' sizes. For example, two nvarchar(50) key columns and an int give 100
      // + 100 + 4 = 204, which is within the 900-byte limit.
      for (const std::string& key : tsql.primaryKey) {
        if (const Column* column = Find(tsql, key)) keyBytes += KeyBytes(*column);
      }
      EXPECT_LE(keyBytes, 900) << where << ": the longest key SQL Server can index";
    }
  }
}

TEST(SqlServerSchemaTest, EveryIndexIsOnBothSidesOverTheSameColumns) {
  for (const Database& database : Databases()) {
    const Schema embedded = EmbeddedSchema(database.embedded);
    const Schema server = ServerSchema(database.server);
    EXPECT_EQ(embedded.indexes.size(), server.indexes.size()) << database.name;
    for (const auto& [name, index] : embedded.indexes) {
      auto other = server.indexes.find(name);
      ASSERT_NE(other, server.indexes.end()) << database.name << "." << index.name;
      const Index& tsql = other->second;
      EXPECT_EQ(index.table, tsql.table) << index.name;
      // No filtered index on SQL Server (it refuses writes from sessions with other SET
      // options), and none over an expression: the index leads with the same columns.
      EXPECT_FALSE(tsql.partial) << index.name;
      // "" marks a column of an expression. The leading columns are those before the first such
      // marker.
      auto expression = std::find(index.columns.begin(), index.columns.end(), "");
      const std::vector<std::string> leading(index.columns.begin(), expression);
      // A plain, unfiltered embedded index must match exactly. Otherwise the T-SQL index only has
      // to begin with the leading columns and may add more. For example, embedded (citemcode, "",
      // cperiod) has leading [citemcode], and a T-SQL index of (citemcode, cperiod) passes.
      if (expression == index.columns.end() && !index.partial) {
        EXPECT_EQ(index.columns, tsql.columns) << index.name;
      } else {
        ASSERT_GE(tsql.columns.size(), leading.size()) << index.name;
        EXPECT_TRUE(std::equal(leading.begin(), leading.end(), tsql.columns.begin())) << index.name;
      }
    }
  }
}

TEST(SqlServerSchemaTest, TheProceduresTakeTheEmbeddedParameters) {
  for (const Database& database : Databases()) {
    const Schema embedded = EmbeddedSchema(database.embedded);
    const Schema server = ServerSchema(database.server);
    // Parameters are compared in order, by lower-cased name and by type with any size cut off.
    EXPECT_EQ(embedded.procedures.size(), server.procedures.size()) << database.name;
    for (const auto& [name, procedure] : embedded.procedures) {
      auto other = server.procedures.find(name);
      ASSERT_NE(other, server.procedures.end()) << procedure.name;
      EXPECT_EQ(procedure.parameters, other->second.parameters) << procedure.name;
    }
  }
  const Schema budget = ServerSchema(SqlServerSetup::BudgetScripts());
  for (const char* name : {"bg_getctrlfactdatas", "bg_getyskzsjs2", "bg_checkapproveforbgctrl"}) {
    EXPECT_EQ(budget.procedures.count(name), 1u) << name;
  }
  // Ten parameters: the item, the target and three key/code pairs, then the period layout and the
  // period.
  EXPECT_EQ(budget.procedures.at("bg_checkapproveforbgctrl").parameters.size(), 10u);
}

// The check reads fact data in the transaction in which it posts: every read of the fact
// table in a procedure takes update locks held to the end of that transaction.
TEST(SqlServerSchemaTest, EveryFactReadOfTheProceduresHoldsUpdateLocks) {
  // Counts every mention of the fact table across all budget procedure bodies, whatever its schema
  // prefix.
  const Schema budget = ServerSchema(SqlServerSetup::BudgetScripts());
  int reads = 0;
  for (const auto& [name, procedure] : budget.procedures) {
    const std::vector<SqlToken> tokens = SqlTokenizer::Tokenize(procedure.body);
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].kind != SqlToken::Kind::Name ||
          Lower(tokens[i].parts.back().text) != "bg_ctrlfactdatas") {
        continue;
      }
      ++reads;
      size_t at = i + 1;
      // A Name token right after the table other than WITH is taken as an alias and skipped, so
      // the hint is read after it.
      if (at < tokens.size() && tokens[at].kind == SqlToken::Kind::Name &&
          !tokens[at].IsWord("with")) {
        ++at;  // the alias
      }
      std::string hint;
      // The six tokens "with ( updlock , holdlock )" are joined without spaces and lower-cased, so
      // spacing and case in the script do not matter.
      for (size_t j = at; j < tokens.size() && j < at + 6; ++j) hint += Lower(tokens[j].text);
      EXPECT_EQ(hint, "with(updlock,holdlock)") << procedure.name;
    }
  }
  // Exactly two mentions: a further read of the fact table, or one fewer, changes the count and
  // fails here.
  EXPECT_EQ(reads, 2) << "BG_GetCtrlFactDatas and BG_GetYSKZSJS2 read the fact table";
}

// The component calls dbo.UDF_GetLocaleID() in the account and in the budget database.
TEST(SqlServerSchemaTest, TheLanguageFunctionIsInTheAccountAndBudgetDatabases) {
  // Functions are recorded only by lower-cased name, from each CREATE FUNCTION in the scripts.
  EXPECT_EQ(ServerSchema(SqlServerSetup::AccountScripts()).functions.count("udf_getlocaleid"), 1u);
  EXPECT_EQ(ServerSchema(SqlServerSetup::BudgetScripts()).functions.count("udf_getlocaleid"), 1u);
}

}  // namespace
}  // namespace corvane::tools
