/* Corvane C interface: create the component's classes by program id, call
 * their members by name or by id with variant arguments, read the error of a
 * failed call, and register components the host implements itself.
 *
 * Every function answers a status (CORVANE_OK or an error status); on an
 * error the calling thread's last error holds the number, source and
 * description. No C++ exception ever leaves these functions.
 *
 * Text crosses as UTF-8 with an explicit size; a text with an embedded NUL or
 * bytes that are no UTF-8 is refused. Objects cross as handles: reference
 * counted, safe to release from any thread; a released handle is refused
 * with CORVANE_E_HANDLE and is never given out again.
 *
 *   corvane_handle control = 0;
 *   if (corvane_create("Corvane.clsControl", &control) != CORVANE_OK) {
 *     corvane_error error;
 *     corvane_last_error(&error);
 *     fprintf(stderr, "%d %s\n", error.number, error.description);
 *   }
 */
#ifndef CORVANE_H
#define CORVANE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define CORVANE_API __attribute__((visibility("default")))
#else
#define CORVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What every function answers. */
typedef enum corvane_status {
  CORVANE_OK = 0,
  /* A null pointer, a text that is no UTF-8 or holds a NUL, an unknown type
   * or call kind. */
  CORVANE_E_ARGUMENT = 1,
  /* A handle that was released or never given. */
  CORVANE_E_HANDLE = 2,
  /* The call itself failed: the error the component raised (429 unknown
   * program id, 438 unknown member, 450 wrong number of arguments, 13 type
   * mismatch, or the component's own). */
  CORVANE_E_CALL = 3
} corvane_status;

/* An object; 0 is "no object". */
typedef uint64_t corvane_handle;

typedef enum corvane_type {
  CORVANE_EMPTY = 0,
  CORVANE_NULL = 1,
  CORVANE_BOOL = 2,    /* value.boolean: 0 or 1 */
  CORVANE_INTEGER = 3, /* value.integer */
  CORVANE_DOUBLE = 4,  /* value.number */
  CORVANE_TEXT = 5,    /* value.text: UTF-8, size in bytes without the final NUL */
  CORVANE_OBJECT = 6,  /* value.object */
  CORVANE_DATE = 7     /* value.number: days since 1899-12-30, time as fraction */
} corvane_type;

/* An argument marked so is passed by reference: what the member leaves in it
 * is written back into the caller's variant. */
#define CORVANE_BYREF 1u

/* A variant owns its content: a text set with corvane_variant_set_text or
 * written by the library is freed, and an object reference it holds is
 * released, by corvane_variant_clear. An argument passed only by value may
 * point at any text the caller keeps alive; a by-reference argument's old
 * content is cleared before the new one is written, so it must be owned. */
typedef struct corvane_variant {
  int32_t type;   /* corvane_type */
  uint32_t flags; /* CORVANE_BYREF or 0 */
  union {
    int32_t boolean;
    int32_t integer;
    double number;
    struct {
      char* data;
      size_t size;
    } text;
    corvane_handle object;
  } value;
} corvane_variant;

typedef enum corvane_call_kind {
  CORVANE_METHOD = 0,
  CORVANE_PROPERTY_GET = 1,
  CORVANE_PROPERTY_PUT = 2 /* the new value is the last argument */
} corvane_call_kind;

/* An error: number, where it arose, and the text a caller shows. */
typedef struct corvane_error {
  int32_t number;
  const char* source;
  const char* description;
} corvane_error;

/* The library's version, "major.minor.patch". */
CORVANE_API const char* corvane_version(void);

/* The error of the last call on this thread (number 0 after a call that
 * succeeded). The texts stay valid until the thread's next call. */
CORVANE_API corvane_status corvane_last_error(corvane_error* error);

/* Variants. */
CORVANE_API void corvane_variant_init(corvane_variant* variant);
CORVANE_API void corvane_variant_clear(corvane_variant* variant);
/* Copies `size` bytes of UTF-8 text (the old content is cleared first). */
CORVANE_API corvane_status corvane_variant_set_text(corvane_variant* variant, const char* data,
                                                    size_t size);
/* Holds one more reference to `object` (0 for "no object"). */
CORVANE_API corvane_status corvane_variant_set_object(corvane_variant* variant,
                                                      corvane_handle object);

/* Objects. */
CORVANE_API corvane_status corvane_create(const char* prog_id, corvane_handle* object);
CORVANE_API corvane_status corvane_add_ref(corvane_handle object);
CORVANE_API corvane_status corvane_release(corvane_handle object);

/* Calls member `name` (any letter case) of `object` with `args` in their
 * order. `result` (may be NULL) receives the answer; clear it afterwards. */
CORVANE_API corvane_status corvane_invoke(corvane_handle object, const char* name,
                                          corvane_call_kind kind, corvane_variant* args,
                                          size_t arg_count, corvane_variant* result);
/* The id of member `name`, for calls that skip the name afterwards. */
CORVANE_API corvane_status corvane_get_id_of_name(corvane_handle object, const char* name,
                                                  int32_t* id);
CORVANE_API corvane_status corvane_invoke_by_id(corvane_handle object, int32_t id,
                                                corvane_call_kind kind, corvane_variant* args,
                                                size_t arg_count, corvane_variant* result);

/* A component the host implements: an outside component of the suite
 * (plug-in, service, message centre, reference client) or a replacement of
 * any registered class. `create` makes an instance (NULL: it cannot be
 * created, 429); `invoke` answers a call by name (in any letter case, as
 * callers spell it: compare without regard to case): every argument arrives
 * owned and marked CORVANE_BYREF, and what it leaves there goes back to the
 * caller; it sets values with corvane_variant_set_text / _set_object and
 * answers CORVANE_OK, or fills `error` (texts only need to live until it
 * returns) and answers CORVANE_E_CALL: the caller then sees that number and
 * description. `destroy` runs when the last reference goes, on whichever
 * thread drops it. */
typedef struct corvane_component {
  void* (*create)(void* context);
  corvane_status (*invoke)(void* instance, const char* name, corvane_call_kind kind,
                           corvane_variant* args, size_t arg_count, corvane_variant* result,
                           corvane_error* error);
  void (*destroy)(void* instance);
} corvane_component;

/* Registers `component` (copied) under `prog_id`, replacing what was there.
 * `context` is handed to every create. */
CORVANE_API corvane_status corvane_register_component(const char* prog_id,
                                                      const corvane_component* component,
                                                      void* context);
CORVANE_API corvane_status corvane_unregister_component(const char* prog_id);

#ifdef __cplusplus
}
#endif

#endif /* CORVANE_H */
