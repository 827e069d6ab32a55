#include "platform/ado/RowsetXmlWriter.h"

#include <cctype>
#include <cstdio>

#include "platform/XmlEscape.h"
#include "platform/ado/AdoConstants.h"

namespace corvane::ado {

namespace {

constexpr int32_t kDefaultAttributes = adFldUpdatable | adFldIsNullable | adFldMayBeNull;

// A value XML cannot carry raises error 5 rather than being dropped or written
// into a text no parser reads.
void AppendEscaped(std::string& out, const std::string& text, const std::string& what) {
  xml::RequireWritable(text, what);
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      // Escaped so attribute-value normalization keeps them.
      case '\n':
        out += "&#xA;";
        break;
      case '\r':
        out += "&#xD;";
        break;
      case '\t':
        out += "&#x9;";
        break;
      default:
        out += c;
        break;
    }
  }
}

void AppendAttribute(std::string& out, const char* name, const std::string& value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendEscaped(out, value, std::string("the attribute ") + name);
  out += '"';
}

bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || std::isdigit(c) || c == '-' || c == '.';
}

// Whether `name` can stand as an attribute name as it is (no colon: the
// prefixes belong to the format's namespaces).
bool IsXmlName(const std::string& name) {
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  }
  return name.size() < 3 || (name.compare(0, 3, "xml") != 0 && name.compare(0, 3, "XML") != 0);
}

std::string AttributeName(const Field& field) {
  return IsXmlName(field.Name()) ? field.Name() : "c" + std::to_string(field.Index());
}

// The s:datatype element of a field type.
std::string DataType(const Field& field) {
  const std::string size = std::to_string(field.DefinedSize());
  switch (field.Type()) {
    case adVariant:
      return R"(<s:datatype dt:type="string" rs:dbtype="variant" dt:maxLength="16")";
    case adSmallInt:
      return R"(<s:datatype dt:type="i2" dt:maxLength="2" rs:precision="5" rs:fixedlength="true")";
    case adInteger:
      return R"(<s:datatype dt:type="int" dt:maxLength="4" rs:precision="10" rs:fixedlength="true")";
    case adUnsignedTinyInt:
      return R"(<s:datatype dt:type="ui1" dt:maxLength="1" rs:precision="3" rs:fixedlength="true")";
    case adBigInt:
      return R"(<s:datatype dt:type="i8" dt:maxLength="8" rs:precision="19" rs:fixedlength="true")";
    case adDouble:
      return R"(<s:datatype dt:type="float" dt:maxLength="8" rs:precision="15" rs:fixedlength="true")";
    case adCurrency:
      return R"(<s:datatype dt:type="number" rs:dbtype="currency" dt:maxLength="8" rs:precision="19" rs:fixedlength="true")";
    case adNumeric:
      return R"(<s:datatype dt:type="number" rs:dbtype="numeric" dt:maxLength="19" rs:scale="0" rs:precision="18" rs:fixedlength="true")";
    case adBoolean:
      return R"(<s:datatype dt:type="boolean" dt:maxLength="2" rs:fixedlength="true")";
    case adDate:
      return R"(<s:datatype dt:type="dateTime" dt:maxLength="16" rs:fixedlength="true")";
    case adDBTimeStamp:
      return R"(<s:datatype dt:type="dateTime" rs:dbtype="timestamp" dt:maxLength="16" rs:scale="3" rs:precision="23" rs:fixedlength="true")";
    case adChar:
    case adVarChar:
    case adLongVarChar:
      return R"(<s:datatype dt:type="string" rs:dbtype="str" dt:maxLength=")" + size + '"';
    default:
      return R"(<s:datatype dt:type="string" dt:maxLength=")" + size + '"';
  }
}

std::string DateTimeText(double serial) {
  int year, month, day, hour, minute, second;
  DateParts(serial, year, month, day, hour, minute, second);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return text;
}

// The attribute text of a value that has one.
std::string ValueText(const Field& field, const Variant& value) {
  if (value.type() == Variant::Type::Date) return DateTimeText(value.ToDate());
  if (field.Type() == adBoolean) return value.ToBoolean() ? "1" : "0";
  return value.ToString();
}

void AppendSchema(std::string& out, const Fields& fields) {
  out +=
      R"(<s:Schema id="RowsetSchema"><s:ElementType name="row" content="eltOnly" rs:updatable="true">)";
  for (int32_t i = 0; i < fields.Count(); ++i) {
    const Field& field = fields.Item(i);
    const int32_t attributes = field.Attributes() < 0 ? kDefaultAttributes : field.Attributes();
    const std::string name = AttributeName(field);
    out += "<s:AttributeType";
    AppendAttribute(out, "name", name);
    if (name != field.Name()) AppendAttribute(out, "rs:name", field.Name());
    AppendAttribute(out, "rs:number", std::to_string(i + 1));
    if (attributes & adFldIsNullable) out += R"( rs:nullable="true")";
    if (attributes & adFldUpdatable) out += R"( rs:write="true")";
    out += '>';
    out += DataType(field);
    if (!(attributes & adFldMayBeNull)) out += R"( rs:maybenull="false")";
    out += "/></s:AttributeType>";
  }
  out += R"(<s:extends type="rs:rowbase"/></s:ElementType></s:Schema>)";
}

void AppendRows(std::string& out, const Fields& fields, const std::vector<Variant>& values) {
  out += "<rs:data>";
  const size_t width = static_cast<size_t>(fields.Count());
  for (size_t row = 0; width > 0 && row < values.size(); row += width) {
    out += "<z:row";
    for (int32_t i = 0; i < fields.Count(); ++i) {
      const Variant& value = values[row + i];
      if (value.IsEmpty() || value.IsNull()) continue;
      const Field& field = fields.Item(i);
      out += ' ';
      out += AttributeName(field);
      out += "=\"";
      AppendEscaped(out, ValueText(field, value), "the value of " + field.Name());
      out += '"';
    }
    out += "/>";
  }
  out += "</rs:data>";
}

}  // namespace

std::string RowsetXmlWriter::Write(const Fields& fields, const std::vector<Variant>& values) {
  std::string out = R"(<xml xmlns:s="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882" )"
                    R"(xmlns:dt="uuid:C2F41010-65B3-11d1-A29F-00AA00C14882" )"
                    R"(xmlns:rs="urn:schemas-microsoft-com:rowset" xmlns:z="#RowsetSchema">)";
  AppendSchema(out, fields);
  AppendRows(out, fields, values);
  out += "</xml>";
  return out;
}

}  // namespace corvane::ado
