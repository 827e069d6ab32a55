#include "platform/ado/Connection.h"

#include <utility>

#include "platform/ado/AdoError.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/SessionFactory.h"
#include "platform/ado/StatementCounter.h"

namespace corvane::ado {

namespace {
constexpr const char* kSource = "ADODB.Connection";
}  // namespace

Connection::Connection() = default;

Connection::~Connection() = default;

void Connection::Open(const std::string& connectionString, const std::string& /*userId*/,
                      const std::string& /*password*/, int32_t /*options*/) {
  if (session_) RaiseAdo(adErrObjectOpen, kSource);
  if (!connectionString.empty()) connectionString_ = connectionString;
  session_ = SessionFactory::Open(connectionString_, connectionTimeout_, commandTimeout_);
}

void Connection::CommandTimeout(int32_t seconds) {
  commandTimeout_ = seconds;
  if (session_) session_->CommandTimeout(seconds);
}

void Connection::Close() {
  if (!session_) RaiseAdo(adErrObjectClosed, kSource);
  statementCount_ += session_->StatementCount();
  session_.reset();
}

int32_t Connection::State() const { return session_ ? adStateOpen : adStateClosed; }

void Connection::ConnectionString(const std::string& text) {
  if (session_) RaiseAdo(adErrObjectOpen, kSource);
  connectionString_ = text;
}

std::shared_ptr<Recordset> Connection::Execute(const std::string& commandText,
                                               int32_t* recordsAffected, int32_t /*options*/) {
  RowSet rowSet = ExecuteRows(commandText);
  if (recordsAffected) *recordsAffected = static_cast<int32_t>(rowSet.recordsAffected);
  return Recordset::FromRowSet(std::move(rowSet));
}

std::vector<int64_t> Connection::ExecuteBatch(const StatementBatch& batch,
                                              const Session::BatchCheck& check) {
  return OpenSession().ExecuteBatch(batch, check);
}

RowSet Connection::ExecuteRows(const std::string& commandText) {
  return OpenSession().Execute(commandText);
}

std::vector<Session::ProcedureParameter> Connection::ProcedureParameters(const std::string& name) {
  return OpenSession().ProcedureParameters(name);
}

RowSet Connection::ExecuteProcedure(const std::string& name, const std::vector<Variant>& arguments,
                                    Variant& returnValue) {
  return OpenSession().ExecuteProcedure(name, arguments, returnValue);
}

int32_t Connection::BeginTrans() { return OpenSession().BeginTrans(); }

void Connection::CommitTrans() { OpenSession().CommitTrans(); }

void Connection::RollbackTrans() { OpenSession().RollbackTrans(); }

void Connection::BeginReadCache() {
  if (session_) session_->BeginReadCache();
}

void Connection::EndReadCache() {
  if (session_) session_->EndReadCache();
}

bool Connection::InTransaction() const { return session_ && session_->TransactionDepth() > 0; }

void Connection::AtRollback(std::function<void()> undo) {
  if (session_) session_->AtRollback(std::move(undo));
}

void Connection::WillWrite(const std::string& database) {
  if (session_) session_->WillWrite(database);
}

TextFolding Connection::Folding(const std::string& database) {
  return session_ ? session_->Folding(database) : TextFolding();
}

bool Connection::PreparesBatchShapes() const { return session_ && session_->PreparesBatchShapes(); }

std::string Connection::CurrentDatabase() const {
  return session_ ? session_->CurrentDatabase() : "";
}

int64_t Connection::StatementCount() const {
  return statementCount_ + (session_ ? session_->StatementCount() : 0);
}

int64_t Connection::TotalStatementCount() { return StatementCounter::Total(); }

Session& Connection::OpenSession() const {
  if (!session_) RaiseAdo(adErrInvalidConnection, kSource);
  return *session_;
}

}  // namespace corvane::ado
