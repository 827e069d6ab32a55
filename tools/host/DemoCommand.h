#pragma once

namespace corvane::host {

// corvane demo: lays out a demo folder, checks the sample documents and runs an approval round.
int Demo(int argc, char** argv);

}  // namespace corvane::host
