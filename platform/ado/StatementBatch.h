#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Variant.h"

namespace corvane::ado {

// T-SQL statements with "@name" parameters and their values, run as one batch. The batch
// means what its text (Text) means: a driver that prepares statements runs each shape
// prepared once with the values bound, so a write-back of thousands of records is not
// parsed record by record; another sends the text in one exchange.
class CORVANE_EXPORT StatementBatch {
 public:
  // A statement text that the statements of a batch share, each with values of its own:
  // the T-SQL and its parameters' names ("@name", lower-cased, each once; the text may
  // write them in any letter case), in the order a statement gives their values.
  struct Shape {
    std::string tsql;
    std::vector<std::string> names;
  };
  struct Statement {
    std::shared_ptr<const Shape> shape;
    std::vector<Variant> values;  // one per name of the shape, in its order
  };

  // Adds a statement; `values` holds under each of its parameters' names ("@name",
  // lower-cased; the statement may write them in any letter case) a text, a number or Null.
  void Add(std::string tsql, const std::map<std::string, Variant>& values);
  // Adds a statement of `shape` with `values` (a text, a number or Null each) in the order
  // of its names; error 5 when their counts differ.
  void Add(std::shared_ptr<const Shape> shape, std::vector<Variant> values);

  bool Empty() const { return statements_.empty(); }
  const std::vector<Statement>& Statements() const { return statements_; }

  // The batch as one text: each statement after a carriage return and line feed, with its
  // values written in as literals (texts quoted with apostrophes doubled, numbers as
  // NumberText writes them, Null as NULL).
  std::string Text() const;

 private:
  std::vector<Statement> statements_;
};

}  // namespace corvane::ado
