#pragma once

namespace corvane {

// Registers the stand-ins for the suite's outside components under their prog
// ids, replacing whatever is registered there. Runs once when the library is
// loaded; a test that registered fakes calls it again to put the defaults back.
// The component's own classes are not among them: their folders register them.
void RegisterSuiteDefaults();

}  // namespace corvane
