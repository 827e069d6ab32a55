// Uses the public C++ classes of an installed Corvane directly: documents and
// their collections, a core collection, the notice class, the approval and
// query members of the context, and the value, error and object types. Each
// call reaches code inside libcorvane.so, so a class the library does not
// export fails this program's link.
#include <corvane/check/clsAuditInfoPass.h>
#include <corvane/core/KeyedCollection.h>
#include <corvane/core/clsBGItems.h>
#include <corvane/core/clsControl.h>
#include <corvane/core/clsRules.h>
#include <corvane/documents/clsOverBudgetDetail.h>
#include <corvane/documents/clsOverBudgetDetails.h>
#include <corvane/documents/clsVoucher.h>
#include <corvane/documents/clsVoucherChild.h>
#include <corvane/documents/clsVoucherChilds.h>
#include <corvane/documents/clsVouchers.h>
#include <corvane/platform/Dictionary.h>
#include <corvane/platform/Error.h>
#include <corvane/platform/Registry.h>
#include <corvane/platform/ado/AdoConstants.h>
#include <corvane/platform/ado/Connection.h>
#include <corvane/platform/ado/Recordset.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Expect(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

// The number of the corvane::Error `call` raises; 0 when it raises none.
int32_t ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const corvane::Error& error) {
    return error.number();
  }
  return 0;
}

const char kClaim[] =
    "<Voucher><PKID>CLAIM-9</PKID><ControlObject>NE</ControlObject>"
    "<VoucherDate>2026-02-14</VoucherDate><VoucherChilds><VoucherChild><RowID>1</RowID>"
    "<ItemCode>6602</ItemCode><CaliberKey1>Department</CaliberKey1><CaliberCode1>01</CaliberCode1>"
    "<cdefine/><FactValue>80</FactValue><IsCtrlMoney>1</IsCtrlMoney></VoucherChild>"
    "</VoucherChilds></Voucher>";

void UsesDocuments() {
  auto voucher = std::make_shared<corvane::clsVoucher>();
  Expect(voucher->LoadXml(kClaim), "a document loads");
  Expect(voucher->PKID() == "CLAIM-9", "the document's key");
  std::shared_ptr<corvane::clsVoucherChilds> lines = voucher->VoucherChilds();
  Expect(lines && lines->Count() == 1, "one line");
  std::shared_ptr<corvane::clsVoucherChild> line = lines->Item(corvane::Variant(int32_t{0}));
  Expect(line && line->itemCode() == "6602", "the line's item");
  Expect(voucher->GetXml().find("<ItemCode>6602</ItemCode>") != std::string::npos,
         "the document XML");
  Expect(ErrorOf([&] { voucher->LoadXml("<not a document"); }) != 0,
         "text that is no XML is refused");

  auto vouchers = std::make_shared<corvane::clsVouchers>();
  Expect(vouchers->Add(voucher), "a document joins a set");
  Expect(vouchers->Exists("CLAIM-9") && vouchers->Item(corvane::Variant("CLAIM-9")) == voucher,
         "the set finds it by key");

  auto details = std::make_shared<corvane::clsOverBudgetDetails>();
  details->AddItem(std::make_shared<corvane::clsOverBudgetDetail>());
  Expect(details->Count() == 1, "an over-budget detail");
}

void UsesCoreCollections() {
  corvane::KeyedCollection<corvane::clsVoucher> held(corvane::KeyRule::UpperCase);
  held.Add("claim-9", std::make_shared<corvane::clsVoucher>());
  Expect(held.Exists("CLAIM-9") && held.Item(corvane::Variant(int32_t{0})) != nullptr,
         "a keyed collection");
  Expect(ErrorOf([&] { held.Add("Claim-9", nullptr); }) == 457, "a duplicate key is 457");

  corvane::Dictionary dictionary;
  dictionary.Add("a", corvane::Variant(int32_t{1}));
  Expect(dictionary.Item("a").ToLong() == 1, "the dictionary");

  corvane::clsBGItems items;
  Expect(items.Count() == 0, "a budget item collection loads on request");
  auto rules = std::make_shared<corvane::clsRules>();
  rules->RemoveAll();
  Expect(rules->Count() == 0, "the rules collection");
}

// The database layer's public types: an in-memory recordset, and a connection
// that finds no server.
void UsesTheDatabaseLayer() {
  corvane::ado::Recordset rst;
  rst.Fields().Append("cName", corvane::ado::adVarChar, 20);
  rst.Open();
  rst.AddNew({"cName"}, {corvane::Variant(std::string("a"))});
  Expect(rst.RecordCount() == 1 && rst.Value("cName").ToString() == "a", "an in-memory row");
  auto cnn = std::make_shared<corvane::ado::Connection>();
  Expect(ErrorOf([&] { cnn->Open("Data Source=;"); }) != 0, "a connection without a server");
}

void UsesTheContext() {
  auto control = std::make_shared<corvane::clsControl>();
  // No server behind this connection string: Init answers False with the reason.
  Expect(!control->Init(corvane::Variant(std::string("Data Source=;"))), "Init without a server");
  Expect(!control->ShareString().empty(), "the reason");
  // The query and approval members answer without a server too: a reference
  // query is text, and an approval without a connection raises.
  Expect(control->GetItemRefSql(false, "66", "").find("66") != std::string::npos,
         "an item reference query");
  Expect(ErrorOf([&] { control->DoOverAudit("CLAIM-9", "<Opinions/>", "NE"); }) != 0,
         "an approval without a connection");

  corvane::clsAuditInfoPass notice;
  notice.VouchType("09");
  Expect(notice.VouchType() == "09", "the notice's document type");
}

void UsesLateBinding() {
  corvane::ObjectPtr voucher = corvane::CreateObject("Corvane.clsVoucher");
  std::vector<corvane::Variant> args{corvane::Variant(std::string(kClaim))};
  Expect(voucher->Invoke("LoadXml", args).ToBoolean(), "LoadXml by name");
  Expect(std::dynamic_pointer_cast<corvane::clsVoucher>(voucher) != nullptr,
         "a created object is the class itself");
  corvane::ObjectPtr plugin = corvane::CreateObject("W7GLCtrl.clsCtrl");
  std::vector<corvane::Variant> none;
  Expect(ErrorOf([&] { plugin->Invoke("NoSuchMember", none); }) == 438, "an unknown member");
}

}  // namespace

int main() {
  UsesDocuments();
  UsesCoreCollections();
  UsesTheDatabaseLayer();
  UsesTheContext();
  UsesLateBinding();
  std::printf("C++: %d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
