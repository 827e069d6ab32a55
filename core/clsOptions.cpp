#include "core/clsOptions.h"

#include <string>
#include <vector>

#include "core/ResourceError.h"
#include "core/clsCtrlObject.h"
#include "core/clsCtrlObjects.h"
#include "core/clsOption.h"
#include "core/modGlobal.h"
#include "platform/Error.h"
#include "platform/SqlText.h"
#include "platform/Text.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Recordset.h"

namespace corvane {

namespace {
constexpr int16_t kGetOptionFailed = 1035;
constexpr int16_t kUpdateVersionFailed = 1036;

constexpr const char* kNotControlled =
    "子系统#SysID#在控制账套#AccountID#中没有控制规则，不能启动预算控制";

// Sets the flag of `sysID` when it is controlled. A started flag that no
// subsystem it is read from is there to carry (no rule row of the account)
// would be lost: error.
void SetStartFlag(const clsCtrlObjects& objects, const std::string& sysID,
                  const std::vector<std::string>& readFrom, bool started,
                  const std::string& ctrlAccountID) {
  if (objects.IsExists(sysID)) objects.Item(Variant(sysID))->IsStart(started);
  if (!started) return;
  for (const std::string& reader : readFrom) {
    if (objects.IsExists(reader)) return;
  }
  ResourceError::RaiseBusiness(
      text::Replace(text::Replace(kNotControlled, "#SysID#", sysID), "#AccountID#", ctrlAccountID));
}

// The started flag of a controlled subsystem, or `otherwise` when it is not controlled.
bool StartFlag(const clsCtrlObjects& objects, const std::string& sysID, bool otherwise) {
  return objects.IsExists(sysID) ? objects.Item(Variant(sysID))->IsStart() : otherwise;
}
}  // namespace

bool clsOptions::Init(const std::shared_ptr<ado::Connection>& objCnn,
                      const std::string& sCtrlAccountID, const std::string& sBudgetDataBaseName) {
  cnn_ = objCnn;
  connString_.clear();
  ctrlAccountID_ = sCtrlAccountID;
  budgetDataBaseName_ = sBudgetDataBaseName;
  try {
    modGlobal::RequireDatabaseName(sBudgetDataBaseName);
  } catch (const Error& error) {
    shareString_ = error.description();
    return false;
  }
  return true;
}

bool clsOptions::InitConnString(const std::string& connString, const std::string& sCtrlAccountID) {
  connString_ = connString;
  ctrlAccountID_ = sCtrlAccountID;
  return true;
}

void clsOptions::CloseConnection() {
  if (!cnn_) return;
  if (cnn_->State() == ado::adStateOpen) cnn_->Close();
  cnn_.reset();
}

std::shared_ptr<clsOption> clsOptions::GetControlOption() {
  try {
    if (option_) return option_;
    // Cached before reading: a failed read leaves it as far as it was filled.
    option_ = std::make_shared<clsOption>();
    ReadControlOption(*option_);
    return option_;
  } catch (...) {
    ResourceError::Raise(kGetOptionFailed, ResourceError::Current());
  }
}

void clsOptions::ReadControlOption(clsOption& option) {
  modGlobal::RequireDatabaseName(budgetDataBaseName_);
  ado::Recordset rst;
  rst.Open("select * from " + budgetDataBaseName_ + "..BG_CtrlVersion", GetConnection());
  if (rst.RecordCount() == 0) return;
  rst.MoveFirst();
  for (; !rst.Eof(); rst.MoveNext()) {
    option.ControlVersion(modGlobal::TextColumn(rst, "cVersionCode"));
  }
  rst.Close();
  // The flags are read where the context reads them.
  auto objects = std::make_shared<clsCtrlObjects>();
  objects->Init(GetConnection(), ctrlAccountID_, budgetDataBaseName_);
  option.IsStartNE(StartFlag(*objects, "NE", option.IsStartNE()));
  option.IsStartGL(StartFlag(*objects, "GL", option.IsStartGL()));
  // "ST" stands for the general ledger when it is controlled.
  option.IsStartGL(StartFlag(*objects, "ST", option.IsStartGL()));
}

bool clsOptions::UpdateControlOption(const std::shared_ptr<clsOption>& obj) {
  // A name that cannot be a table prefix fails before anything is begun.
  try {
    modGlobal::RequireDatabaseName(budgetDataBaseName_);
  } catch (const Error& error) {
    shareString_ = error.description();
    return false;
  }
  const std::shared_ptr<ado::Connection>& cnn = GetConnection();
  cnn->BeginTrans();
  try {
    UpdateVersion(obj);
  } catch (...) {
    if (cnn->InTransaction()) cnn->RollbackTrans();
    shareString_ = modGlobal::GetResString(kUpdateVersionFailed);
    return false;
  }
  try {
    UpdateStartFlags(*obj);
    cnn->CommitTrans();
  } catch (...) {
    shareString_ = ResourceError::Caught();
    if (cnn->InTransaction()) cnn->RollbackTrans();
    return false;
  }
  // What was saved is what a new read gives.
  if (option_) {
    option_->IsStartGL(obj->IsStartGL());
    option_->IsStartNE(obj->IsStartNE());
  }
  return true;
}

void clsOptions::UpdateVersion(const std::shared_ptr<clsOption>& obj) {
  if (!obj) RaisePlatform(errnum::kObjectNotSet, "no control option was given");
  GetConnection()->Execute("update " + budgetDataBaseName_ + "..AccInformation set cValue='" +
                           SqlText::Escape(text::Trim(obj->ControlVersion())) +
                           "' where cSysID='bm' and cID='03'");
}

void clsOptions::UpdateStartFlags(const clsOption& obj) {
  auto objects = std::make_shared<clsCtrlObjects>();
  objects->Init(GetConnection(), ctrlAccountID_, budgetDataBaseName_);
  SetStartFlag(*objects, "NE", {"NE"}, obj.IsStartNE(), ctrlAccountID_);
  // The GL flag is read from "ST" when that is controlled, but "ST" keeps its own.
  SetStartFlag(*objects, "GL", {"GL", "ST"}, obj.IsStartGL(), ctrlAccountID_);
  objects->Update();
}

bool clsOptions::IsStartGL() { return GetControlOption()->IsStartGL(); }

bool clsOptions::IsStartNE() { return GetControlOption()->IsStartNE(); }

const std::shared_ptr<ado::Connection>& clsOptions::GetConnection() {
  if (!cnn_) cnn_ = std::make_shared<ado::Connection>();
  if (cnn_->State() == ado::adStateClosed) cnn_->Open(connString_, "", "", -1);
  return cnn_;
}

}  // namespace corvane
