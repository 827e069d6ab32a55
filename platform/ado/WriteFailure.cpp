#include "platform/ado/WriteFailure.h"

namespace corvane::ado {
namespace {

thread_local std::string last;

}  // namespace

void WriteFailure::Note(const std::string& description) { last = description; }

void WriteFailure::Forget() { last.clear(); }

const std::string& WriteFailure::Last() { return last; }

}  // namespace corvane::ado
