/* The C interface seen from C: bad input of every kind answers a status and a
 * clear error, never a crash; a component implemented here in C is created by
 * program id and called through the library, by-reference arguments coming
 * back; handles are counted and may be released from another thread. */
#include <corvane.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

/* Counts failed expectations across all tests; main turns the count into the exit status, so one
   failure never stops the later tests. */
static int failures = 0;

/* Prints the condition's own text and where it failed, then goes on instead of aborting. */
#define EXPECT(condition)                                                     \
  do {                                                                        \
    if (!(condition)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                             \
    }                                                                         \
  } while (0)

/* Expects `call` to answer `wanted` with error `wanted_number` whose description
 * contains `text`. */
#define EXPECT_ERROR(call, wanted, wanted_number, text)                                      \
  do {                                                                                       \
    corvane_status status_ = (call);                                                         \
    corvane_error error_;                                                                    \
    corvane_last_error(&error_);                                                             \
    if (status_ != (wanted) || error_.number != (wanted_number) ||                           \
        strstr(error_.description, (text)) == NULL) {                                        \
      fprintf(stderr, "%s:%d: %s answered %d, error %d \"%s\"\n", __FILE__, __LINE__, #call, \
              (int)status_, (int)error_.number, error_.description);                         \
      ++failures;                                                                            \
    }                                                                                        \
  } while (0)

/* ---- A component implemented by the host ---------------------------------- */

typedef struct Counter {
  /* The running sum that Add grows and answers; set to 0 whenever a counter is created. */
  int total;
  /* Holds at most 31 bytes of text and a NUL; the Name put takes only shorter texts so the copy
     fits. */
  char name[32];
} Counter;

/* A fixed pool of eight counters: each create takes the next slot and no slot is given back, so
   one run can create eight counters at most. */
static Counter counters[8];
/* The slot the next create takes; CounterDestroy only raises `destroyed`, so the two counts show
   how many counters are still alive. */
static int created = 0;
static int destroyed = 0;

static void* CounterCreate(void* context) {
  /* Only the context passed at registration in main, &counters, yields a counter; the Test.Nothing
     registration passes NULL, so its create answers NULL and takes no slot. */
  if (context != (void*)&counters || created == 8) return NULL;
  Counter* counter = &counters[created++];
  counter->total = 0;
  strcpy(counter->name, "counter");
  return counter;
}

static void CounterDestroy(void* instance) {
  (void)instance;
  /* Only counts the destruction, which the handle tests watch; the slot stays used. */
  ++destroyed;
}

/* Fills in the error the library passed and answers CORVANE_E_CALL; every caller passes string
   literals, so the texts outlive the call. */
static corvane_status Refuse(corvane_error* error, int32_t number, const char* description) {
  error->number = number;
  error->source = "Test.Counter";
  error->description = description;
  return CORVANE_E_CALL;
}

/* Names are compared without regard to case, as callers may spell them any
 * way. Add(n) adds to the total and answers it; Swap(a, b) exchanges its two
 * by-reference arguments; Name is a text property; Fail always fails;
 * AddTo(object, n) calls Add(n) of another object through the library;
 * Answer(n) answers n as its status, whatever it is. */
static corvane_status CounterInvoke(void* instance, const char* name, corvane_call_kind kind,
                                    corvane_variant* args, size_t count, corvane_variant* result,
                                    corvane_error* error) {
  /* The instance is the slot CounterCreate answered for this object. */
  Counter* counter = instance;
  if (strcasecmp(name, "Add") == 0 && kind == CORVANE_METHOD) {
    /* The count is checked before the type, so two integers answer 450 and one text answers 13, as
       TestCallsThatFailAnswerTheErrorOfTheirCause expects. */
    if (count != 1) return Refuse(error, 450, "Wrong number of arguments");
    if (args[0].type != CORVANE_INTEGER) return Refuse(error, 13, "Type mismatch");
    counter->total += args[0].value.integer;
    result->type = CORVANE_INTEGER;
    result->value.integer = counter->total;
    return CORVANE_OK;
  }
  /* Exchanges the two variant structs whole, text pointer included; whether the caller sees the
     exchange depends on the CORVANE_BYREF flag, which TestArgumentsByReferenceComeBack checks. */
  if (strcasecmp(name, "Swap") == 0 && kind == CORVANE_METHOD && count == 2) {
    corvane_variant first = args[0];
    args[0] = args[1];
    args[1] = first;
    return CORVANE_OK;
  }
  if (strcasecmp(name, "Name") == 0 && kind == CORVANE_PROPERTY_GET) {
    return corvane_variant_set_text(result, counter->name, strlen(counter->name));
  }
  /* The size must be below the buffer's 32 bytes, because the copy below takes size + 1 bytes, the
     NUL after the text included. */
  if (strcasecmp(name, "Name") == 0 && kind == CORVANE_PROPERTY_PUT && count == 1 &&
      args[0].type == CORVANE_TEXT && args[0].value.text.size < sizeof counter->name) {
    memcpy(counter->name, args[0].value.text.data, args[0].value.text.size + 1);
    return CORVANE_OK;
  }
  if (strcasecmp(name, "AddTo") == 0 && kind == CORVANE_METHOD && count == 2) {
    /* Calls the other counter through the public library, using the handle passed as the first
       argument; the inner Add's answer becomes AddTo's answer, so 10 + 3 gives 13 in
       TestMembersAreReachedByIdAndObjectsPassThrough. */
    if (corvane_invoke(args[0].value.object, "Add", CORVANE_METHOD, &args[1], 1, result) !=
        CORVANE_OK) {
      /* Any failure of the inner call is reported as error 5 with this text, not as the inner
         error. */
      return Refuse(error, 5, "AddTo could not add");
    }
    return CORVANE_OK;
  }
  if (strcasecmp(name, "Answer") == 0 && count == 1 && args[0].type == CORVANE_INTEGER) {
    /* Returns any integer as a status, so the tests can see how the library treats values that are
       none of corvane_status's values. */
    return (corvane_status)args[0].value.integer;
  }
  /* Fail matches any call kind and argument count. */
  if (strcasecmp(name, "Fail") == 0) return Refuse(error, 1234, "the plug-in refused");
  /* Unknown names, and known names called with another kind or count, all answer 438 with this
     text. */
  return Refuse(error, 438, "Object doesn't support this property or method");
}

/* The order is create, invoke, destroy; main registers it as Test.Counter with &counters as the
   context. */
static const corvane_component kCounter = {CounterCreate, CounterInvoke, CounterDestroy};

/* ---- Tests ---------------------------------------------------------------- */

static corvane_variant Integer(int32_t value) {
  /* Initialising first clears the flags and other fields; only the type and value are set after
     it. */
  corvane_variant variant;
  corvane_variant_init(&variant);
  variant.type = CORVANE_INTEGER;
  variant.value.integer = value;
  return variant;
}

/* Borrows `data` without copying it, and `size` need not match strlen, so tests can hand over a
   NULL pointer, embedded NULs or sequences cut short. */
static corvane_variant Text(const char* data, size_t size) {
  corvane_variant variant;
  corvane_variant_init(&variant);
  variant.type = CORVANE_TEXT;
  variant.value.text.data = (char*)data;
  variant.value.text.size = size;
  return variant;
}

static void TestNullPointersAreRefused(void) {
  corvane_handle object = 0;
  corvane_variant variant = Integer(1);
  corvane_error error;
  /* Every null pointer answers CORVANE_E_ARGUMENT with error 5, and the description names the
     argument where the test asks for it. */
  EXPECT_ERROR(corvane_create(NULL, &object), CORVANE_E_ARGUMENT, 5, "prog_id is a null pointer");
  EXPECT_ERROR(corvane_create("Test.Counter", NULL), CORVANE_E_ARGUMENT, 5, "null pointer");
  EXPECT_ERROR(corvane_register_component("X.Y", NULL, NULL), CORVANE_E_ARGUMENT, 5,
               "null pointer");
  EXPECT(corvane_last_error(NULL) == CORVANE_E_ARGUMENT);
  EXPECT_ERROR(corvane_variant_set_text(NULL, "a", 1), CORVANE_E_ARGUMENT, 5, "null pointer");
  EXPECT_ERROR(corvane_variant_set_text(&variant, NULL, 3), CORVANE_E_ARGUMENT, 5, "null pointer");
  EXPECT_ERROR(corvane_variant_set_object(NULL, 0), CORVANE_E_ARGUMENT, 5, "null pointer");
  EXPECT_ERROR(corvane_register_component(NULL, &kCounter, NULL), CORVANE_E_ARGUMENT, 5,
               "null pointer");
  EXPECT_ERROR(corvane_unregister_component(NULL), CORVANE_E_ARGUMENT, 5, "null pointer");
  /* These two answer nothing, so passing NULL only has to cause no crash. */
  corvane_variant_init(NULL);
  corvane_variant_clear(NULL);

  EXPECT(corvane_create("Test.Counter", &object) == CORVANE_OK);
  EXPECT_ERROR(corvane_invoke(object, NULL, CORVANE_METHOD, NULL, 0, NULL), CORVANE_E_ARGUMENT, 5,
               "name is a null pointer");
  /* The refusal names args because a count of 1 promises one variant there. */
  EXPECT_ERROR(corvane_invoke(object, "Add", CORVANE_METHOD, NULL, 1, NULL), CORVANE_E_ARGUMENT, 5,
               "args is a null pointer");
  EXPECT_ERROR(corvane_get_id_of_name(object, "Add", NULL), CORVANE_E_ARGUMENT, 5, "null pointer");
  EXPECT_ERROR(corvane_invoke_by_id(object, 0, CORVANE_METHOD, NULL, 1, NULL), CORVANE_E_ARGUMENT,
               5, "args is a null pointer");
  /* A text with null data but size 2; ToVariant accepts null data only when the size is 0. */
  corvane_variant text = Text(NULL, 2);
  EXPECT_ERROR(corvane_invoke(object, "Add", CORVANE_METHOD, &text, 1, NULL), CORVANE_E_ARGUMENT, 5,
               "null pointer");
  /* The error belongs to the last call only. */
  EXPECT(corvane_invoke(object, "Add", CORVANE_METHOD, &variant, 1, NULL) == CORVANE_OK);
  /* After the successful Add just above, the error reads number 0 and an empty description. */
  corvane_last_error(&error);
  EXPECT(error.number == 0 && strcmp(error.description, "") == 0);
  corvane_release(object);
}

static void TestCallsThatFailAnswerTheErrorOfTheirCause(void) {
  corvane_handle counter = 0;
  corvane_handle plugin = 0;
  corvane_variant one = Integer(1);
  corvane_variant text = Text("seven", 5);
  corvane_variant two[2] = {Integer(1), Integer(2)};
  /* The create fails and leaves the handle at 0, which the next line checks. */
  EXPECT_ERROR(corvane_create("No.SuchClass", &counter), CORVANE_E_CALL, 429, "No.SuchClass");
  EXPECT(counter == 0);

  /* A class of the library: the general-ledger subsystem's control plug-in. */
  EXPECT(corvane_create("W7GLCtrl.clsCtrl", &plugin) == CORVANE_OK);
  /* The missing member's name appears in the description. */
  EXPECT_ERROR(corvane_invoke(plugin, "NoSuchMember", CORVANE_METHOD, NULL, 0, NULL),
               CORVANE_E_CALL, 438, "NoSuchMember");
  EXPECT_ERROR(corvane_invoke(plugin, "Init", CORVANE_METHOD, &text, 1, NULL), CORVANE_E_CALL, 13,
               "Type mismatch");
  /* The empty text matches any description, so only the status and the number are checked here. */
  EXPECT_ERROR(
      corvane_invoke(plugin, "CheckUnhandledByCtrlAccountForms", CORVANE_METHOD, NULL, 0, NULL),
      CORVANE_E_CALL, 91, "");
  corvane_release(plugin);

  /* A component of the host answers with its own numbers and texts. */
  EXPECT(corvane_create("Test.Counter", &counter) == CORVANE_OK);
  EXPECT_ERROR(corvane_invoke(counter, "Add", CORVANE_METHOD, two, 2, NULL), CORVANE_E_CALL, 450,
               "Wrong number of arguments");
  EXPECT_ERROR(corvane_invoke(counter, "Add", CORVANE_METHOD, &text, 1, NULL), CORVANE_E_CALL, 13,
               "Type mismatch");
  EXPECT_ERROR(corvane_invoke(counter, "Fail", CORVANE_METHOD, &one, 1, NULL), CORVANE_E_CALL, 1234,
               "the plug-in refused");
  corvane_error error;
  corvane_last_error(&error);
  /* The source is the one the component itself wrote in Refuse. */
  EXPECT(strcmp(error.source, "Test.Counter") == 0);

  /* A status that is none of corvane_status's values is refused, never used. */
  const int32_t kUnknownStatuses[] = {42, -1, 4};
  /* Each unknown status is checked by the expected text built below, which names the member and
     the value it answered. */
  for (size_t i = 0; i < sizeof kUnknownStatuses / sizeof kUnknownStatuses[0]; ++i) {
    corvane_variant status = Integer(kUnknownStatuses[i]);
    char text[64];
    snprintf(text, sizeof text, "Test.Counter.Answer answered the unknown status %d",
             (int)kUnknownStatuses[i]);
    EXPECT_ERROR(corvane_invoke(counter, "Answer", CORVANE_METHOD, &status, 1, NULL),
                 CORVANE_E_CALL, 5, text);
  }

  corvane_variant kind = Integer(1);
  /* A call kind outside the enum, and below a variant type outside the known types, are refused as
     bad arguments, not as failed calls. */
  EXPECT_ERROR(corvane_invoke(counter, "Add", (corvane_call_kind)7, &kind, 1, NULL),
               CORVANE_E_ARGUMENT, 5, "call kind");
  /* Only the type is overwritten; the integer value stays in the variant. */
  kind.type = 42;
  EXPECT_ERROR(corvane_invoke(counter, "Add", CORVANE_METHOD, &kind, 1, NULL), CORVANE_E_ARGUMENT,
               5, "variant type 42");
  corvane_release(counter);
}

/* The member tables of the library's own classes refuse a bad call with the
 * platform's number and text. */
static void TestTheLibrarysClassesRefuseBadCalls(void) {
  corvane_variant seven = Text("seven", 5);
  corvane_variant one = Integer(1);
  corvane_variant two[2] = {Integer(1), Integer(2)};
  /* Shared by every row that expects error 450 for a wrong count. */
  static const char kWrongCount[] = "Wrong number of arguments or invalid property assignment";
  /* Each row creates a fresh object of its class, makes one bad call and expects CORVANE_E_CALL
     with that row's number and a description containing its text. */
  const struct {
    const char* prog_id;
    const char* member;
    corvane_call_kind kind;
    corvane_variant* args;
    size_t count;
    int32_t number;
    const char* text;
  } kCases[] = {
      {"Corvane.clsControl", "NoSuchMember", CORVANE_METHOD, NULL, 0, 438, "NoSuchMember"},
      {"Corvane.clsControl", "Init", CORVANE_METHOD, NULL, 0, 450, kWrongCount},
      {"Corvane.clsControl", "CheckOverBudget", CORVANE_METHOD, two, 2, 450, kWrongCount},
      {"Corvane.clsControl", "ShareString", CORVANE_PROPERTY_PUT, &seven, 1, 450, "ShareString"},
      {"Corvane.clsControl", "CheckOverBudget", CORVANE_METHOD, &seven, 1, 13, "Type mismatch"},
      {"Corvane.clsVoucher", "OverFlag", CORVANE_PROPERTY_PUT, &seven, 1, 13, "Type mismatch"},
      {"Corvane.clsVoucher", "LoadXml", CORVANE_PROPERTY_PUT, &one, 1, 450, "LoadXml"},
      {"Corvane.clsVoucher", "CheckFailed", CORVANE_PROPERTY_PUT, &one, 1, 450, "CheckFailed"},
      {"Corvane.clsVouchers", "Item", CORVANE_PROPERTY_GET, NULL, 0, 450, "Item"},
  };
  for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    corvane_handle object = 0;
    EXPECT(corvane_create(kCases[i].prog_id, &object) == CORVANE_OK);
    EXPECT_ERROR(corvane_invoke(object, kCases[i].member, kCases[i].kind, kCases[i].args,
                                kCases[i].count, NULL),
                 CORVANE_E_CALL, kCases[i].number, kCases[i].text);
    corvane_release(object);
  }
}

static void TestTextThatIsNoCleanUtf8IsRefused(void) {
  static const struct {
    const char* bytes;
    size_t size;
  } kBad[] = {
      {"a\0b", 3},             /* embedded NUL */
      {"\xC3\x28", 2},         /* broken sequence */
      {"\xC0\xAF", 2},         /* overlong */
      {"\xED\xA0\x80", 3},     /* surrogate */
      {"\xF4\x90\x80\x80", 4}, /* above U+10FFFF */
      {"\xE4\xBD", 2},         /* cut short */
  };
  corvane_handle counter = 0;
  EXPECT(corvane_create("Test.Counter", &counter) == CORVANE_OK);
  for (size_t i = 0; i < sizeof kBad / sizeof kBad[0]; ++i) {
    corvane_variant variant;
    corvane_variant_init(&variant);
    /* A refused set_text leaves the variant EMPTY, so nothing was stored in it. */
    EXPECT_ERROR(corvane_variant_set_text(&variant, kBad[i].bytes, kBad[i].size),
                 CORVANE_E_ARGUMENT, 5, "no UTF-8");
    EXPECT(variant.type == CORVANE_EMPTY);
    /* The same bytes handed straight to invoke are refused before CounterInvoke sees them. */
    corvane_variant text = Text(kBad[i].bytes, kBad[i].size);
    EXPECT_ERROR(corvane_invoke(counter, "Name", CORVANE_PROPERTY_PUT, &text, 1, NULL),
                 CORVANE_E_ARGUMENT, 5, "no UTF-8");
  }
  /* Starts at a nonzero value so the check below shows that the refused create wrote 0. */
  corvane_handle none = 1;
  EXPECT_ERROR(corvane_create("Bad\xC3\x28", &none), CORVANE_E_ARGUMENT, 5, "no UTF-8");
  EXPECT(none == 0);
  /* Member names are checked the same way as program ids. */
  EXPECT_ERROR(corvane_invoke(counter, "N\xFF", CORVANE_METHOD, NULL, 0, NULL), CORVANE_E_ARGUMENT,
               5, "no UTF-8");

  /* Clean text of any script passes both ways. */
  const char* name = "\xE9\xA2\x84\xE7\xAE\x97 budget";
  corvane_variant text = Text(name, strlen(name));
  corvane_variant result;
  corvane_variant_init(&result);
  /* Expecting CORVANE_OK with number 0 and "" checks both that the put succeeded and that it left
     no error. */
  EXPECT_ERROR(corvane_invoke(counter, "Name", CORVANE_PROPERTY_PUT, &text, 1, NULL), CORVANE_OK, 0,
               "");
  EXPECT(corvane_invoke(counter, "Name", CORVANE_PROPERTY_GET, NULL, 0, &result) == CORVANE_OK);
  /* The text comes back with a NUL after it and a size equal to strlen, the NUL not counted. */
  EXPECT(result.type == CORVANE_TEXT && strcmp(result.value.text.data, name) == 0 &&
         result.value.text.size == strlen(name));
  corvane_variant_clear(&result);
  corvane_release(counter);
}

static void TestArgumentsByReferenceComeBack(void) {
  corvane_handle counter = 0;
  EXPECT(corvane_create("Test.Counter", &counter) == CORVANE_OK);
  corvane_variant args[2];
  corvane_variant_init(&args[0]);
  corvane_variant_init(&args[1]);
  /* The library fills this text, and the clear at the end of the test releases it; the integer
     next to it needs no clearing. */
  corvane_variant_set_text(&args[0], "left", 4);
  args[0].flags = CORVANE_BYREF;
  args[1] = Integer(7);
  args[1].flags = CORVANE_BYREF;
  EXPECT(corvane_invoke(counter, "Swap", CORVANE_METHOD, args, 2, NULL) == CORVANE_OK);
  EXPECT(args[0].type == CORVANE_INTEGER && args[0].value.integer == 7);
  EXPECT(args[1].type == CORVANE_TEXT && strcmp(args[1].value.text.data, "left") == 0);
  /* The flags survive the exchange because the values are stored into the caller's variants with
     their flags kept. */
  EXPECT(args[0].flags == CORVANE_BYREF && args[1].flags == CORVANE_BYREF);

  /* Passed by value, the caller's variants stay as they were. */
  args[0].flags = 0;
  args[1].flags = 0;
  EXPECT(corvane_invoke(counter, "Swap", CORVANE_METHOD, args, 2, NULL) == CORVANE_OK);
  /* The order is unchanged: the integer is still first and the text second. */
  EXPECT(args[0].type == CORVANE_INTEGER && args[1].type == CORVANE_TEXT);
  corvane_variant_clear(&args[0]);
  corvane_variant_clear(&args[1]);
  corvane_release(counter);
}

static void TestMembersAreReachedByIdAndObjectsPassThrough(void) {
  corvane_handle first = 0;
  corvane_handle second = 0;
  /* A lower-case program id finds the same component as Test.Counter. */
  EXPECT(corvane_create("test.counter", &first) == CORVANE_OK);
  EXPECT(corvane_create("Test.Counter", &second) == CORVANE_OK);
  int32_t add = -1;
  EXPECT(corvane_get_id_of_name(first, "Add", &add) == CORVANE_OK);
  corvane_variant five = Integer(5);
  corvane_variant result;
  corvane_variant_init(&result);
  /* Two calls of Add(5) by id leave the total at 10; `result` is reused, and the second answer
     replaces the first. */
  EXPECT(corvane_invoke_by_id(first, add, CORVANE_METHOD, &five, 1, &result) == CORVANE_OK);
  EXPECT(corvane_invoke_by_id(first, add, CORVANE_METHOD, &five, 1, &result) == CORVANE_OK);
  EXPECT(result.type == CORVANE_INTEGER && result.value.integer == 10);
  /* An unknown id is reported with the id in the description. */
  EXPECT_ERROR(corvane_invoke_by_id(first, 999999, CORVANE_METHOD, NULL, 0, NULL), CORVANE_E_CALL,
               438, "999999");

  /* The first counter, handed to the second, is called back through it. */
  corvane_variant args[2];
  corvane_variant_init(&args[0]);
  /* The first counter's handle goes into the variant, which is cleared again after the call. */
  corvane_variant_set_object(&args[0], first);
  args[1] = Integer(3);
  EXPECT(corvane_invoke(second, "AddTo", CORVANE_METHOD, args, 2, &result) == CORVANE_OK);
  /* The first counter held 10; AddTo added 3 through it. */
  EXPECT(result.type == CORVANE_INTEGER && result.value.integer == 13);
  corvane_variant_clear(&args[0]);
  /* Handle 0 is "no object", never a refusal. */
  EXPECT(corvane_variant_set_object(&args[0], 0) == CORVANE_OK);
  EXPECT(args[0].type == CORVANE_OBJECT && args[0].value.object == 0);
  corvane_release(first);
  corvane_release(second);
}

/* Takes a pointer to the handle so it can run as a thread body. */
static void* ReleaseOnce(void* handle) {
  corvane_release(*(corvane_handle*)handle);
  return NULL;
}

static void TestHandlesAreCountedAndReleasedOnceFromAnyThread(void) {
  const int destroyed_before = destroyed;
  corvane_handle counter = 0;
  EXPECT(corvane_create("Test.Counter", &counter) == CORVANE_OK);
  /* After add_ref the handle holds two references, so the first release leaves one and
     CounterDestroy does not run yet. */
  EXPECT(corvane_add_ref(counter) == CORVANE_OK);
  pthread_t thread;
  pthread_create(&thread, NULL, ReleaseOnce, &counter);
  /* The thread is joined before the count is checked, so its release has finished. */
  pthread_join(thread, NULL);
  EXPECT(destroyed == destroyed_before);
  corvane_variant one = Integer(1);
  EXPECT(corvane_invoke(counter, "Add", CORVANE_METHOD, &one, 1, NULL) == CORVANE_OK);
  pthread_create(&thread, NULL, ReleaseOnce, &counter);
  pthread_join(thread, NULL);
  /* The second release drops the last reference, and CounterDestroy runs exactly once. */
  EXPECT(destroyed == destroyed_before + 1);

  /* From here on the handle is dead: every call that takes it answers CORVANE_E_HANDLE with error
     91. */
  EXPECT_ERROR(corvane_invoke(counter, "Add", CORVANE_METHOD, &one, 1, NULL), CORVANE_E_HANDLE, 91,
               "was released or never given");
  EXPECT_ERROR(corvane_release(counter), CORVANE_E_HANDLE, 91, "released");
  EXPECT_ERROR(corvane_add_ref(counter), CORVANE_E_HANDLE, 91, "released");
  EXPECT_ERROR(corvane_get_id_of_name(counter, "Add", &(int32_t){0}), CORVANE_E_HANDLE, 91,
               "released");
  corvane_variant variant;
  corvane_variant_init(&variant);
  EXPECT_ERROR(corvane_variant_set_object(&variant, counter), CORVANE_E_HANDLE, 91, "released");
  variant.type = CORVANE_OBJECT;
  variant.value.object = counter;
  /* The target handle was never given out and is refused with that text, although the argument
     also holds a released handle. */
  EXPECT_ERROR(corvane_invoke(counter + 1000, "Add", CORVANE_METHOD, &variant, 1, NULL),
               CORVANE_E_HANDLE, 91, "never given");
  corvane_variant_clear(&variant); /* a released handle in a variant is no crash either */
}

static void TestAFactoryThatGivesNothingCannotCreate(void) {
  corvane_handle object = 0;
  /* Registered with a NULL context, so CounterCreate answers NULL and the create below fails. */
  EXPECT(corvane_register_component("Test.Nothing", &kCounter, NULL) == CORVANE_OK);
  EXPECT_ERROR(corvane_create("Test.Nothing", &object), CORVANE_E_CALL, 429, "Test.Nothing");
  EXPECT(corvane_unregister_component("Test.Nothing") == CORVANE_OK);
  /* A component without invoke is refused when registered; the message names create and invoke. */
  corvane_component incomplete = {CounterCreate, NULL, NULL};
  EXPECT_ERROR(corvane_register_component("Test.Incomplete", &incomplete, NULL), CORVANE_E_ARGUMENT,
               5, "create and invoke");
}

int main(void) {
  EXPECT(strlen(corvane_version()) >= 5);
  /* Must come before any test creates Test.Counter. The tests create seven counters in all (one
     each in four tests, two in TestMembersAreReachedByIdAndObjectsPassThrough and one in the
     handle test), which fits the pool of eight. */
  EXPECT(corvane_register_component("Test.Counter", &kCounter, &counters) == CORVANE_OK);
  TestNullPointersAreRefused();
  TestCallsThatFailAnswerTheErrorOfTheirCause();
  TestTheLibrarysClassesRefuseBadCalls();
  TestTextThatIsNoCleanUtf8IsRefused();
  TestArgumentsByReferenceComeBack();
  TestMembersAreReachedByIdAndObjectsPassThrough();
  TestHandlesAreCountedAndReleasedOnceFromAnyThread();
  TestAFactoryThatGivesNothingCannotCreate();
  /* Prints only when no expectation failed; the exit status reports the outcome either way. */
  if (failures == 0) printf("all passed\n");
  return failures == 0 ? 0 : 1;
}
