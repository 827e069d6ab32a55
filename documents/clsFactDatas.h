#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/KeyedCollection.h"
#include "documents/DocumentFactRows.h"
#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/StatementBatch.h"

namespace corvane {

class clsFactData;
class FactRowLayout;
class clsOption;
class clsRules;

// The fact-data records one check, document line or query works with, keyed
// by their FactDataKey (an apostrophe before each of item, target code, key 1,
// code 1, key 2, code 2, key 3, code 3; nothing trimmed, and only an
// apostrophe or backslash inside a field escaped with a backslash). Loads
// records through the budget database's procedures, derives balance families
// and writes changed period values back to bg_ctrlfactdatas. Without Init it
// works as a plain container.
class CORVANE_EXPORT clsFactDatas : public Object {
 public:
  // The most records whose statements Update holds and runs as one batch.
  static constexpr size_t kRecordsPerBatch = 256;

  // Keeps the connection and the budget database name, needs an option
  // object, keeps the control account id. Opens, loads and clears nothing.
  // Error 1024 (no option object, or a budget database name that is not a
  // plain identifier); what was kept before the failure stays.
  bool Init(const std::shared_ptr<ado::Connection>& objCn,
            const std::shared_ptr<clsOption>& objOption, const std::string& ctrlAccountID,
            const std::string& sBudgetDataBaseName = "");

  // Always no object; the text is not read.
  std::shared_ptr<clsFactData> NewItem(const std::string& strXml = "");

  // Writes the period values of every record marked IsUpdate to
  // bg_ctrlfactdatas in batches, all of them or none, each period as the
  // stored value plus what changed since the record was loaded or last
  // written (so concurrent postings add up), only the periods that changed,
  // rounded to 15 significant digits; a value set rather than posted is
  // written as it stands. The write runs in a transaction of its own unless
  // one is open already. A record counts as written once its transaction
  // commits: after a failed write, or a rollback of the transaction it ran
  // in, it is marked again with its earlier stored values, so a retry writes
  // it once. Each statement must change its record's one row: a row deleted,
  // or whose codes changed, since it was read fails the write. True; error
  // 1025 (a missing period value, a value that is not finite, a refused
  // batch, a record without its row).
  bool Update();

  // Holds `obj` under its PKID, in place of a record held there. Error 9999
  // "没有找到相关的预算！" for no object.
  Variant Add(const std::shared_ptr<clsFactData>& obj);

  // The FactDataKey of `obj`'s item and calibers with `sTargetCode`. Error 91
  // for no object.
  std::string GetFactDataKey(const std::shared_ptr<clsFactData>& obj,
                             const std::string& sTargetCode) const;

  // The record held under the probe's key after loading the probe's
  // selection through BG_GetYSKZSJS2 with budgets converted into each
  // record's layout and the preset formula applied to its family; no object
  // when the procedure returns no row. A probe marked IsFinded whose key is
  // held gives the held record without database access. Errors 1028 (up to
  // the first row), 1030 (from its conversion on).
  std::shared_ptr<clsFactData> Find(const std::shared_ptr<clsFactData>& obj);
  // Find for a caller that holds `obj` only to replace it by what is found:
  // `obj` becomes the record found, or stays as it is when none is (false).
  // A record held by nobody but this collection and the caller may then be
  // loaded with its budget in place rather than built anew beside it, which
  // the caller, letting go of it, cannot tell; after an error it may hold
  // what the failed load left in it, as the collection does.
  bool FindInPlace(std::shared_ptr<clsFactData>& obj);

  int32_t Count() const;
  // Gives back the room kept for records to come: a check's document
  // collection, once filled, is held through the comparison and the
  // write-back.
  void ShrinkToFit();

  // By key text, or by 0-based position; no object when absent. Error 1031.
  std::shared_ptr<clsFactData> Item(const Variant& Index) const;

  // Whether a record is held under the key of `obj`'s own fields (whatever
  // its PKID holds). Error 91 for no object.
  bool Exits(const std::shared_ptr<clsFactData>& obj) const;

  // Drill-down: hands `strXml` to the subsystem's component ("GL": the
  // general ledger's book, "NE"/"ST"/others: the control plug-ins; the id in
  // any letter case) and returns its answer as text. Errors pass on unchanged.
  std::string ShowFactBillDetail(const std::string& SysID, const std::string& strXml);
  std::string ShowFactVoucherHtml(const std::string& SysID, const std::string& strXml);

  // Removes every record; connection, ids and rule collection stay.
  Variant RemoveAll();

  // Adds the records of the probe's item, target group and calibers from
  // BG_GetCtrlFactDatas (actual values only), replacing held records of the
  // same key in place. Error 1028; records added before a failure stay.
  void FindControlFactDatas(const std::shared_ptr<clsFactData>& obj);

  // Plans set-based reads of the rows the lookups of `probes` need (see
  // DocumentFactRows); FindControlFactDatas and Find then take a lookup's rows
  // from them, read on the first lookup of each block. Error 1028. Until the
  // rows are dropped (the document's check is over, and nothing changes its
  // rules), each item and target group's split rule is read once.
  void PlanDocumentRows(const std::vector<DocumentFactRows::Probe>& probes);
  // Every lookup reads the database again.
  void DropDocumentRows();

  // The preset formula: derives the opening-balance, cumulative and
  // closing-balance siblings of `obj` held in `factDatas` from the
  // period-amount sibling and the opening of period 1, actual and budget
  // alike, and marks the three IsUpdate. A record of kind "5" is left alone.
  // Error 9999 with message 1047 (a sibling or one of its periods missing).
  // The check engine's balance recomputation uses it too.
  static bool ApplyPresetFormula(const std::shared_ptr<clsFactData>& obj, clsFactDatas& factDatas);

 private:
  friend class clsFactDatasTest;

  std::string ProcedureCall(const std::string& procedure,
                            const std::shared_ptr<clsFactData>& obj) const;
  int16_t SplitRule(const std::shared_ptr<clsFactData>& obj);
  // Appends the calibers' part of a record's FactDataKey, which follows its item and target.
  static void AppendCaliberKeyPart(std::string& key, const clsFactData& obj);
  // Find; `letGo`, when given, is a record whose one holder besides this
  // collection lets go of it for what is found (see AddItemByRow).
  std::shared_ptr<clsFactData> FindLettingGo(const std::shared_ptr<clsFactData>& obj,
                                             const clsFactData* letGo);
  std::shared_ptr<clsFactData> LoadWithBudget(const std::shared_ptr<clsFactData>& obj,
                                              const std::string& key, const clsFactData* letGo);
  // How a write-back statement assigns a record's value columns: every column
  // of its layout, in one text for each layout, or only the columns the
  // record changes, in a text for each set of columns, which a driver that
  // prepares each text once runs without working out the others.
  enum class UpdateForm { EveryColumn, ChangedColumns };
  // The form of the connection's write-back statements.
  UpdateForm FormOfUpdates() const;
  // Writes the changes of `records` in batches of the records of at most
  // kRecordsPerBatch, so the statements' values are held for one batch at a
  // time; several batches run in a transaction level of their own, so that
  // all of them stay or none.
  void WriteBatches(const std::vector<std::shared_ptr<clsFactData>>& records);
  // The batch of the next records from `next` on that has a statement (`next`
  // moves past them); empty when none is left.
  ado::StatementBatch NextBatch(const std::vector<std::shared_ptr<clsFactData>>& records,
                                UpdateForm form, size_t& next,
                                std::vector<std::shared_ptr<clsFactData>>& written) const;
  // The write-back of `records`: one statement per record with a change, run
  // as one batch; empty when nothing is to be written. `written` gets the
  // records of its statements, in order.
  ado::StatementBatch UpdateBatch(std::span<const std::shared_ptr<clsFactData>> records,
                                  UpdateForm form,
                                  std::vector<std::shared_ptr<clsFactData>>& written) const;
  // Whether `record` had a change to write. A record with a row id is written
  // to the row of that id if the row still holds its key, unless `byKey`.
  bool AddUpdateStatement(const std::shared_ptr<clsFactData>& record, ado::StatementBatch& batch,
                          UpdateForm form, bool byKey = false) const;
  // Runs the batch of `written`'s statements; each must change exactly its
  // record's row (the table's key is the record's key), else nothing of it
  // stays.
  void ExecuteBatch(const ado::StatementBatch& batch,
                    const std::vector<std::shared_ptr<clsFactData>>& written);
  // `counts` of `written`'s statements, with those of the records whose row
  // id found no row of their key (stored again, or changed, since the read)
  // written by their key instead.
  std::vector<int64_t> WriteMissedByKey(std::vector<int64_t> counts,
                                        const std::vector<std::shared_ptr<clsFactData>>& written);
  static void RequireOneRowEach(const std::vector<int64_t>& counts,
                                const std::vector<std::shared_ptr<clsFactData>>& written);
  // Unmarks `records` and takes what they hold as stored, undone should the
  // open transaction roll back.
  void MarkWritten(std::vector<std::shared_ptr<clsFactData>> records);
  // A lookup's rows: from the document's rows when they hold it, else from
  // the procedure.
  DocumentFactRows::Rows LookupRows(const char* procedure, const std::shared_ptr<clsFactData>& obj,
                                    bool withBudget);
  // The record of `row`, held under its key; it shares the item and calibers
  // of `previous` (the record of the lookup's row before) when they match. A
  // held record nobody else can tell apart (held besides only by the caller
  // letting go of `letGo`) is loaded in place, or taken as it is while it is
  // still as built from a row that gives the same.
  std::shared_ptr<clsFactData> AddItemByRow(const Variant* row, const FactRowLayout& layout,
                                            const clsFactData* previous, const clsFactData* letGo);
  std::shared_ptr<clsRules> GetRules();
  const std::shared_ptr<ado::Connection>& GetCnn() const;

  // What only a collection that loads or writes uses: a check holds many
  // collections (one or two a line) that only hold records.
  struct Loading {
    std::shared_ptr<ado::Connection> cnn;
    std::string budgetDataBaseName;
    std::string ctrlAccountID;
    std::shared_ptr<clsRules> rules;
    std::shared_ptr<DocumentFactRows> documentRows;
    // While documentRows is planned: the split rule by item ' target group.
    std::unordered_map<std::string, int16_t> documentSplitRules;
  };
  Loading& OwnLoading();
  // The planned rows; nullptr when none are planned.
  DocumentFactRows* DocumentRows() const;
  // What Init kept: no connection and "" before it.
  ado::Connection* Connection() const;
  const std::string& BudgetDataBaseName() const;

  KeyedCollection<clsFactData> items_;
  // None until Init or a plan.
  std::unique_ptr<Loading> loading_;
};

}  // namespace corvane
