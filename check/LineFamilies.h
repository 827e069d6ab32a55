#pragma once

#include <memory>
#include <vector>

namespace corvane {

class clsFactData;

// The period-amount records whose balance family was recomputed while one
// line is checked under its rules in turn, each with nothing posted into it
// since. The rules of a line's item select the same records, and between two
// of its rules only posting changes a family's figures, so such a family
// would be recomputed to the very values it holds.
class LineFamilies {
 public:
  bool IsCurrent(const clsFactData& amounts) const;
  void NoteRecomputed(const std::shared_ptr<clsFactData>& amounts);

 private:
  // Held, so that no other record can take a noted one's place; a line has few.
  std::vector<std::shared_ptr<clsFactData>> recomputed_;
};

}  // namespace corvane
