#pragma once

// Marks what libcorvane.so exports to C++ callers: the public classes and the
// value, error and object types they use. Everything else is built with
// hidden visibility and stays inside the library.
#define CORVANE_EXPORT __attribute__((visibility("default")))
