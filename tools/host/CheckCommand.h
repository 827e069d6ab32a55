#pragma once

namespace corvane::host {

// corvane check: checks document files against an account database of a server folder.
int Check(int argc, char** argv);

}  // namespace corvane::host
