/* A host written in C supplies the expense subsystem's control plug-in through
 * the C interface, checks a claim that needs over-budget approval, keeps it
 * waiting as the subsystem does, and has an approver decide it: first while
 * the plug-in refuses the hand-back (the approval fails with the plug-in's own
 * error and changes nothing), then for good. Run against a demo server:
 *
 *   capi_approval_test "Provider=SQLOLEDB.1;...;Initial Catalog=ZKDATA_001_2026;Data Source=DIR;"
 */
#include <corvane.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

static int failures = 0;

#define EXPECT(condition)                                                     \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

/* A claim of 80 for entertainment (item 6602) of department 01 in February,
 * under a key of its own so the demo's documents stay apart. */
static const char kClaim[] =
    "<Voucher><PKID>CAPI-003</PKID><ControlObject>NE</ControlObject>"
    "<VoucherCode>CAPI-003</VoucherCode><VoucherDate>2026-02-14</VoucherDate>"
    "<Summary>Dinner with a client</Summary><VoucherChilds><VoucherChild><RowID>1</RowID>"
    "<Code></Code><Summary>Restaurant</Summary><Direction>0</Direction><ItemCode>6602</ItemCode>"
    "<CaliberKey1>Department</CaliberKey1><CaliberCode1>01</CaliberCode1><cdefine/>"
    "<FactValue>80</FactValue><IsCtrlMoney>1</IsCtrlMoney></VoucherChild></VoucherChilds>"
    "</Voucher>";
static const char kOpinions[] =
    "<Opinions><Line><RowID>1</RowID><AuditOpinion>Agreed</AuditOpinion>"
    "<AuditRemark>a client's visit</AuditRemark></Line></Opinions>";
static const char kRemnantRequest[] =
    "<Request><Code>6602</Code><Date>2026-02-14</Date><CaliberKey1>Department</CaliberKey1>"
    "<CaliberCode1>01</CaliberCode1><CaliberKey2/><CaliberCode2/><CaliberKey3/><CaliberCode3/>"
    "</Request>";
/* "Available in the period:" of the remaining-budget answer. */
#define AVAILABLE_IN_PERIOD \
  "\xE5\xBD\x93\xE6\x9C\x9F\xE5\x8F\xAF\xE7\x94\xA8\xE9\xA2\x84\xE7\xAE\x97\xEF\xBC\x9A"
static const char kEdited[] = "the claim is being edited";

/* ---- Calls through the library ------------------------------------------- */

static corvane_variant Text(const char* text) {
  corvane_variant variant;
  corvane_variant_init(&variant);
  variant.type = CORVANE_TEXT;
  variant.value.text.data = (char*)text;
  variant.value.text.size = strlen(text);
  return variant;
}

/* Calls `name` with up to three text arguments (NULL ends them). */
static corvane_status CallWithTexts(corvane_handle object, const char* name, corvane_call_kind kind,
                                    const char* first, const char* second, const char* third,
                                    corvane_variant* result) {
  const char* texts[3] = {first, second, third};
  corvane_variant args[3];
  size_t count = 0;
  while (count < 3 && texts[count] != NULL) {
    args[count] = Text(texts[count]);
    ++count;
  }
  return corvane_invoke(object, name, kind, args, count, result);
}

/* The Boolean answer of a call with text arguments; 0 when the call fails. */
static int Answers(corvane_handle object, const char* name, const char* first, const char* second,
                   const char* third) {
  corvane_variant result;
  corvane_variant_init(&result);
  int answer =
      CallWithTexts(object, name, CORVANE_METHOD, first, second, third, &result) == CORVANE_OK &&
      result.type == CORVANE_BOOL && result.value.boolean;
  corvane_variant_clear(&result);
  return answer;
}

/* The text answer of a call (a property read when `text` is NULL), copied
 * into `out` of `size` bytes; "" when the call fails. */
static const char* TextOf(corvane_handle object, const char* name, const char* text, char* out,
                          size_t size) {
  corvane_variant result;
  corvane_variant_init(&result);
  corvane_status status =
      text == NULL ? corvane_invoke(object, name, CORVANE_PROPERTY_GET, NULL, 0, &result)
                   : CallWithTexts(object, name, CORVANE_METHOD, text, NULL, NULL, &result);
  out[0] = '\0';
  if (status == CORVANE_OK && result.type == CORVANE_TEXT) {
    snprintf(out, size, "%s", result.value.text.data);
  }
  corvane_variant_clear(&result);
  return out;
}

/* The text answer of a method of two text arguments, as TextOf. */
static const char* TextOf2(corvane_handle object, const char* name, const char* first,
                           const char* second, char* out, size_t size) {
  corvane_variant result;
  corvane_variant_init(&result);
  out[0] = '\0';
  if (CallWithTexts(object, name, CORVANE_METHOD, first, second, NULL, &result) == CORVANE_OK &&
      result.type == CORVANE_TEXT) {
    snprintf(out, size, "%s", result.value.text.data);
  }
  corvane_variant_clear(&result);
  return out;
}

/* An integer property; -99 when the read fails. */
static int32_t IntegerOf(corvane_handle object, const char* name) {
  corvane_variant result;
  corvane_variant_init(&result);
  int32_t value = -99;
  if (corvane_invoke(object, name, CORVANE_PROPERTY_GET, NULL, 0, &result) == CORVANE_OK &&
      result.type == CORVANE_INTEGER) {
    value = result.value.integer;
  }
  corvane_variant_clear(&result);
  return value;
}

/* The object a property holds (`index` >= 0: its indexed read); 0 when none. */
static corvane_handle ObjectOf(corvane_handle object, const char* name, int32_t index) {
  corvane_variant arg;
  corvane_variant_init(&arg);
  arg.type = CORVANE_INTEGER;
  arg.value.integer = index;
  corvane_variant result;
  corvane_variant_init(&result);
  corvane_handle found = 0;
  if (corvane_invoke(object, name, CORVANE_PROPERTY_GET, &arg, index >= 0 ? 1 : 0, &result) ==
          CORVANE_OK &&
      result.type == CORVANE_OBJECT) {
    found = result.value.object;
    corvane_add_ref(found);
  }
  corvane_variant_clear(&result);
  return found;
}

/* ---- The plug-in ----------------------------------------------------------- */

/* What the subsystem keeps and what its plug-in was asked. */
static struct {
  char* waiting_xml; /* the claim waiting for approval, as stored */
  int32_t refuse;    /* the error number the hand-back fails with; 0: none */
  char calls[256];   /* the members called, in order, each followed by ";" */
  int init_given_object;
  char asked_key[32];
  int32_t handed_flag; /* the document's and its line's flags at the hand-back */
  int32_t handed_line_flag;
  char handed_opinion[32];
  char handed_auditor[32];
  int created;
  int destroyed;
} subsystem;

/* Keeps the document XML of `voucher` as the waiting claim. */
static void Keep(corvane_handle voucher) {
  corvane_variant xml;
  corvane_variant_init(&xml);
  if (corvane_invoke(voucher, "GetXml", CORVANE_METHOD, NULL, 0, &xml) == CORVANE_OK &&
      xml.type == CORVANE_TEXT) {
    free(subsystem.waiting_xml);
    subsystem.waiting_xml = strdup(xml.value.text.data);
  }
  corvane_variant_clear(&xml);
}

static void* PluginCreate(void* context) {
  ++subsystem.created;
  return context;
}

static void PluginDestroy(void* instance) {
  (void)instance;
  ++subsystem.destroyed;
}

static corvane_status Failed(corvane_error* error) {
  corvane_last_error(error);
  return CORVANE_E_CALL;
}

/* A new set holding the waiting claim, read from what is stored. */
static corvane_status GetOverVouchers(corvane_variant* result, corvane_error* error) {
  corvane_handle voucher = 0;
  corvane_handle vouchers = 0;
  corvane_variant arg;
  corvane_variant_init(&arg);
  corvane_status status = CORVANE_E_CALL;
  if (corvane_create("Corvane.clsVoucher", &voucher) == CORVANE_OK &&
      Answers(voucher, "LoadXml", subsystem.waiting_xml, NULL, NULL) &&
      corvane_create("Corvane.clsVouchers", &vouchers) == CORVANE_OK &&
      corvane_variant_set_object(&arg, voucher) == CORVANE_OK &&
      corvane_invoke(vouchers, "Add", CORVANE_METHOD, &arg, 1, NULL) == CORVANE_OK) {
    status = corvane_variant_set_object(result, vouchers);
  }
  if (status != CORVANE_OK) Failed(error);
  corvane_variant_clear(&arg);
  if (vouchers != 0) corvane_release(vouchers);
  if (voucher != 0) corvane_release(voucher);
  return status;
}

/* Stores the decided claim, or refuses as the subsystem's plug-in may. */
static corvane_status SetOverVoucherFlag(corvane_variant* set, corvane_variant* result,
                                         corvane_error* error) {
  if (subsystem.refuse != 0) {
    error->number = subsystem.refuse;
    error->source = "W7NECtrl.clsCtrl";
    error->description = kEdited;
    return CORVANE_E_CALL;
  }
  if (set->type != CORVANE_OBJECT) return Failed(error);
  corvane_handle voucher = ObjectOf(set->value.object, "Item", 0);
  if (voucher == 0) return Failed(error);
  corvane_handle lines = ObjectOf(voucher, "VoucherChilds", -1);
  corvane_handle line = lines != 0 ? ObjectOf(lines, "Item", 0) : 0;
  subsystem.handed_flag = IntegerOf(voucher, "OverFlag");
  TextOf(voucher, "Auditor", NULL, subsystem.handed_auditor, sizeof subsystem.handed_auditor);
  if (line != 0) {
    subsystem.handed_line_flag = IntegerOf(line, "OverFlag");
    TextOf(line, "AuditOpinion", NULL, subsystem.handed_opinion, sizeof subsystem.handed_opinion);
    corvane_release(line);
  }
  if (lines != 0) corvane_release(lines);
  Keep(voucher);
  corvane_release(voucher);
  result->type = CORVANE_BOOL;
  result->value.boolean = 1;
  return CORVANE_OK;
}

static corvane_status PluginInvoke(void* instance, const char* name, corvane_call_kind kind,
                                   corvane_variant* args, size_t count, corvane_variant* result,
                                   corvane_error* error) {
  (void)instance;
  const size_t used = strlen(subsystem.calls);
  snprintf(subsystem.calls + used, sizeof subsystem.calls - used, "%s;", name);
  if (strcasecmp(name, "Init") == 0 && kind == CORVANE_METHOD && count == 1) {
    subsystem.init_given_object = args[0].type == CORVANE_OBJECT && args[0].value.object != 0;
    return CORVANE_OK;
  }
  if (strcasecmp(name, "GetOverVouchers") == 0 && kind == CORVANE_METHOD && count == 1 &&
      args[0].type == CORVANE_TEXT) {
    snprintf(subsystem.asked_key, sizeof subsystem.asked_key, "%s", args[0].value.text.data);
    return GetOverVouchers(result, error);
  }
  if (strcasecmp(name, "SetOverVoucherFlag") == 0 && kind == CORVANE_METHOD && count == 1) {
    return SetOverVoucherFlag(&args[0], result, error);
  }
  if (strcasecmp(name, "ShareString") == 0 && kind == CORVANE_PROPERTY_GET) {
    return corvane_variant_set_text(result, "", 0);
  }
  error->number = 438;
  error->source = "W7NECtrl.clsCtrl";
  error->description = "Object doesn't support this property or method";
  return CORVANE_E_CALL;
}

static const corvane_component kPlugin = {PluginCreate, PluginInvoke, PluginDestroy};

/* ---- The run ------------------------------------------------------------- */

/* A context on the account of `connection`; 0 when it cannot be set up. */
static corvane_handle Context(const char* connection) {
  corvane_handle control = 0;
  if (corvane_create("Corvane.clsControl", &control) != CORVANE_OK) return 0;
  if (!Answers(control, "Init", connection, NULL, NULL)) {
    char why[512];
    fprintf(stderr, "Init: %s\n", TextOf(control, "ShareString", NULL, why, sizeof why));
  }
  return control;
}

/* Checks the claim and, as it needs approval, keeps it waiting. */
static void CheckAndHold(const char* connection) {
  corvane_handle control = Context(connection);
  corvane_handle voucher = 0;
  EXPECT(control != 0 && corvane_create("Corvane.clsVoucher", &voucher) == CORVANE_OK);
  EXPECT(Answers(voucher, "LoadXml", kClaim, NULL, NULL));
  corvane_variant document;
  corvane_variant_init(&document);
  corvane_variant_set_object(&document, voucher);
  document.flags = CORVANE_BYREF;
  EXPECT(corvane_invoke(control, "CheckOverBudget", CORVANE_METHOD, &document, 1, NULL) ==
         CORVANE_OK);
  corvane_variant_clear(&document);
  EXPECT(IntegerOf(voucher, "ControlResult") == 1); /* needs approval */

  corvane_variant waiting;
  corvane_variant_init(&waiting);
  waiting.type = CORVANE_INTEGER;
  waiting.value.integer = 1;
  EXPECT(corvane_invoke(voucher, "OverFlag", CORVANE_PROPERTY_PUT, &waiting, 1, NULL) ==
         CORVANE_OK);
  Keep(voucher);
  EXPECT(subsystem.waiting_xml != NULL && strstr(subsystem.waiting_xml, "CAPI-003") != NULL);
  corvane_release(voucher);
  corvane_release(control);
}

/* What remains of the entertainment budget, as the claim's author sees it. */
static void Remaining(corvane_handle reader, char* out, size_t size) {
  TextOf2(reader, "GetRemnantBudgetValue", kRemnantRequest, "NE", out, size);
}

static void Approve(const char* connection) {
  corvane_handle reader = Context(connection);
  EXPECT(reader != 0 && Answers(reader, "InitUser", "demo", NULL, NULL));
  corvane_handle approver = Context(connection);
  EXPECT(approver != 0 && CallWithTexts(approver, "InitOverBudget", CORVANE_METHOD, "boss",
                                        "2026-02-28", NULL, NULL) == CORVANE_OK);
  char before[2048];
  char now[2048];
  char why[512];
  Remaining(reader, before, sizeof before);
  EXPECT(strstr(before, AVAILABLE_IN_PERIOD "40.") != NULL);

  /* The plug-in fails the hand-back: the approval answers False with the
   * plug-in's own text, and nothing is stored or posted. */
  char* stored = strdup(subsystem.waiting_xml);
  subsystem.calls[0] = '\0';
  subsystem.refuse = 9999;
  EXPECT(!Answers(approver, "DoOverAudit", "CAPI-003", kOpinions, "NE"));
  EXPECT(strcmp(TextOf(approver, "ShareString", NULL, why, sizeof why), kEdited) == 0);
  EXPECT(strcmp(subsystem.waiting_xml, stored) == 0);
  Remaining(reader, now, sizeof now);
  EXPECT(strcmp(now, before) == 0);

  /* Now it takes the decision: it was asked for the claim by its key and
   * handed it back approved, line and document. */
  subsystem.calls[0] = '\0';
  subsystem.refuse = 0;
  EXPECT(Answers(approver, "DoOverAudit", "CAPI-003", kOpinions, "NE"));
  EXPECT(strcmp(subsystem.calls, "Init;GetOverVouchers;Init;SetOverVoucherFlag;") == 0);
  EXPECT(subsystem.init_given_object);
  EXPECT(strcmp(subsystem.asked_key, "CAPI-003") == 0);
  EXPECT(subsystem.handed_flag == 2 && subsystem.handed_line_flag == 2);
  EXPECT(strcmp(subsystem.handed_opinion, "Agreed") == 0);
  EXPECT(strcmp(subsystem.handed_auditor, "") != 0);
  EXPECT(strcmp(subsystem.waiting_xml, stored) != 0);
  free(stored);
  /* The approved amount is posted. */
  Remaining(reader, now, sizeof now);
  EXPECT(strstr(now, AVAILABLE_IN_PERIOD "-40.") != NULL);
  corvane_release(approver);
  corvane_release(reader);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s CONNECTION-STRING\n", argv[0]);
    return 2;
  }
  EXPECT(corvane_register_component("W7NECtrl.clsCtrl", &kPlugin, &subsystem) == CORVANE_OK);
  CheckAndHold(argv[1]);
  Approve(argv[1]);
  /* Every plug-in the component created is gone again. */
  EXPECT(subsystem.created > 0 && subsystem.created == subsystem.destroyed);
  free(subsystem.waiting_xml);
  if (failures == 0) printf("all passed\n");
  return failures == 0 ? 0 : 1;
}
