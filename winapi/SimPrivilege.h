#pragma once

#include <string>

// Token privileges are simulated in every run; these controls hold while the
// process runs and return to their defaults at sim::reset(). Default: the user
// holds the shutdown privilege, not yet enabled.
namespace sim {

void setPrivilegeHeld(const std::wstring &name, bool held);
bool isPrivilegeEnabled(const std::wstring &name);
// Tokens opened with OpenProcessToken and not yet closed.
int openTokenCount();

} // namespace sim
