#pragma once

#include <QString>

// Control of the simulated machine registry (keys under HKEY_LOCAL_MACHINE),
// kept in the persisted machine state. Key paths are given as in Windows
// ("SOFTWARE\\Solvane") and match without regard to case; the value name ""
// is the key's default value. Nothing exists until a test creates it.
namespace sim {

// The two views of HKEY_LOCAL_MACHINE\SOFTWARE as a 64-bit program sees them: its
// own, and the 32-bit programs' one (kept under SOFTWARE\WOW6432Node), which it
// opens with KEY_WOW64_32KEY. Keys outside SOFTWARE are the same in both.
enum class RegistryView
{
    Native,
    Bit32
};

// Creates the key (if needed) without touching its values.
void setMachineKey(const QString &path, RegistryView view = RegistryView::Native);
// Creates the key if needed and sets one text value.
void setMachineValue(const QString &path, const QString &name, const QString &text,
                     RegistryView view = RegistryView::Native);
void removeMachineValue(const QString &path, const QString &name,
                        RegistryView view = RegistryView::Native);
void removeMachineKey(const QString &path, RegistryView view = RegistryView::Native);

} // namespace sim
