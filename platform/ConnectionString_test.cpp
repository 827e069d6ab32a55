/*
 * Checks ConnectionString against tables of strings in the OLE DB, suite and ODBC forms, with one
 * table per behaviour: reading by key, Has against an empty value, choosing the database, IsEnded,
 * and password removal. The last test ties reading to masking. For each string it asserts that the
 * reader finds the secret under Password or PWD. It then checks that the masked text no longer
 * holds the secret, has no password key, and still reads every other key as before.
 */
#include "platform/ConnectionString.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ConnectionStringTest, GetsValuesByKeyWithoutRegardToCaseOrBlanks) {
  struct Case {
    const char* text;
    const char* key;
    const char* expected;
  };
  // Covers case and blanks in keys, the last of a repeated key, quoted values holding ";", a
  // doubled quote, an unclosed quote taking the rest, an unquoted continuation, braces holding ";"
  // and "=", non-ASCII text, and empty or keyless input. "{a;b=c}}d}" reads as "a;b=c}d" because
  // "}}" stands for one "}". An unclosed "{" reads as "unterminated;UID=sa", so UID is never seen.
  const Case cases[] = {
      {"Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=pw;"
       "Initial Catalog=ZKDATA_001_2026;Data Source=srv;",
       "initial catalog", "ZKDATA_001_2026"},
      {"Provider=SQLOLEDB.1;Initial Catalog=db;Data Source=srv;", "DATA SOURCE", "srv"},
      {"Provider=SQLOLEDB.1;Initial Catalog=db;Data Source=srv;", "User ID", ""},
      {" Data Source = srv ; Initial Catalog= db", "Data Source", "srv"},
      {"server=.;database=ZKDATA_001_2026;password=x", "database", "ZKDATA_001_2026"},
      {"a=1;a=2", "a", "2"},
      {"Password=\"a;b\";Data Source=x", "password", "a;b"},
      {"Password=\"a;b\";Data Source=x", "data source", "x"},
      {"Password='it''s';x=1", "password", "it's"},
      {"Password=\"unterminated;x=1", "password", "unterminated;x=1"},
      // A piece without "=" belongs to the value before it.
      {"Password=ab;cd;Initial Catalog=db", "password", "ab;cd"},
      {"Password=ab;cd;Initial Catalog=db", "initial catalog", "db"},
      // ODBC braces: ";" and "=" inside, "}}" for "}".
      {"DRIVER={FreeTDS};PWD={a;b=c}}d};UID=sa", "pwd", "a;b=c}d"},
      {"DRIVER={FreeTDS};PWD={a;b=c}}d};UID=sa", "uid", "sa"},
      {"DRIVER={FreeTDS};PWD={a;b=c}}d};UID=sa", "driver", "FreeTDS"},
      {"PWD={unterminated;UID=sa", "pwd", "unterminated;UID=sa"},
      {"Current Language=简体中文", "current language", "简体中文"},
      {"", "a", ""},
      {";;=;", "a", ""},
  };
  for (const Case& c : cases) {
    // The text and key go into the failure message so a failing row can be told from the others.
    EXPECT_EQ(ConnectionString(c.text).Get(c.key), c.expected) << c.text << " / " << c.key;
  }
}

// Get answers "" both for "Password=" and for a missing key, so only Has tells the two apart.
TEST(ConnectionStringTest, HasTellsAnEmptyValueFromAMissingKey) {
  const ConnectionString parsed("Password=;Data Source=srv");
  EXPECT_TRUE(parsed.Has("password"));
  EXPECT_TRUE(parsed.Has(" DATA SOURCE "));
  EXPECT_FALSE(parsed.Has("Initial Catalog"));
}

// The database is read from its own entry only: a login or a password that
// holds a database's name or an entry's text names nothing.
TEST(ConnectionStringTest, DatabaseIsTheInitialCatalogElseTheDatabaseEntry) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Logins and passwords here carry database-like names that must not be picked up. A quoted
  // password holding "Initial Catalog=..." yields no entry of its own, so the later Initial
  // Catalog wins. "PWD={;Database=...}" hides the Database entry inside braces, giving "". Initial
  // Catalog wins over Database in either order, and an empty one falls through to Database.
  const Case cases[] = {
      {"Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=ZKDATA_002_2025;"
       "Initial Catalog=ZKDATA_900_2026;Data Source=srv;",
       "ZKDATA_900_2026"},
      {"server=srv;database=ZKBUDGET_001_2026;password=ZKDATA_002_2025;", "ZKBUDGET_001_2026"},
      {"DRIVER={FreeTDS};UID=ZKDATA_002_2025;PWD=x;DATABASE=zkdata_900_2026;", "zkdata_900_2026"},
      {"Database=ZKDATA_002_2025;Initial Catalog=ZKDATA_900_2026;", "ZKDATA_900_2026"},
      {"Initial Catalog=ZKDATA_900_2026;Database=ZKDATA_002_2025;", "ZKDATA_900_2026"},
      {"Initial Catalog=;Database=ZKBUDGET_MAIN;", "ZKBUDGET_MAIN"},
      {"Password=\"x;Initial Catalog=ZKDATA_002_2025\";Initial Catalog=ZKBUDGET_MAIN;",
       "ZKBUDGET_MAIN"},
      {"PWD={;Database=ZKDATA_002_2025};Server=srv", ""},
      {"User ID=sa;Password=ZKDATA_002_2025;Data Source=srv;", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionString(c.text).Database(), c.expected) << c.text;
  }
}

// Whether the entry whose value is read is followed by ";", however its value is written.
TEST(ConnectionStringTest, IsEndedTellsWhetherASemicolonEndsTheEntry) {
  struct Case {
    const char* text;
    const char* key;
    bool ended;
  };
  // "'d;b' ;x=1" is ended because a ";" follows the closing quote after a blank. "Password=ab;cd"
  // is not: the continuation "cd" reaches the end without ";". With Initial Catalog twice, the
  // last one, "b", decides. A quoted password hiding "Initial Catalog=db;" gives no such key,
  // hence false.
  const Case cases[] = {
      {"Initial Catalog=db;Data Source=S;", "initial catalog", true},
      {"Data Source=S;Initial Catalog=db", "initial catalog", false},
      {"Data Source=S;Initial Catalog=db;", "INITIAL CATALOG", true},
      {"Initial Catalog='d;b'", "initial catalog", false},
      {"Initial Catalog='d;b' ;x=1", "initial catalog", true},
      {"Initial Catalog={d;b}", "initial catalog", false},
      {"Password=\"unterminated;", "password", false},
      {"Password=ab;cd", "password", false},
      {"Password=ab;cd;Initial Catalog=db", "password", true},
      {"Initial Catalog=a;Initial Catalog=b", "initial catalog", false},
      {"Password=\"Initial Catalog=db;\"", "initial catalog", false},
      {"", "initial catalog", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionString(c.text).IsEnded(c.key), c.ended) << c.text << " / " << c.key;
  }
}

TEST(ConnectionStringTest, WithoutPasswordRemovesEveryPasswordEntryAndKeepsTheRest) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A removed entry takes its leading blanks and its own ";" along. When the password is last, the
  // ";" before it stays ("password=S3cret" leaves "...;"). Every password or pwd entry goes, as
  // does a continuation like "cd". "PasswordHint" is not a password key and stays.
  const Case cases[] = {
      {"Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=S3cret;"
       "Initial Catalog=ZKDATA_001_2026;Data Source=srv;",
       "Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;"
       "Initial Catalog=ZKDATA_001_2026;Data Source=srv;"},
      {"server=srv;database=ZKDATA_001_2026;password=S3cret",
       "server=srv;database=ZKDATA_001_2026;"},
      {"PWD=S3cret;Server=srv", "Server=srv"},
      {"PassWord = 'a;b' ;Data Source=srv", "Data Source=srv"},
      {"Password=\"x\"\"y\";Data Source=srv", "Data Source=srv"},
      {"Password=ab;cd;Initial Catalog=db", "Initial Catalog=db"},
      {"password=a;Data Source=srv;pwd=b;", "Data Source=srv;"},
      {"Password=;Data Source=srv", "Data Source=srv"},
      {"Data Source=srv;Initial Catalog=db", "Data Source=srv;Initial Catalog=db"},
      {"Persist Security Info=True;PasswordHint=x", "Persist Security Info=True;PasswordHint=x"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionString::WithoutPassword(c.text), c.expected) << c.text;
  }
}

// However the password is written, in any form the reader takes for a
// password entry, it is gone from the text, and every other entry still reads
// as it did: the masking parses with the reader itself.
TEST(ConnectionStringTest, WithoutPasswordMasksEveryFormTheReaderAccepts) {
  // Short enough to be found inside each form below, whether quoted, braced, doubled or continued.
  const char* const kSecret = "S3cr";
  // Blanks and tabs around key and "=", doubled ";", quotes holding ";" and "=", a doubled quote,
  // text after a closing quote, "}}" in braces, an unclosed brace, an unquoted continuation, and
  // three password entries at once.
  const char* const cases[] = {
      "Server=srv; Password=S3cr;Database=db",
      "Server=srv;; Password=S3cr",
      "; Password=S3cr",
      "Server=srv;PWD =S3cr;UID=sa",
      "Server=srv;Password = S3cr ;UID=sa",
      "Server=srv;\tpwd\t=\tS3cr",
      "Server=srv;PASSWORD=\"S3cr;x=y\";UID=sa",
      "Server=srv;Password='S3cr''s';UID=sa",
      "Server=srv;Password = \"S3cr\" tail;UID=sa",
      "DRIVER={FreeTDS};PWD={x;Server=S3cr};UID=sa",
      "DRIVER={FreeTDS};PWD = {S3cr}}x};UID=sa",
      "DRIVER={FreeTDS};PWD={S3cr",
      "Server=srv;Password=S3cr;S3cr;UID=sa",
      "Password=S3cr;pwd=S3cr;Password=S3cr",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const ConnectionString original(text);
    // Get on both keys, concatenated, covers either spelling. A failing ASSERT ends the whole
    // test, since a string the reader does not take as a password proves nothing about masking.
    ASSERT_NE((original.Get("Password") + original.Get("PWD")).find(kSecret), std::string::npos)
        << "the reader takes it for the password";
    const std::string masked = ConnectionString::WithoutPassword(text);
    // The secret must be gone from anywhere in the text, not just from the value a reader would
    // return.
    EXPECT_EQ(masked.find(kSecret), std::string::npos) << masked;
    // Masking is checked by parsing the masked text again. This shows the cut neither left a
    // password entry nor merged the neighbours into one.
    const ConnectionString kept(masked);
    EXPECT_FALSE(kept.Has("Password") || kept.Has("PWD")) << masked;
    // DRIVER and Database are absent in most rows; there both sides read "", which still has to
    // match.
    for (const char* key : {"Server", "Database", "UID", "DRIVER"}) {
      EXPECT_EQ(kept.Get(key), original.Get(key)) << key << " in " << masked;
    }
  }
}

}  // namespace
}  // namespace corvane
