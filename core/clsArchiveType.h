#pragma once

#include <memory>
#include <string>

#include "platform/Export.h"
#include "platform/Object.h"

namespace corvane {

class clsArchives;

// One kind of archive: its key, display name, the account-database table that
// holds it with its code, name and class-code columns, whether its codes are
// hierarchical, and the cache of its records.
class CORVANE_EXPORT clsArchiveType : public Object {
 public:
  // Hierarchical codes: the caliber mapping matches them by leading part.
  bool IsSortArchive() const { return isSortArchive_; }
  void IsSortArchive(bool value) { isSortArchive_ = value; }

  const std::string& ArcKey() const { return arcKey_; }
  // Upper-cases the value.
  void ArcKey(const std::string& value);

  const std::string& ArcName() const { return arcName_; }
  void ArcName(const std::string& value) { arcName_ = value; }

  const std::string& CodeField() const { return codeField_; }
  void CodeField(const std::string& value) { codeField_ = value; }

  const std::string& NameField() const { return nameField_; }
  void NameField(const std::string& value) { nameField_ = value; }

  // "" when the type has no class column.
  const std::string& ClassField() const { return classField_; }
  void ClassField(const std::string& value) { classField_ = value; }

  // The record cache; an empty one is created on the first read without one.
  std::shared_ptr<clsArchives> Archives();
  // Stores the given object itself (shared, not copied).
  void Archives(std::shared_ptr<clsArchives> value);

  const std::string& TableName() const { return tableName_; }
  void TableName(const std::string& value) { tableName_ = value; }

 private:
  bool isSortArchive_ = false;
  std::string arcKey_;
  std::string arcName_;
  std::string codeField_;
  std::string nameField_;
  std::string classField_;
  std::shared_ptr<clsArchives> archives_;
  std::string tableName_;
};

}  // namespace corvane
