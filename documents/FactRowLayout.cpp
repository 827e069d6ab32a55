#include "documents/FactRowLayout.h"

#include <string>

#include "platform/ado/AdoConstants.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/ColumnNames.h"

namespace corvane {

namespace {

int32_t Position(const ado::ColumnNames& names, const std::string& name) {
  const int32_t position = names.Find(name);
  if (position < 0) ado::RaiseAdo(ado::adErrItemNotFound, "ADODB.Fields", name);
  return position;
}

}  // namespace

FactRowLayout::FactRowLayout(const ado::RowSet& rows, bool withBudget) {
  const ado::ColumnNames own = rows.names ? ado::ColumnNames() : ado::ColumnNames(*rows.columns);
  const ado::ColumnNames& names = rows.names ? *rows.names : own;
  item = Position(names, "cItemCode");
  target = Position(names, "cTargetCode");
  for (int n = 0; n < 3; ++n) {
    key[n] = Position(names, "cCaliberKey" + std::to_string(n + 1));
    code[n] = Position(names, "cCaliberCode" + std::to_string(n + 1));
  }
  period = Position(names, "cPeriod");
  for (int p = 0; p < 12; ++p) fact[p] = Position(names, "fPeriod" + std::to_string(p + 1));
  rowId = names.Find(kRowIdColumn);
  if (!withBudget) return;
  design = Position(names, "designPeriod");
  for (int p = 0; p < 12; ++p) budget[p] = Position(names, "Expr" + std::to_string(p + 1));
}

}  // namespace corvane
