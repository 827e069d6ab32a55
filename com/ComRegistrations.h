#pragma once

#include <string>
#include <vector>

namespace corvane {

// The prog ids registered with a member table, in the order of registration.
const std::vector<std::string>& ComProgIds();
void AddComProgId(const std::string& progId);

// The member tables and prog ids "Corvane.<class>" of the public classes,
// one function per group of related classes. All run once when the library
// is loaded (ComRegistrations.cpp).
void RegisterCheckMembers();
void RegisterOptionMembers();
void RegisterDocumentMembers();
void RegisterControlMembers();
void RegisterOverBudgetMembers();
void RegisterFactDataMembers();
void RegisterCoreMembers();

}  // namespace corvane
