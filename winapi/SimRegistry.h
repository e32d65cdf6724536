#pragma once

#include <QString>

// Control of the simulated machine registry (keys under HKEY_LOCAL_MACHINE),
// kept in the persisted machine state. Key paths are given as in Windows
// ("SOFTWARE\\Solvane") and match without regard to case; the value name ""
// is the key's default value. Nothing exists until a test creates it.
namespace sim {

// Creates the key (if needed) without touching its values.
void setMachineKey(const QString &path);
// Creates the key if needed and sets one text value.
void setMachineValue(const QString &path, const QString &name, const QString &text);
void removeMachineValue(const QString &path, const QString &name);
void removeMachineKey(const QString &path);

} // namespace sim
