#pragma once

// Run-time binding in the simulated machine: LoadLibraryW and GetProcAddress
// fail through sim::setFailing; single functions can be made missing here.
namespace sim {

void setExportMissing(const char *function, bool missing = true);

} // namespace sim
