#pragma once

#include <string>
#include <vector>

namespace corvane {

// A connection string of "key=value;..." entries, in the OLE DB provider form
// ("Provider=SQLOLEDB.1;...;Initial Catalog=db;Data Source=server;") or the
// suite's own form ("server=...;database=...;password=..."). Keys are compared
// without regard to case and blanks around them; a value may be enclosed in
// double or single quotes (a doubled quote inside stands for one) or, as ODBC
// strings write it, in braces ("}}" inside stands for "}"). When a key
// appears twice, the last value wins. A piece without "=" continues the value
// before it (a password holding ";" that was not quoted).
class ConnectionString {
 public:
  explicit ConnectionString(const std::string& text);

  // The value of `key`, unquoted; "" when absent.
  std::string Get(const std::string& key) const;
  bool Has(const std::string& key) const;
  // Whether the entry of `key` whose value Get returns is ended by ";"; false when absent.
  bool IsEnded(const std::string& key) const;
  // The database the string names: its Initial Catalog (the OLE DB form),
  // else its Database entry (ODBC and the suite's own form); "" for none.
  std::string Database() const;
  // The keys, trimmed and lower-cased, each once, in the order they first appear.
  std::vector<std::string> Keys() const;

  // The text with every password entry ("Password", "PWD", any letter case,
  // in every form the reading above accepts) removed, the rest kept as
  // written. Use it wherever a connection string is traced or put into an
  // error text.
  static std::string WithoutPassword(const std::string& text);

 private:
  struct Entry {
    std::string key;    // trimmed, lower-cased
    std::string value;  // unquoted
    size_t begin = 0;   // the entry's extent in the text, separator included
    size_t end = 0;
    bool ended = false;  // a ";" follows it
  };
  static std::vector<Entry> Parse(const std::string& text);

  std::vector<Entry> entries_;
};

}  // namespace corvane
