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

class clsVoucher;
class clsVoucherTypes;

// A set of documents keyed by PKID (exactly as given), in the order first
// added: the component's side of the exchange with the subsystems' control
// plug-ins ("W7" + subsystem id + "Ctrl.clsCtrl", created through the
// registry and called late bound). Fill and GetVoucherByPKID ask a plug-in
// for the documents waiting for over-budget approval; Add keeps the document
// objects themselves, shared with the callers and the plug-ins. Nothing held
// is ever replaced: a document whose PKID is held is ignored.
class CORVANE_EXPORT clsVouchers : public Object {
 public:
  // The text left by the last failing Add; "" until one fails, never cleared.
  const std::string& ShareString() const { return mShareString; }

  // The distinct document types of the documents added, created on first use.
  std::shared_ptr<clsVoucherTypes> GetVoucherTypes();

  // Keeps the connection that is handed to every plug-in the set creates; the
  // set never opens or closes it. True.
  bool Init(const std::shared_ptr<ado::Connection>& objCn);

  int32_t Count() const;

  // The document of a PKID (a text index) or of a 0-based position; no object
  // when absent. Errors (a negative position) reach the caller unchanged.
  std::shared_ptr<clsVoucher> Item(const Variant& Index) const;

  // The document list: root Vouchers with one Voucher element of fifteen
  // header fields per document held, compact, no declaration.
  std::string GetXml();

  // Reads nothing, changes nothing: True.
  bool LoadXml(const std::string& strXml);

  // Whether a document is held under exactly this key.
  bool Exists(const std::string& PKID) const;

  // Stores the document under its PKID unless one is held there (then True at
  // once, nothing changed). The lines of a document not audited are marked to
  // be controlled first; its type is registered after. On any failure (no
  // object, for one) ShareString gets message 1044 with the cause and the
  // result is False; what was done before the failure stays.
  bool Add(const std::shared_ptr<clsVoucher>& obj);

  // Removes the document of a text key; True. Anything that is not a held key
  // raises the dictionary's missing-key error.
  bool Remove(const Variant& Index);

  // Asks the plug-in of `sSysID` (new object each call: Init with the kept
  // connection, then GetOverVouchers with the key, passed by reference) for
  // one document; adds it and returns the plug-in's object, or no object when
  // the plug-in has none. Creating or setting up the plug-in fails with 1045;
  // later failures reach the caller unchanged.
  std::shared_ptr<clsVoucher> GetVoucherByPKID(std::string& strPKID, const std::string& sSysID);

  // Adds every document the plug-in of `sSysID` returns from GetOverVouchers
  // (held keys are skipped); True. Any failure raises 1045 (message 1045,
  // the id, message 1046, ":" and the cause); documents added before it stay.
  bool Fill(const std::string& sSysID);

 private:
  const std::shared_ptr<ado::Connection>& GetCnn() const { return mCnn; }
  // Hands the kept connection (no object before Init) to a new plug-in.
  void InitPlugin(Object& plugin) const;
  // Error 1045 for the subsystem, carrying the exception being handled. Call
  // only inside a catch block.
  [[noreturn]] static void RaisePluginError(const std::string& sSysID);

  KeyedCollection<clsVoucher> mVouchers{KeyRule::AsStored};
  std::shared_ptr<ado::Connection> mCnn;
  std::shared_ptr<clsVoucherTypes> mVoucherTypes;
  std::string mShareString;
};

}  // namespace corvane
