/* Checks one document against the budget through the C interface and prints
 * the verdict, or "could not check" (exit status 3) when an error in the data
 * or the set-up kept the check from deciding:
 *
 *   check_document "Provider=SQLOLEDB.1;User ID=sa;Password=;Initial Catalog=ZKDATA_001_2026;Data
 * Source=/srv/books;" claim.xml
 */
#include <corvane.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Prints the error of the last failed call and answers 1. */
static int Fail(const char* what) {
  corvane_error error;
  corvane_last_error(&error);
  fprintf(stderr, "%s: error %d (%s): %s\n", what, (int)error.number, error.source,
          error.description);
  return 1;
}

/* The whole file as text; NULL when it cannot be read. */
static char* ReadFile(const char* path, size_t* size) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return NULL;
  char* text = NULL;
  size_t used = 0;
  size_t capacity = 0;
  for (;;) {
    if (used == capacity) {
      capacity = capacity ? capacity * 2 : 4096;
      char* grown = realloc(text, capacity);
      if (grown == NULL) break;
      text = grown;
    }
    size_t read = fread(text + used, 1, capacity - used, file);
    used += read;
    if (read == 0) break;
  }
  int failed = ferror(file);
  fclose(file);
  if (failed) {
    free(text);
    return NULL;
  }
  *size = used;
  return text;
}

static const char* VerdictName(int verdict) {
  switch (verdict) {
    case -1:
      return "passed";
    case 0:
      return "blocked";
    case 1:
      return "needs approval";
    case 2:
      return "warning";
    case 3:
      return "no budget";
    default:
      return "unknown";
  }
}

/* Calls a method with one text argument and answers its result in `result`. */
static corvane_status CallWithText(corvane_handle object, const char* method, const char* text,
                                   size_t size, corvane_variant* result) {
  corvane_variant arg;
  corvane_variant_init(&arg);
  corvane_status status = corvane_variant_set_text(&arg, text, size);
  if (status == CORVANE_OK)
    status = corvane_invoke(object, method, CORVANE_METHOD, &arg, 1, result);
  corvane_variant_clear(&arg);
  return status;
}

static int Check(corvane_handle control, corvane_handle voucher, const char* connection,
                 const char* xml, size_t xml_size) {
  corvane_variant result;
  corvane_variant_init(&result);

  /* Init answers False with the reason in ShareString. */
  if (CallWithText(control, "Init", connection, strlen(connection), &result) != CORVANE_OK) {
    return Fail("Init");
  }
  int ready = result.type == CORVANE_BOOL && result.value.boolean;
  corvane_variant_clear(&result);
  if (!ready) {
    if (corvane_invoke(control, "ShareString", CORVANE_PROPERTY_GET, NULL, 0, &result) ==
            CORVANE_OK &&
        result.type == CORVANE_TEXT) {
      fprintf(stderr, "Init: %s\n", result.value.text.data);
    }
    corvane_variant_clear(&result);
    return 1;
  }

  if (CallWithText(voucher, "LoadXml", xml, xml_size, &result) != CORVANE_OK) {
    return Fail("LoadXml");
  }
  int loaded = result.type == CORVANE_BOOL && result.value.boolean;
  corvane_variant_clear(&result);
  if (!loaded) {
    fprintf(stderr, "LoadXml: the file holds no readable document\n");
    return 1;
  }

  /* The document is passed by reference, as the component declares it. */
  corvane_variant document;
  corvane_variant_init(&document);
  corvane_variant_set_object(&document, voucher);
  document.flags = CORVANE_BYREF;
  corvane_status status =
      corvane_invoke(control, "CheckOverBudget", CORVANE_METHOD, &document, 1, NULL);
  corvane_variant_clear(&document);
  if (status != CORVANE_OK) return Fail("CheckOverBudget");

  if (corvane_invoke(voucher, "ControlResult", CORVANE_PROPERTY_GET, NULL, 0, &result) !=
      CORVANE_OK) {
    return Fail("ControlResult");
  }
  int verdict = result.type == CORVANE_INTEGER ? result.value.integer : 99;
  corvane_variant_clear(&result);
  /* A check that an error in the data or the set-up ended also answers 0
   * (blocked); CheckFailed tells it from a document over budget. */
  if (corvane_invoke(voucher, "CheckFailed", CORVANE_PROPERTY_GET, NULL, 0, &result) !=
      CORVANE_OK) {
    return Fail("CheckFailed");
  }
  int failed = result.type == CORVANE_BOOL && result.value.boolean;
  corvane_variant_clear(&result);
  if (corvane_invoke(voucher, "ControlResultInfo", CORVANE_PROPERTY_GET, NULL, 0, &result) !=
      CORVANE_OK) {
    return Fail("ControlResultInfo");
  }
  const char* message = result.type == CORVANE_TEXT ? result.value.text.data : "";
  if (failed) {
    printf("could not check\nmessage: %s\n", message);
  } else {
    printf("verdict: %d %s\nmessage: %s\n", verdict, VerdictName(verdict), message);
  }
  corvane_variant_clear(&result);
  return failed ? 3 : 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s CONNECTION-STRING DOCUMENT.xml\n", argv[0]);
    return 2;
  }
  size_t xml_size = 0;
  char* xml = ReadFile(argv[2], &xml_size);
  if (xml == NULL) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  corvane_handle control = 0;
  corvane_handle voucher = 0;
  int exit_code = 1;
  if (corvane_create("Corvane.clsControl", &control) != CORVANE_OK) {
    exit_code = Fail("Corvane.clsControl");
  } else if (corvane_create("Corvane.clsVoucher", &voucher) != CORVANE_OK) {
    exit_code = Fail("Corvane.clsVoucher");
  } else {
    exit_code = Check(control, voucher, argv[1], xml, xml_size);
  }
  if (voucher != 0) corvane_release(voucher);
  if (control != 0) corvane_release(control);
  free(xml);
  return exit_code;
}
