#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Dictionary.h"
#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"

namespace corvane {

class BudgetApprovals;
class clsArchiveTypes;
class clsAuditInfoPass;
class clsBGAuth;
class clsBGItems;
class clsCaliberKeyConts;
class clsCtrlObjects;
class clsFactData;
class clsFactDatas;
class LineFamilies;
class clsMoneyAuths;
class clsOptions;
class clsParameter;
class clsRule;
class clsRuleRelation;
class clsRules;
class clsVoucher;
class clsVoucherChild;
class clsVouchers;

// The budget-control context of one account database and the component's
// entry class. A caller creates it, sets it up once (Init, Initialize or
// InitBudget) and reaches everything else through it: the account and budget
// connections, the budget link (the first row of BG_BudgetAccount: the budget
// database's connection string and the control account id), and the reference
// collections, each created on first use and kept.
//
// The operations of the check engine, the approval and the query services are
// members of this class too, defined in the folders of those subsystems.
class CORVANE_EXPORT clsControl : public Object {
 public:
  // Class id of the suite's budget service, created by Init when the account
  // has a budget link.
  static constexpr const char* kBudgetServiceClassId = "{E7A1B208-06E8-45E0-8BCD-FCAB8BA7EE3F}";
  // Prog id of the suite's message centre, which carries notices and approval
  // requests (clsAuditInfoPass).
  static constexpr const char* kMessageCenterProgId = "Norlith.W7.Pub.MessageCenter.MessageClient";

  // Prepares the thread's resource services when the thread has none; their
  // failure reaches the creator.
  clsControl();
  // Closes the account connection when the context opened it itself.
  ~clsControl() override;
  clsControl(const clsControl&) = delete;
  clsControl& operator=(const clsControl&) = delete;

  // --- Set-up and connections ---

  // Sets up on a connection object (the account connection, never closed by
  // the context) or a connection string (converted, opened on first need),
  // reads the budget link and, when there is one, sets up the budget service.
  // False on any error, with its description in ShareString.
  bool Init(const Variant& objCnn);
  // Sets up on a connection string (converted) and opens the account and,
  // when there is a budget link, the budget connection. Errors reach the caller.
  bool Initialize(const std::string& connString);
  // Sets up on the budget database alone: `connString` (provider form) serves
  // as account and budget connection string; no budget link, no control
  // account. Errors reach the caller.
  bool InitBudget(const std::string& connString);

  // The account connection, opened with the account connection string when
  // it is closed.
  std::shared_ptr<ado::Connection> GetCnn();
  // The budget connection, opened when closed and a budget link exists; else
  // returned closed.
  std::shared_ptr<ado::Connection> GetBudgetCnn();
  // Closes and drops the account connection, but only when an account
  // connection string is set (a connection handed to Init stays open).
  void CloseConnection();

  // The user of right tests and notices, bound without the user checks of the
  // approval and query set-ups (the command-line host binds its --user so).
  // Binding a user drops what was read for the one before (money authority,
  // name, administrator flag); the login date stays.
  void UserID(const std::string& userId);
  const std::string& ShareString() const { return mShareString; }
  const std::string& BudgetDataBaseName() const { return mBudgetDataBaseName; }
  Variant ctrlAccountID() const { return Variant(mCtrlAccountID); }

  // --- Reference collections and lookups ---

  // The context's budget items and controlled subsystems, created on first use.
  std::shared_ptr<clsBGItems> GetBGItems();
  std::shared_ptr<clsCtrlObjects> GetCtrlObjects();

  // The accounting period id of a date of the account's year ("." read as
  // "-"), the account and year read from the name of the account
  // connection's database alone. Error 1004 for a text that is no date (or an
  // account year that is not four digits), 1003 when no period holds the date.
  int16_t GetPeriodByDate(const std::string& sDate);

  // --- Operations used by the other operations of the context ---

  // The budget connection string of the budget link ("" without one). The
  // first call that finds none kept reads BG_BudgetAccount, sets the control
  // account id and opens the budget connection; every call sets
  // BudgetDataBaseName again. A link that is malformed (error 5), names no
  // database, or cannot be opened fails with the cause's number and text
  // followed by the link (without its password), and leaves no link kept.
  std::string GetBudgetConnString();
  // Control account id -> provider connection string of that account, read
  // once from the budget database's BG_CtrlAccount. Leaves BudgetDataBaseName
  // as it is.
  std::shared_ptr<Dictionary> GetCtrlAccountConnStrings();
  // The suite's own form ("server=...;database=...;password=...") converted to
  // the provider form; any other text unchanged. Writes the server and the
  // budget database name it finds. Error 5 for a malformed string.
  std::string ConvertConnString(const std::string& s);

  // Collections created on first use with the keys the context holds then.
  // The money authority is the current user's: a change of user gives a new
  // one on the next call.
  std::shared_ptr<clsArchiveTypes> GetArchiveTypes();
  std::shared_ptr<clsCaliberKeyConts> GetCaliberKeyConts();
  std::shared_ptr<clsMoneyAuths> GetMoneyAuths();
  std::shared_ptr<clsOptions> GetOptions();
  // The rule collection: created once and kept; its users empty and refill it.
  std::shared_ptr<clsRules> GetRules();
  // The fact data, set up with the control option; the checks and approvals
  // drop it at their end, so the next use gets a new one.
  std::shared_ptr<clsFactDatas> GetFactDatas();

  // The name of a user of the system database; "" when there is no such user.
  std::string GetUserName(const std::string& userId);

  // ---- Check engine: entry, verdict, drivers, fact-data gathering, audit store
  // (check/clsControl_check.cpp, check/clsControl_drivers.cpp,
  // check/clsControl_auditinfo.cpp)

  // Checks a document when it is saved or audited: marks its lines, runs it
  // through the driver of its subsystem, turns the over lines into opinions
  // and one verdict (ControlResult, ControlResultInfo), writes its fact data
  // and over-budget audit information back together or not at all, and asks
  // for approval-request notices. Returns `objVoucher` itself; no error
  // leaves it: a failure ends as the verdict blocked with the error's text.
  std::shared_ptr<clsVoucher> CheckOverBudget(std::shared_ptr<clsVoucher>& objVoucher);
  // True unless some line's OverFlag differs from 2 (approved); True without
  // lines.
  bool IsAllLinesApproved(const std::shared_ptr<clsVoucher>& objVoucher);
  // "预算项目：(" item ")" item name "; ": the opening of every line opinion.
  // A defined error when the item is not among the budget items.
  std::string GetLineItemText(const std::shared_ptr<clsVoucherChild>& objChild);
  // The row-authority request sent to the authority service: root, then
  // key1 "Item", code1 the item, and key2/code2 .. key4/code4 the three
  // caliber pairs; every element written, contents escaped.
  static std::string AuthString(const std::string& itemCode, const std::string& key1,
                                const std::string& code1, const std::string& key2,
                                const std::string& code2, const std::string& key3,
                                const std::string& code3);

  // The document drivers: the accounting period, the fact-data gathering,
  // then CheckOverValue per line and fitting rule. True when done; an error
  // is raised again with the driver's message and ":" before its
  // description. CheckGLVoucherLines serves "GL" documents (subject
  // mappings), CheckVoucherLines every other subsystem.
  bool CheckGLVoucherLines(const std::shared_ptr<clsVoucher>& objVoucher, bool& bUseOld);
  bool CheckVoucherLines(const std::shared_ptr<clsVoucher>& objVoucher, bool& bUseOld);
  // Gathers the document's rules (set as its Rules) and per line the fact
  // records it is posted into and compared against (one shared instance per
  // fact-data key, set as its FactDatas). For a controlled line of another
  // subsystem than "GL" without an admitted budget record: ControlResult 3,
  // message 1073 and business error 9999 naming the line's item and calibers.
  void GetFactDataByVoucher(const std::shared_ptr<clsVoucher>& objVoucher);

  // Replaces the document's row of BG_CtrlAuditInfo (delete, then insert, in
  // one transaction) with its AuditInfoXml followed by one space.
  void SaveCtrlAuditInfo(const std::shared_ptr<clsVoucher>& objVoucher);
  // The stored audit-information document: the header and one Detail per
  // over-budget detail of every line, in line and detail order.
  static std::string AuditInfoXml(const std::shared_ptr<clsVoucher>& objVoucher);

  // ---- Check engine: caliber mapping, fact-data selection, balance
  // recomputation, target lookups, general-ledger fact requests
  // (check/clsControl_calibers.cpp, check/clsControl_selection.cpp,
  // check/clsControl_balance.cpp, check/clsControl_glfacts.cpp)

  // Rewrites the line's three caliber slots with the budget calibers its
  // control calibers and user-defined fields map to (unmapped ones left).
  void MapVoucherChildCalibers(const std::shared_ptr<clsVoucherChild>& line);
  // The same for one rule: the first relation whose subject code is a
  // leading part of the line's Code supplies fixed calibers for what the map
  // lacks. The line itself, or no object (line untouched) when none fits.
  std::shared_ptr<clsVoucherChild> MatchVoucherChildToRule(
      const std::shared_ptr<clsVoucherChild>& line, const std::shared_ptr<clsRule>& rule);
  // Puts a fixed pair into the first free slot unless it is incomplete or its
  // key is already placed; with all slots taken it is dropped (traced).
  void ReFillCalibers(std::string& k1, std::string& k2, std::string& k3, std::string& c1,
                      std::string& c2, std::string& c3, const std::string& key,
                      const std::string& code);
  // True when every caliber of the record with a non-empty key is covered by
  // a line caliber whose key and code begin with the record's.
  bool CompareCalibers(const std::shared_ptr<clsFactData>& factData, const std::string& key1,
                       const std::string& code1, const std::string& key2, const std::string& code2,
                       const std::string& key3, const std::string& code3);
  // One greedy step of CompareCalibers: removes the first record pair that
  // finds a line partner, and that partner.
  void MatchCaliberPair(Dictionary& recordCalibers, Dictionary& lineCalibers);

  // The fact records that control a general-ledger line under a rule: maps
  // the line to the rule (relation, budget calibers, shown calibers), then
  // selects. No object when no relation fits or the calibers do not cover the
  // rule. The result is the shared collection of GetFactDatas.
  std::shared_ptr<clsFactDatas> GetVoucherChildFactDatas(
      const std::shared_ptr<clsVoucherChild>& line, const std::shared_ptr<clsRule>& rule);
  // The fact records of an item, target group and explicit calibers: the
  // shared collection of GetFactDatas, refilled; the records of a caliber
  // group carry their budget values.
  std::shared_ptr<clsFactDatas> GetCaliberFactDatas(
      const std::string& itemCode, const std::string& targetGroupCode, const std::string& key1,
      const std::string& key2, const std::string& key3, const std::string& code1,
      const std::string& code2, const std::string& code3, const std::shared_ptr<clsRule>& rule);
  // The selection both of the above end in: the target code of the item's
  // and group's first parameter (kind "1" for a balance group, "5" for a
  // preset one) goes into the probe, the shared collection is refilled with
  // the probe's records, and each record of a caliber group is loaded with
  // its budget (and, an opening balance, its year-begin actual). Records of a
  // preset group take part only when they match the probe's target code,
  // item and the calibers given.
  std::shared_ptr<clsFactDatas> SelectControlFactDatas(
      const std::shared_ptr<clsFactData>& probe, const std::shared_ptr<clsRule>& rule,
      const std::string& itemCode, const std::string& targetGroupCode, const std::string& key1,
      const std::string& key2, const std::string& key3, const std::string& code1,
      const std::string& code2, const std::string& code3);
  // Target code and item equal (exactly) and the calibers covered.
  bool IsFactDataMatch(const std::shared_ptr<clsFactData>& factData, const std::string& targetCode,
                       const std::string& itemCode, const std::string& key1,
                       const std::string& key2, const std::string& key3, const std::string& code1,
                       const std::string& code2, const std::string& code3);
  // A new plain collection of the records of one target-group type ("1",
  // "2", "3"), item and calibers; never no object.
  std::shared_ptr<clsFactDatas> FilterFactDatas(const std::shared_ptr<clsFactDatas>& factDatas,
                                                const std::string& targetGroupType,
                                                const std::string& itemCode,
                                                const std::string& key1, const std::string& key2,
                                                const std::string& key3, const std::string& code1,
                                                const std::string& code2, const std::string& code3);
  // An accounting month's period number in a grid of the given period type.
  int16_t GetPeriodIndex(int16_t periodType, int16_t period);

  // Derives the opening, cumulative and closing members of the record's
  // family in `factDatas` from its period amounts. Always True; error 9999
  // (message 1047) when a member or period is missing.
  bool RecalcBalanceFactDatas(const std::shared_ptr<clsFactData>& factData,
                              const std::shared_ptr<clsFactDatas>& factDatas);
  // The target code of the first control parameter of an item and target
  // group; error 9999 (message 1096) when there is none.
  std::string GetOneTargetCode(std::string& itemCode, std::string& TargetGroup);
  // False when that first target is a preset formula (kind "5").
  bool IsBalanceTargetGroup(const std::string& itemCode, const std::string& TargetGroup);
  // The type number of a target group; "" when it is null, an empty object
  // value when the group does not exist.
  Variant GetTargetGroupType(const std::string& TargetGroup);
  // The type of a rule's target group (1 money, 2 quantity, 3 foreign
  // currency). Error 13 when the group has no row or no type: a fault of the
  // budget data that must stop the caller, never read as a type.
  int16_t GetRuleTargetGroupType(const clsRule& rule);
  // "(code)" followed by the group's localized name.
  std::string GetTargetGroupName(const std::string& TargetGroup);

  // Prog id of the general ledger's plug-in for fact requests.
  static constexpr const char* kGLCtrlProgId = "Z7ARUdur.clsCtrl";
  // Hands a fact request to the general-ledger plug-in; its answer, or ""
  // with the error in ShareString.
  std::string GetFactData(const std::string& strXml);
  // The cached general-ledger plug-in, created and set up when none is held.
  ObjectPtr GetGLCtrlObject();
  // Period 1 of an opening-balance record = the general ledger's year-begin
  // actual of the subjects that the rule maps with control data type 1 (0
  // without such a mapping), marked as set rather than posted so that a
  // write-back stores it as it stands. Errors of the plug-in pass on with its
  // text.
  void GetFactDataYearBeginValue(const std::shared_ptr<clsRule>& rule,
                                 const std::shared_ptr<clsFactData>& factData);
  // The request rows of one subject mapping: one per combination of the
  // general-ledger calibers that map to the record's budget calibers.
  std::string BuildFactDataRows(const std::shared_ptr<clsFactData>& factData,
                                const std::shared_ptr<clsRuleRelation>& relation,
                                const std::string& targetGroupCode);
  // The caliber key as a fact request carries it: key + "Sort" for a code
  // without class qualifier of a customer, inventory or vendor archive that
  // the account classifies, else the key.
  std::string GetClassCaliberKey(const std::string& ctrlKey, const std::string& ctrlCode);
  // The caliber code as a fact request carries it.
  std::string NormalizeCaliberCode(const std::string& ctrlKey, const std::string& ctrlCode);

  // ---- Check engine: posting, approval test and per-parameter comparison
  // (check/clsControl_posting.cpp, check/clsControl_compare.cpp)

  // One line against one rule of its item: names the target group on the
  // line, fixes the line's caliber pairs (the relation's mapping when given,
  // else the line's own), posts the signed amount into the period-amount
  // records of `factDatas` (not for an approved line) and recomputes their
  // balance families, asks the budget database whether the budget behind the
  // line is approved (only while `bHasCtrlLine`), and for a started rule
  // fills the line's budget and used values and target dictionaries and
  // compares every matching parameter, keeping the strictest control mode.
  // False (opinion message 1073) when no fact record is selected; else True.
  // Errors pass on; error 9999 (message 1100) when the budget is not approved.
  bool CheckOverValue(const std::shared_ptr<clsRuleRelation>& relation,
                      const std::shared_ptr<clsVoucherChild>& line,
                      const std::shared_ptr<clsRule>& rule, int16_t period, bool bUseOld,
                      bool bHasCtrlLine, const std::shared_ptr<clsFactDatas>& factDatas);
  // One line against one parameter: works out actual, budget and control
  // value over the parameter's period span (actuals from `actualData`,
  // budgets from `budgetData`, `periodIndex` in the actual record's grid),
  // compares them by the parameter's sign, marks the line over and, for a
  // controlled line, appends one detail. True when the line is over. A
  // parameter without a period span is not compared (False, no detail).
  bool CheckOverByParameter(const std::shared_ptr<clsVoucherChild>& line,
                            const std::shared_ptr<clsFactData>& actualData,
                            const std::shared_ptr<clsFactData>& budgetData, int16_t periodIndex,
                            const std::shared_ptr<clsParameter>& parameter, int16_t targetGroupType,
                            const std::shared_ptr<clsRule>& rule,
                            const std::shared_ptr<clsRuleRelation>& relation);

  // ---- Check engine: notices, caliber and archive-type names, authority and
  // budget services (check/clsControl_notices.cpp, check/clsControl_names.cpp,
  // check/clsControl_services.cpp)

  // Class id of the suite's authority service.
  static constexpr const char* kAuthorityServiceClassId = "{E7A1B208-06E8-45E0-8BCD-FCAB8BA7DD3F}";
  // Right codes of AuthorityService.CheckRight.
  static constexpr const char* kAuthorityRightQuery = "12";  // may see budget figures
  static constexpr const char* kAuthorityRightInput = "13";  // may save budget data

  // Fills the document reference of a notice (FuncNo, VouchType, VouchID) by
  // the subsystem id in any letter case ("ST", "GL", "NE", "BM"); any other
  // subsystem leaves it unchanged.
  void SetAuditInfo(const std::shared_ptr<clsAuditInfoPass>& AuditInfoPass,
                    const std::string& sSysID, const std::shared_ptr<clsVoucher>& objVoucher);

  // Display name of a caliber value (BG_V_CaliberDatas.cItemName of the first
  // row); "" when there is no row or the name is Null. Database errors reach
  // the caller.
  std::string GetCaliberValueName(const std::string& key, const std::string& code);
  // Display name of a caliber key: "预算机构" for "organ" in any letter case,
  // else BG_Archive.cName of the first row; "" when there is no row or Null.
  std::string GetArchiveTypeName(const std::string& key);
  // Message `id` of the resource service (modGlobal::GetResString): inside a
  // check read once and kept with the check's names, outside one read afresh.
  std::string GetCheckResString(int16_t id);

  // The context's authority and budget services, created on first use and
  // kept; a new one is set up (Initialize) with the budget connection string
  // when the context holds one. Errors of the creation or set-up reach the
  // caller (and leave no service held).
  ObjectPtr GetAuthorityService();
  ObjectPtr GetBudgetService();
  // AuthorityService.CheckRight: the refusal text, "" when the user holds the
  // right (`rightCode` one of kAuthorityRight*). `authString` is the AuthString
  // request. Errors of the service reach the caller.
  std::string CheckRight(const std::string& userId, const std::string& authString,
                         const std::string& rightCode);
  // BudgetService.IsInCaliberGroup: True only when the service answers exactly
  // "true". Errors of the service reach the caller.
  bool IsInCaliberGroup(const std::string& caliberGroupCode, const std::string& itemCode,
                        const std::string& targetGroupCode, const std::string& key1,
                        const std::string& code1, const std::string& key2, const std::string& code2,
                        const std::string& key3, const std::string& code3);

  // ---- Over-budget approval (approval/clsControl_approval.cpp)

  // Binds the approving user and the login date (the date of approvals) and
  // reads the user's name and whether the user administers the budget
  // account's year. False in every case; a failure is raised with the text
  // of a faulty control set-up, keeping the failure's number and source.
  bool InitOverBudget(const std::string& sUserId, const std::string& sLoginDate);
  // The header list of every document fetched on this context so far (all
  // subsystems), after asking the plug-in of `sSysID` for its waiting ones.
  // "" with the error in ShareString on failure.
  std::string GetVouchersXml(const std::string& sSysID);
  // One waiting document from its subsystem's plug-in, refilled by the driver
  // with the stored actuals as used values, its item, caliber-key and
  // caliber names filled, and each line's details told whether the user may
  // see their figures. No object with the text in ShareString on failure
  // (message 1094 for a key the plug-in does not deliver).
  std::shared_ptr<clsVoucher> GetVoucherByPKID(const std::string& sPKID, const std::string& sSysID);
  // Whether the user holds the authority "admin" (directly or through a
  // role) for the account number and year the budget database's name
  // carries (its Initial Catalog or Database entry; nothing else of the
  // connection string): ZKDATA_nnn_yyyy as the suite names it,
  // ZKBUDGET_nnn_yyyy (digits) as `corvane init` does; False for a name of
  // neither form. Error 1055 on failure, a ZKDATA_ name whose year is not
  // four digits included.
  bool IsAdmin();
  // The context's document set, created on first use on the account
  // connection and never emptied.
  std::shared_ptr<clsVouchers> GetVouchers();
  // A subsystem id only selects among the registered plug-ins: anything but
  // 2 to 4 letters or digits is refused (business error 9999).
  static void RequireSubsystemId(const std::string& sSysID);

  // Approve (lines and document OverFlag 2) or reject (3) a waiting
  // document, with the line opinions of `strXml`; take an approval or a
  // rejection back (1). The document is refetched from its plug-in and run
  // through the driver again; the flags go back to the plug-in and, for an
  // approval or the take-back of one, the posted (take-back: negated) amounts
  // to the fact data, in one transaction on the account connection (a
  // savepoint inside the caller's). Only a waiting document is decided and
  // only a decision is taken back, by the state read inside that transaction
  // (message 1088, or 1092 for taking back a waiting one, otherwise). True on
  // success; False with the text for the user in ShareString, nothing
  // written. After an approval or a rejection the item's recipients are
  // told; a failing notice leaves the answer True with its text in
  // ShareString.
  bool DoOverAudit(const std::string& sPKID, const std::string& strXml, const std::string& sSysID);
  bool DoOverCancel(const std::string& sPKID, const std::string& strXml, const std::string& sSysID);
  bool DoOverUnAudit(const std::string& sPKID, const std::string& sSysID);
  // The common course of DoOverAudit (`bAudit` True) and DoOverCancel.
  bool DoOverAuditOrCancel(bool bAudit, const std::string& sPKID, const std::string& strXml,
                           const std::string& sSysID);
  // Writes the opinions of the AuditOpinionXml `strXml` (one child of the
  // root per line: RowID, AuditOpinion, AuditRemark) into the lines of that
  // RowID, apostrophes of the remark doubled. Errors carry message 1086
  // before their description: text that is no XML, a RowID the document
  // lacks.
  void ApplyAuditOpinions(const std::shared_ptr<clsVoucher>& objVoucher, const std::string& strXml);

  // ---- Control administration and approval grid (approval/clsControl_admin.cpp,
  // approval/clsControl_grid.cpp)
  //
  // The administration works on every control account through a connection
  // of its own: the context's connection, connection string, control account
  // id, controlled subsystems and budget database name stay as they were.

  // True when no started subsystem of any control account holds a document
  // of the item in an intermediate state (the general ledger is asked about
  // the item's subjects). False with the subsystem's name and message 1002 in
  // ShareString at the first that does; False with message 1053 and the
  // error's text on any error. Without control accounts the context's own
  // account is the one asked.
  bool CancelStartItem(const std::string& strItemCode);
  // True when subsystem cSysID of control account cAccountID (both ids in
  // any letter case) holds no document in an intermediate state. False with
  // the subsystem's name and message 1002, with a not-found text for an
  // account that is not a control account, or with the error's text.
  // ShareString is emptied first.
  bool CancelStartCtrlObject(const std::string& cAccountID, const std::string& cSysID);
  // Per control account, in one transaction of that account's own
  // connection: its started subsystems' plug-ins clear the item's over-budget
  // flags, and the item's rules of that account database are stopped
  // (Bg_CtrlRule.bStarted = 0). True when every account is done. On an error
  // that account is rolled back, later accounts are not touched, accounts
  // already done stay committed, and the answer is False with message 1054
  // and the error's text in ShareString. Without control accounts the
  // context's own account is the one worked on.
  bool ClearVoucherFlag(const std::string& strItemCode);
  // Whether subsystem strSubId (any letter case) is controlled and started for
  // the context's control account; False without a budget link. Errors reach
  // the caller.
  bool IsStart(std::string& strSubId);
  // "<List><Code>..</Code>..</List>" of the distinct subjects mapped to the
  // item in the control account, ascending, each code escaped; "" when none.
  // Error 1052 on failure.
  std::string GetItemSubjectListXml(const std::string& itemCode, const std::string& accountID);

  // The approval-detail grid "超预算审批意见" of a document's stored over-budget
  // audit information: one row per stored detail that is over, under control
  // and on whose item and calibers the user holds the query right. "GL", in
  // any letter case, gets the general-ledger layout (31 columns), any other
  // subsystem id the common
  // one (28 columns). A non-blank cRowId keeps only the details of the
  // document line of that row id. "" when nothing is stored or on any error
  // (traced; ShareString is left alone).
  std::string GetVoucherAuditDetailByPKID(const std::string& sPKID, const std::string& sSysID,
                                          const std::string& cRowId);

  // ---- Budget queries: item rule, available budget, control data
  // (query/clsControl_item.cpp, query/clsControl_remnant.cpp,
  // query/clsControl_controldata.cpp)

  // The started rule of exactly `strItemCode` (the last one held when it has
  // several), with the names of its caliber keys and the budget caliber codes
  // (and their names) that the given control codes map to: the condition's
  // Customer, RSSort, Inventory and Warehouse, then the department (mapped as
  // "Department", else "EntityUnit"), the person, and `sItemCode` as a code of
  // the control key `sItemClassCode`; a later one overwrites an earlier one.
  // The rule is the one held in the refilled rule collection. No object when
  // the item has no started rule of its own. Errors (a condition that is not
  // XML or lacks an element, a database error) reach the caller, traced.
  std::shared_ptr<clsRule> GetBgItem(const std::string& strItemCode,
                                     const std::string& sDepartmentCode = "",
                                     const std::string& sPersonCode = "",
                                     const std::string& sItemClassCode = "",
                                     const std::string& sItemCode = "",
                                     const std::string& sCondition = "");
  // The fact-data record of the probe's item, target code and calibers,
  // loaded with its budget; no object when there is none. Sets the probe's
  // PKID to "BG". No object on an error, with its description in ShareString.
  std::shared_ptr<clsFactData> GetFactDataObject(const std::shared_ptr<clsFactData>& objFactData);
  // The budget caliber key a control archive key maps to (compared exactly);
  // "" without a mapping or on an error (traced).
  std::string ConvertToBudgetArchiveKey(const std::string& sArchiveKey);
  // The budget caliber code a control code of the key maps to; "" without a
  // mapping or on an error (traced).
  std::string ConvertToBudgetArchiveCode(const std::string& sArchiveKey,
                                         const std::string& sArchiveCode);

  // The available budget of an item (for "GL" in any letter case: of a
  // subject) with up to three caliber pairs on a date, as text: per rule a
  // heading and per admitted caliber group its calibers, the period and the
  // remnants of its period, cumulative and closing records. "没有预算" when
  // there is nothing to show; message 1111 in place of everything gathered so
  // far when the user may not see a group of a rule. A business error (9999)
  // comes back as its text; other errors reach the caller.
  std::string GetRemnantBudgetValue(const std::string& strXml, const std::string& sSysID);
  // The budget, actual and remnant per request row, rule and admitted caliber
  // group that the user may see, as the ControlData document. An error inside
  // a request row skips the rest of that row (traced). "" when a general-ledger
  // row's subject maps to no item. A request that cannot be read fails.
  std::string GetControlData(const std::string& strXml);

  // ---- Budget queries: references, authority, money type
  // (query/clsControl_reference.cpp, query/clsControl_auth.cpp,
  // query/clsControl_money.cpp)

  // Prog id of the suite's reference-dialog client.
  static constexpr const char* kReferenceClientProgId = "ZKReferC.ZKReferClient";

  // The SQL texts of the reference lists (编码, 名称), run by the caller on
  // the account connection. An empty query text lists everything; else
  // `isExact` picks equality or containment of code or name. `sCondition` is
  // accepted and never read. GetItemRefSql: the controlled items (those with
  // a started rule not enabled for "GL"). GetItemRefSqlByDepartment: with
  // `isFilter`, only those on the budget forms of the department's organ.
  // GetItemTreeRefSql: the items above the controlled ones. These three
  // answer "" after an error (traced).
  std::string GetItemRefSql(bool isExact, const std::string& sQuery,
                            const std::string& sCondition = "");
  std::string GetItemRefSqlByDepartment(bool isExact, const std::string& sQuery, bool isFilter,
                                        const std::string& sDepCode,
                                        const std::string& sCondition = "");
  std::string GetItemTreeRefSql();
  // By archive key (letter case ignored): "ORGAN" the organs of the item's
  // fact records, "ITEM" GetItemRefSql, any other key the item's caliber
  // codes of that key with their archive names. Errors reach the caller (an
  // item code that is no text).
  std::string GetArchiveRefSql(const Variant& sItemCode, const std::string& sArchiveKey,
                               bool isExact, const std::string& sQuery,
                               const std::string& sCondition = "");

  // Shows the reference dialog of the archive key's list (as
  // GetArchiveRefSql) through the reference-dialog client and answers the
  // chosen row as "<root><code>..</code><name>..</name></root>", or "" when
  // the client declines or nothing is chosen. Error 9999 (message 1116)
  // without a budget link; every other error reaches the caller.
  std::string ShowRefControl(const ObjectPtr& g_oLogin, const Variant& sItemCode,
                             const std::string& sArchiveKey, const std::string& sQuery,
                             const std::string& sCondition = "", bool isExact = false);
  // The same over the item tree (GetItemTreeRefSql).
  std::string ShowItemTreeRefControl(const ObjectPtr& g_oLogin);
  // Whether `sQuery` is a code or name of the archive key's list (no query:
  // whether the list has a row): "<root><Result>true|false</Result>
  // <ArchiveKey/><ArchiveCode/><ArchiveCodeName/></root>" with the first row
  // found, or the typed text and no name. Errors reach the caller.
  std::string CheckRefContent(const Variant& sItemCode, const std::string& sArchiveKey,
                              const std::string& sQuery, const std::string& sCondition = "");

  // Binds the user after the authority service accepted it (and announces it
  // to the budget service). True when bound or when the account has no
  // budget link (no user then); False with the reason in ShareString. The
  // user is emptied first, so a refusal leaves none.
  bool InitUser(const std::string& strUserID);
  // Writes into the carrier whether the user may input (right "13") and
  // query (right "12") budget data of its item (for SysID "GL", in any letter
  // case: of the item its subject maps to) and calibers: a right holds unless
  // the authority service refuses it for a started rule; without started
  // rules both hold.
  // A refused input right puts message 1113 ("GL") or 1114 with "！" into
  // `errorMsg`. Returns the carrier; errors reach the caller.
  std::shared_ptr<clsBGAuth> GetBudgetAuth(std::shared_ptr<clsBGAuth>& objBGAuth,
                                           std::string& errorMsg);
  std::shared_ptr<clsBGAuth> GetBudgetAuth(std::shared_ptr<clsBGAuth>& objBGAuth);

  // "0" no money control, "1" local-currency money, "2" foreign-currency
  // money, by the type of the item's rules enabled for the subsystem (the
  // last money or foreign-currency rule decides). For "GL" (any letter case)
  // `sItemCode` is a subject: "2" when its item has a foreign currency, else
  // "1". Errors reach the caller.
  std::string GetMoneyType(const std::string& sItemCode, const std::string& sSysID);
  // Always "".
  std::string GetCtrlReportData(const std::string& sConsitionXml);
  // The item's own foreign currency, else the budget account's base
  // currency ("" when none); "" for an unknown item. Error 9999 when no rule
  // of the item controls money or foreign currency.
  Variant GetItemForeignCurrency(const Variant& cItemCode);
  // The foreign currency of the item a control (subject) code maps to; "".
  Variant GetCtrlForeignCurrencyByCode(const std::string& cCode);
  // The budget item a control code maps to ("" for none), asked of the
  // subject mapping once per code and context and kept, never refreshed.
  std::string GetCachedItemCodeByCode(const std::string& cCode);

 private:
  // Names are read once per check: the name kept under `nameKey` in this
  // check (none outside one), and keeping one (given back).
  const std::string* KeptName(const std::string& nameKey) const;
  const std::string& KeepName(const std::string& nameKey, const std::string& name);
  // Inside a check, keeps the names GetCaliberValueName gives for `codes` of
  // `key`, read for many codes in one statement where the rows tell
  // unambiguously what each code's own statement would read; the codes left
  // are read one by one when asked for.
  void KeepCaliberValueNames(const std::string& key, const std::vector<std::string>& codes);
  friend class clsControlTest;

  // Every write of mBudgetDataBaseName goes through here: it becomes a table
  // prefix in SQL, so only a plain identifier (or "") is accepted.
  void SetBudgetDataBaseName(const std::string& name);
  // The provider form of a string of the suite's own form, or `s` unchanged.
  // Writes the server found into `server` and the database into
  // mBudgetDataBaseName when asked, each as soon as it is read.
  std::string Convert(const std::string& s, std::string* server, bool setDatabaseName);
  void InitBudgetService();
  // Opens the budget connection with mBudgetConnString unless it is open.
  void OpenBudgetCnn();
  // The budget database name for SQL on budget tables; raises again the error
  // of a budget link that is there but faulty. Empty without a link: the
  // account database's own tables are read then.
  const std::string& LinkedBudgetDataBaseName();

  std::shared_ptr<Dictionary> mCtrlAccountConnStrings;
  std::shared_ptr<ado::Connection> mCnn;
  std::shared_ptr<ado::Connection> mBudgetCnn;
  std::string mConnString;
  std::string mBudgetConnString;
  std::string mServer;
  std::string mBudgetDataBaseName;
  bool mBudgetLinkFaulty = false;
  std::string mCtrlAccountID;
  std::string mShareString;
  std::shared_ptr<clsRules> mRules;
  std::shared_ptr<clsFactDatas> mFactDatas;
  std::shared_ptr<clsOptions> mOptions;
  std::shared_ptr<clsCtrlObjects> mCtrlObjects;
  std::shared_ptr<clsVouchers> mVouchers;
  std::string mUserID;
  std::string mUserName;
  std::string mLoginDate;
  int16_t mIsAdmin = 0;
  std::shared_ptr<clsBGItems> mBGItems;
  std::shared_ptr<clsMoneyAuths> mMoneyAuths;
  std::shared_ptr<clsArchiveTypes> mArchiveTypes;
  std::shared_ptr<clsCaliberKeyConts> mCaliberKeyConts;
  bool mHasCtrlLine = false;
  ObjectPtr mAuthorityService;
  ObjectPtr mBudgetService;
  std::shared_ptr<Dictionary> mCaliberCombos;
  std::shared_ptr<Dictionary> mItemCodeCache;
  ObjectPtr mGLCtrlObject;
  // CheckOverValue as the drivers call it for each rule of one line in turn:
  // a family `families` holds as current is not recomputed again.
  bool CheckOverValue(const std::shared_ptr<clsRuleRelation>& relation,
                      const std::shared_ptr<clsVoucherChild>& line,
                      const std::shared_ptr<clsRule>& rule, int16_t period, bool bUseOld,
                      bool bHasCtrlLine, const std::shared_ptr<clsFactDatas>& factDatas,
                      LineFamilies* families);
  // Master data read during one check: a document names the same calibers,
  // items and target groups on many lines. Kept only while a check runs, in
  // which nothing changes them: names by what they name, target group types
  // by group, the first parameter's target code by item and group.
  std::unordered_map<std::string, std::string> mCheckNames;
  std::unordered_map<std::string, Variant> mCheckTargetGroupTypes;
  std::unordered_map<std::string, std::string> mCheckTargetCodes;
  // The period of each date text a check's lines carry.
  std::unordered_map<std::string, int16_t> mCheckPeriods;
  bool mKeepCheckReads = false;
  // The budget approval of a check's lines, read once per item and target.
  std::shared_ptr<BudgetApprovals> mCheckApprovals;
};

}  // namespace corvane
