#pragma once

namespace corvane::host {

// corvane init: lays out an account year in a server folder or on a SQL Server.
int Init(int argc, char** argv);

}  // namespace corvane::host
