/*
 * Opens a control account's own database connection, loads that account's controlled subsystems
 * through it, and creates subsystem plug-ins initialised on that same connection. The constructor
 * configures the connection, opens it, and only then initialises the subsystem collection over it.
 * The destructor closes the connection if it is still open.
 */
#include "approval/CtrlAccountSession.h"

#include <cstdint>
#include <utility>

#include "core/clsCtrlObject.h"
#include "core/clsCtrlObjects.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "platform/Variant.h"
#include "platform/ado/AdoConstants.h"

namespace corvane {

namespace {

constexpr int32_t kConnectionTimeout = 90;
constexpr int32_t kCommandTimeout = 360;

// Accepts 2 to 4 ASCII letters or digits: "GL" and "ne" pass, "N-E" fails on the hyphen, and
// "ABCDE" fails on its length.
bool IsPlainSysID(const std::string& sysID) {
  if (sysID.size() < 2 || sysID.size() > 4) return false;
  for (char c : sysID) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    if (!letter && !digit) return false;
  }
  return true;
}

}  // namespace

CtrlAccountSession::CtrlAccountSession(std::string accountID, const std::string& connString,
                                       const std::string& budgetDataBaseName)
    : accountID_(std::move(accountID)), cnn_(std::make_shared<ado::Connection>()) {
  cnn_->CursorLocation(ado::adUseClient);
  cnn_->ConnectionTimeout(kConnectionTimeout);
  cnn_->CommandTimeout(kCommandTimeout);
  cnn_->Open(connString, "", "", -1);
  ctrlObjects_ = std::make_shared<clsCtrlObjects>();
  ctrlObjects_->Init(cnn_, accountID_, budgetDataBaseName);
}

CtrlAccountSession::~CtrlAccountSession() {
  try {
    // Only an open connection is closed. Any exception is swallowed, because a destructor that
    // throws during stack unwinding ends the program.
    if (cnn_->State() == ado::adStateOpen) cnn_->Close();
  } catch (...) {
    // A close that fails leaves nothing to undo: the engine drops the session.
  }
}

std::vector<std::shared_ptr<clsCtrlObject>> CtrlAccountSession::StartedSubsystems() const {
  std::vector<std::shared_ptr<clsCtrlObject>> started;
  // Walks positions 0 to Count()-1, so the result keeps the collection's order and drops every
  // subsystem whose IsStart is false.
  for (int32_t i = 0; i < ctrlObjects_->Count(); ++i) {
    std::shared_ptr<clsCtrlObject> subsystem = ctrlObjects_->Item(Variant(i));
    if (subsystem->IsStart()) started.push_back(subsystem);
  }
  return started;
}

ObjectPtr CtrlAccountSession::Plugin(const std::string& sysID) const {
  if (!IsPlainSysID(sysID)) {
    RaisePlatform(errnum::kInvalidCall,
                  "a subsystem id is 2 to 4 letters or digits, not \"" + sysID + "\"");
  }
  // The id goes into the ProgID unchanged, so the callers in clsControl upper-case it first.
  ObjectPtr plugin = CreateObject("W7" + sysID + "Ctrl.clsCtrl");
  std::vector<Variant> args{Variant(cnn_)};
  plugin->Invoke("Init", args);
  return plugin;
}

}  // namespace corvane
