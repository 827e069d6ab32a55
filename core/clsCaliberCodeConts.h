#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/KeyedCollection.h"
#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"

namespace corvane {

class clsArchive;
class clsArchiveType;
class clsArchiveTypes;
class clsCaliberCodeCont;

// The code mappings of one control-side archive key (budget table
// BG_CtrlContradistinguish_Detail), keyed by the control code exactly as
// stored, and the rule that turns a document line's archive code into a
// budget caliber code. All rows are read on first use and never again, also
// when that read failed part way. Errors pass through.
class CORVANE_EXPORT clsCaliberCodeConts : public Object {
 public:
  // Keeps the four; loads nothing. The database name must be empty or a
  // plain identifier; that is checked when the rows are read.
  bool Init(const std::shared_ptr<ado::Connection>& objCn, const std::string& sCtrlAccountID,
            const std::string& sCtrlArchiveKey, const std::string& sBudgetDataBaseName = "");

  // A mapping is held under exactly this code (letter case included).
  Variant Exists(const std::string& sCtrlCode);
  int32_t Count();
  // Keeps the archive types used to find a code's class and whether its
  // codes are hierarchical; a later call replaces them. Returns Empty.
  Variant InitArchives(const std::shared_ptr<clsArchiveTypes>& objArchiveTypes);

  // The budget caliber code of a control-side archive code, "" when no mapping
  // applies: an exact mapping of the class-qualified code first, then (by
  // archive type) the first mapping in load order that is a leading part of
  // that code or of the record's class code. Error 91 without archive types,
  // for a key that names no archive type (unless it begins with "cDefine"),
  // or for a code that its archive table does not hold.
  std::string GetBudgetCodeByCtrlCode(const std::string& sCtrlCode);

  // By code when the index is text, else by 0-based position; no object when absent.
  std::shared_ptr<clsCaliberCodeCont> Item(const Variant& Index);

 private:
  void LoadCollection();
  // The code query's sub-select takes the one key mapping of the account and
  // key (keys compare as the database compares texts): several fail every
  // use, as the suite's server fails such a sub-select, instead of lending
  // the codes of an arbitrary one.
  void RequireOneKeyMapping();
  void AddItemByRst(ado::Recordset& rst);
  const std::shared_ptr<ado::Connection>& GetCnn() const;
  std::string GetQualifiedArchiveCode(const std::string& code,
                                      const std::shared_ptr<clsArchiveType>& type);
  std::string GetArchiveClassCode(const std::string& code,
                                  const std::shared_ptr<clsArchiveType>& type);
  std::shared_ptr<clsArchiveType> ArchiveType();
  std::string FirstLeadingPartOf(const std::string& text);

  std::shared_ptr<ado::Connection> cnn_;
  std::string ctrlAccountID_;
  std::string ctrlArchiveKey_;
  std::string budgetDataBaseName_;
  std::shared_ptr<clsArchiveTypes> archiveTypes_;
  bool loaded_ = false;
  KeyedCollection<clsCaliberCodeCont> items_;
};

}  // namespace corvane
