#include "core/modGlobal.h"

#include <vector>

#include "core/ResourceError.h"
#include "core/modResources.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

namespace corvane::modGlobal {
namespace {

constexpr const char* kResourceKeyPrefix = "W7.BM.Control.";
constexpr const char* kAccountPrefix = "ZKDATA_";
constexpr const char* kServerEntry = "DATA SOURCE=";
constexpr const char* kNumberTextCharacters = "+-0123456789.%";
constexpr int16_t kConnStringMessage = 1008;

// The 8 characters after the account prefix: account number, separator, year.
// Without the prefix, InStr's 0 makes this start at the 7th character.
std::string AccountPiece(const std::string& connString) {
  int start = text::InStr(text::UCase(connString), kAccountPrefix) + 7;
  return text::Mid(connString, start, 8);
}

bool IsNumberText(const std::string& s) {
  return s.find_first_not_of(kNumberTextCharacters) == std::string::npos;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A letter or "_", then letters, digits and "_"; "" is not one.
bool IsPlainIdentifier(const std::string& name) {
  auto isLetter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (name.empty() || !isLetter(name[0])) return false;
  for (char c : name) {
    if (!isLetter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

}  // namespace

std::string GetResString(int16_t id) {
  if (!modResources::ResourceService()) modResources::InitResourceService();
  ObjectPtr service = modResources::ResourceService();
  if (!service)
    RaisePlatform(errnum::kObjectNotSet, "the resource factory gave no resource service");
  std::vector<Variant> args{Variant(kResourceKeyPrefix + std::to_string(id))};
  return service->Invoke("GetString", args).ToString();
}

Variant NullToStr(const Variant& value) { return value.IsNull() ? Variant("") : value; }

double NullToDbl(const Variant& value) { return value.IsNull() ? 0 : value.ToDouble(); }

bool NullToBool(const Variant& value) { return value.IsNull() ? false : value.ToBoolean(); }

int16_t BoolToInt(bool flag) { return flag ? 1 : 0; }

std::string TextColumn(const ado::Recordset& rst, const std::string& name) {
  return NullToStr(rst.Value(name)).ToString();
}

int16_t IntegerColumn(const ado::Recordset& rst, const std::string& name) {
  return Variant(NullToDbl(rst.Value(name))).ToInteger();
}

void ForEachRecord(ado::Recordset& rst, const std::function<void(ado::Recordset&)>& addItem) {
  try {
    for (; !rst.Eof(); rst.MoveNext()) addItem(rst);
  } catch (...) {
    rst.Close();
    throw;
  }
  rst.Close();
}

void RunInTransaction(ado::Connection& cnn, const std::function<void()>& work) {
  cnn.BeginTrans();
  FinishTransaction(cnn, work);
}

void FinishTransaction(ado::Connection& cnn, const std::function<void()>& work) {
  try {
    work();
    cnn.CommitTrans();
  } catch (...) {
    try {
      cnn.RollbackTrans();
    } catch (...) {
    }
    throw;
  }
}

std::string GetAccountIdFromConnString(const std::string& connString) {
  try {
    return text::Left(AccountPiece(connString), 3);
  } catch (...) {
    ResourceError::RaiseMessage(kConnStringMessage, ResourceError::Current());
  }
}

std::string GetAccountYearFromConnString(const std::string& connString) {
  try {
    return text::Mid(AccountPiece(connString), 5, 4);
  } catch (...) {
    ResourceError::RaiseMessage(kConnStringMessage, ResourceError::Current());
  }
}

std::string GetServerFromConnString(const std::string& connString) {
  std::string upper = text::UCase(connString);
  int entry = text::InStr(upper, kServerEntry);
  if (entry == 0) {
    RaisePlatform(errnum::kInvalidCall, "the connection string has no \"Data Source=\" entry");
  }
  int start = entry + text::Len(kServerEntry);
  int end = text::InStr(start, upper, ";");
  if (end == 0) {
    RaisePlatform(errnum::kInvalidCall,
                  "the connection string's Data Source is not ended by \";\"");
  }
  return text::Mid(upper, start, end - start);
}

Variant PadLeftChars(const Variant& text, const Variant& count, const Variant& fill) {
  return text::StringOf(count.ToLong(), fill.ToString()) + text::Trim(text.ToString());
}

Variant PadRightToLength(const Variant& text, const Variant& length, const Variant& fill) {
  std::string s = text.ToString();
  int64_t missing = static_cast<int64_t>(length.ToLong()) - text::Len(s);
  if (missing < 0) RaisePlatform(errnum::kInvalidCall, "the text is longer than the length");
  return s + text::StringOf(static_cast<int>(missing), fill.ToString());
}

Variant FormatNumberText(const Variant& value) {
  if (value.IsEmpty()) return Variant("0.00");
  std::string s = value.ToString();
  if (!IsNumberText(s)) return value;
  if (EndsWith(s, ".")) s += "00";
  if (EndsWith(s, ".%")) s = text::Replace(s, ".%", ".00%");
  if (StartsWith(s, ".")) s = "0" + s;
  if (s.empty()) s = "0";
  if (StartsWith(s, "-.")) s = text::Replace(s, "-.", "-0.");
  if (s.find('.') == std::string::npos) {
    s = EndsWith(s, "%") ? s.substr(0, s.size() - 1) + ".00%" : s + ".00";
  }
  return Variant(s);
}

void RequireDatabaseName(const std::string& name) {
  if (name.empty()) return;
  if (!IsPlainIdentifier(name)) {
    RaisePlatform(errnum::kInvalidCall,
                  "the database name \"" + name + "\" is not a plain identifier");
  }
}

void RequireIdentifier(const std::string& name, const std::string& what) {
  if (!IsPlainIdentifier(name)) {
    RaisePlatform(errnum::kInvalidCall,
                  "the " + what + " \"" + name + "\" is not a plain identifier");
  }
}

}  // namespace corvane::modGlobal
