#include "documents/GridXml.h"

#include <cstdint>

#include "platform/Error.h"
#include "platform/Text.h"
#include "platform/XmlDocument.h"
#include "platform/XmlEscape.h"
#include "platform/XmlNode.h"
#include "platform/ado/AdoConstants.h"

namespace corvane {

namespace {

constexpr int32_t kFieldAttributes =
    ado::adFldUpdatable | ado::adFldIsNullable | ado::adFldMayBeNull;
constexpr const char* kPlaceholder = "<W7ColData>W7ColData</W7ColData>";

std::string ColSetElement(const GridXml::Column& column, size_t position) {
  return "<ColSet cFld=\"" + column.field + "\" cQryField=\"\" cCaption=\"" + column.caption +
         "\" cCaptionPar=\"\" bFixed=\"False\" bDisp=\"True\" iColWidth=\"1200\" iAlign=\"1\" "
         "cOrder=\"\" iMergeCols=\"0\" bMustSel=\"True\" bNeedSum=\"False\" iColPos=\"" +
         std::to_string(position) + "\"/>";
}

// The grid name and the columns are the program's own constants: written as
// they are. iCols stays "26" whatever the number of columns; the screens
// expect it so.
std::string Frame(const std::string& gridName, const std::vector<GridXml::Column>& columns) {
  std::string frame = "<OverDetails><W7ColSet cUserId=\"\" cKey=\"\" iReturnMode=\"0\" cName=\"" +
                      gridName +
                      "\" isDoubleHead=\"False\" iCols=\"26\" iFixedCols=\"0\" bLock=\"False\">"
                      "<Data>";
  for (size_t i = 0; i < columns.size(); ++i) frame += ColSetElement(columns[i], i);
  frame += "</Data></W7ColSet>";
  frame += kPlaceholder;
  frame += "</OverDetails>";
  return frame;
}

}  // namespace

GridXml::GridXml(const std::string& gridName, const std::vector<Column>& columns)
    : frame_(Frame(gridName, columns)) {
  xml::XmlDocument doc;
  if (!doc.LoadXml(frame_)) {
    RaisePlatform(errnum::kInvalidCall, "the grid frame is no XML: " + doc.ParseError());
  }
  for (const xml::XmlNode& colSet : doc.SelectNodes("//ColSet")) {
    std::string name = colSet.SelectSingleNode("@cFld").Text();
    recordset_.Fields().Append(name, ado::adVariant, 0, kFieldAttributes);
    fieldNames_.push_back(name);
  }
  recordset_.Open();
}

size_t GridXml::ColumnIndex(const std::string& field) const {
  for (size_t i = 0; i < fieldNames_.size(); ++i) {
    if (fieldNames_[i] == field) return i;
  }
  RaisePlatform(errnum::kInvalidCall, "the grid has no column " + field);
}

std::vector<Variant> GridXml::NewRow() const { return std::vector<Variant>(fieldNames_.size()); }

void GridXml::AddRow(const std::vector<Variant>& values) {
  for (size_t i = 0; i < values.size() && i < fieldNames_.size(); ++i) {
    if (values[i].IsString()) {
      xml::RequireWritable(values[i].ToString(), "the value of " + fieldNames_[i]);
    }
  }
  recordset_.AddNew(fieldNames_, values);
}

std::string GridXml::Text() {
  xml::XmlDocument rows;
  if (!rows.LoadXml(recordset_.SaveXml())) {
    RaisePlatform(errnum::kInvalidCall, "the grid rows are no XML: " + rows.ParseError());
  }
  recordset_.Close();
  return text::Replace(frame_, ">W7ColData<", ">" + rows.Xml() + "<");
}

}  // namespace corvane
