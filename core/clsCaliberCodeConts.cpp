#include "core/clsCaliberCodeConts.h"

#include "core/ResourceError.h"
#include "core/clsArchive.h"
#include "core/clsArchiveType.h"
#include "core/clsArchiveTypes.h"
#include "core/clsArchives.h"
#include "core/clsCaliberCodeCont.h"
#include "core/modGlobal.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Recordset.h"

namespace corvane {

namespace {

// Keys of user-defined fields that need not name an archive type.
constexpr const char* kUserFieldKeyPrefix = "cDefine";

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool clsCaliberCodeConts::Init(const std::shared_ptr<ado::Connection>& objCn,
                               const std::string& sCtrlAccountID,
                               const std::string& sCtrlArchiveKey,
                               const std::string& sBudgetDataBaseName) {
  cnn_ = objCn;
  ctrlAccountID_ = sCtrlAccountID;
  ctrlArchiveKey_ = sCtrlArchiveKey;
  budgetDataBaseName_ = sBudgetDataBaseName;
  return true;
}

Variant clsCaliberCodeConts::Exists(const std::string& sCtrlCode) {
  LoadCollection();
  return Variant(items_.Exists(sCtrlCode));
}

int32_t clsCaliberCodeConts::Count() {
  LoadCollection();
  return items_.Count();
}

Variant clsCaliberCodeConts::InitArchives(const std::shared_ptr<clsArchiveTypes>& objArchiveTypes) {
  archiveTypes_ = objArchiveTypes;
  return Variant();
}

std::string clsCaliberCodeConts::GetBudgetCodeByCtrlCode(const std::string& sCtrlCode) {
  std::shared_ptr<clsArchiveType> type = ArchiveType();
  std::string qualified = GetQualifiedArchiveCode(sCtrlCode, type);
  LoadCollection();
  std::shared_ptr<clsCaliberCodeCont> exact = items_.ByKey(qualified);
  if (exact) return exact->BudgetCode();
  if (!type) return "";
  if (type->IsSortArchive()) return FirstLeadingPartOf(qualified);
  if (type->ClassField().empty()) return "";
  return FirstLeadingPartOf(GetArchiveClassCode(sCtrlCode, type));
}

std::shared_ptr<clsCaliberCodeCont> clsCaliberCodeConts::Item(const Variant& Index) {
  LoadCollection();
  return items_.Item(Index);
}

void clsCaliberCodeConts::LoadCollection() {
  if (loaded_) return;
  // Checked before anything is read, so a name that is no identifier fails
  // every use instead of leaving an empty collection behind.
  modGlobal::RequireDatabaseName(budgetDataBaseName_);
  std::string sql = "select * from " + budgetDataBaseName_ +
                    ".dbo.BG_CtrlContradistinguish_Detail " + "where cID= " + "(select cID from " +
                    budgetDataBaseName_ + ".dbo.BG_CtrlContradistinguish_Master " +
                    "where cAccountID='" + SqlText::Escape(ctrlAccountID_) + "' " +
                    "and cCtrlArchiveKey='" + SqlText::Escape(ctrlArchiveKey_) + "')";
  const std::shared_ptr<ado::Connection>& cnn = GetCnn();
  RequireOneKeyMapping();
  // From here on the collection counts as loaded, also when reading fails part way.
  loaded_ = true;
  ado::Recordset rst;
  rst.Open(sql, cnn);
  modGlobal::ForEachRecord(rst, [this](ado::Recordset& row) { AddItemByRst(row); });
}

void clsCaliberCodeConts::RequireOneKeyMapping() {
  ado::Recordset rst;
  rst.Open("select count(*) as iMappings from " + budgetDataBaseName_ +
               ".dbo.BG_CtrlContradistinguish_Master where cAccountID='" +
               SqlText::Escape(ctrlAccountID_) + "' and cCtrlArchiveKey='" +
               SqlText::Escape(ctrlArchiveKey_) + "'",
           GetCnn());
  const int32_t mappings = rst.Value("iMappings").ToLong();
  rst.Close();
  if (mappings > 1) {
    Raise(ado::kProviderError, "Corvane",
          "Subquery returned more than 1 value: BG_CtrlContradistinguish_Master holds " +
              std::to_string(mappings) + " mappings of archive key " + ctrlArchiveKey_ +
              " for the control account, where one is allowed");
  }
}

void clsCaliberCodeConts::AddItemByRst(ado::Recordset& rst) {
  try {
    auto codeCont = std::make_shared<clsCaliberCodeCont>();
    codeCont->CtrlCode(rst.Value("cCtrlArchiveCode").ToString());
    codeCont->BudgetCode(rst.Value("cBudgetArchiveCode").ToString());
    items_.Add(codeCont->CtrlCode(), codeCont);
  } catch (...) {
    ResourceError::RaisePrefixed("AddItemByRst", ResourceError::Current());
  }
}

const std::shared_ptr<ado::Connection>& clsCaliberCodeConts::GetCnn() const {
  if (!cnn_) {
    RaisePlatform(errnum::kObjectNotSet,
                  "the code mappings of key '" + ctrlArchiveKey_ + "' have no connection");
  }
  return cnn_;
}

std::shared_ptr<clsArchiveType> clsCaliberCodeConts::ArchiveType() {
  if (!archiveTypes_) {
    RaisePlatform(errnum::kObjectNotSet,
                  "the code mappings of key '" + ctrlArchiveKey_ + "' were given no archive types");
  }
  return archiveTypes_->Item(Variant(ctrlArchiveKey_));
}

std::string clsCaliberCodeConts::GetQualifiedArchiveCode(
    const std::string& code, const std::shared_ptr<clsArchiveType>& type) {
  // Two-character types (inventory) always qualify the code, even by an empty class.
  if (text::Len(ctrlArchiveKey_) == 2) return GetArchiveClassCode(code, type) + "'" + code;
  if (!type && StartsWith(ctrlArchiveKey_, kUserFieldKeyPrefix)) return code;
  std::string classCode = GetArchiveClassCode(code, type);
  return classCode.empty() ? code : classCode + "'" + code;
}

std::string clsCaliberCodeConts::GetArchiveClassCode(const std::string& code,
                                                     const std::shared_ptr<clsArchiveType>& type) {
  if (!type) {
    RaisePlatform(errnum::kObjectNotSet,
                  "the archive key '" + ctrlArchiveKey_ + "' names no archive type");
  }
  std::shared_ptr<clsArchive> archive = type->Archives()->Item(Variant(code));
  if (!archive) {
    RaisePlatform(errnum::kObjectNotSet, "archive '" + code + "' of type '" + ctrlArchiveKey_ +
                                             "' is not in table " + type->TableName());
  }
  return archive->ClassCode();
}

std::string clsCaliberCodeConts::FirstLeadingPartOf(const std::string& text) {
  // An empty text has no leading part; an empty control code leads every other text.
  if (text.empty()) return "";
  for (const std::shared_ptr<clsCaliberCodeCont>& codeCont : items_.Items()) {
    if (StartsWith(text, codeCont->CtrlCode())) return codeCont->BudgetCode();
  }
  return "";
}

}  // namespace corvane
