/*
 * Simulates read access to keys under HKEY_LOCAL_MACHINE. Keys are kept in the shared machine
 * state under "machineRegistry" as a flat JSON object that maps each lower-case key path to an
 * object of lower-case value names and their text. RegOpenKeyExW turns the parent handle into a
 * path, appends the subkey, maps it into the 32-bit view when asked, checks that it exists and
 * returns a handle that holds the path. RegQueryValueExW reads the state again on each call, so a
 * key removed after it was opened then reports ERROR_FILE_NOT_FOUND. The sim setters write the
 * same object through changeRegistry with the same lower-casing and view mapping, so what a test
 * sets is what the calls find.
 */
#include "winapi/registry.h"
#include "winapi/Core.h"
#include "winapi/SimRegistry.h"

#include <QJsonObject>
#include <QtGlobal>

#include <cstring>
#include <string>

namespace {

// The state entry that both the readers and changeRegistry use.
const QString kRegistry = QStringLiteral("machineRegistry");

// An open key: its path below HKEY_LOCAL_MACHINE, as stored (lower case).
struct RegistryKey : winapi_detail::HandleObject
{
    // The path arrives already lower-cased and mapped into its view by RegOpenKeyExW.
    explicit RegistryKey(QString p) : path(std::move(p)) {}
    QString path;
};

// Windows compares key and value names without regard to case.
QString normalised(const QString &name)
{
    // Key paths and value names are stored lower-cased, so every lookup and write must pass
    // through here.
    return name.toLower();
}

// A null pointer becomes an empty string: no subkey for RegOpenKeyExW, and the empty name of the
// default value for RegQueryValueExW.
QString wideText(LPCWSTR text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// The path behind an HKEY, or false for a handle that is no open key.
bool keyPath(HKEY key, QString *path)
{
    // The root has the empty path, which keyExists always accepts.
    if (key == HKEY_LOCAL_MACHINE) {
        path->clear();
        return true;
    }
    // Any other value counts only if it resolves to a RegistryKey.
    auto *open = winapi_detail::handleAs<RegistryKey>(reinterpret_cast<HANDLE>(key));
    if (!open)
        return false;
    *path = open->path;
    return true;
}

// Where a stored path lies in the view asked for: Windows keeps the 32-bit view of
// SOFTWARE under SOFTWARE\WOW6432Node. A path already there, or outside SOFTWARE, stays.
QString inView(const QString &path, bool bit32)
{
    static const QString software = QStringLiteral("software");
    static const QString wow64Node = QStringLiteral("software\\wow6432node");
    // An exact match or a backslash after the root is required, so "softwarex" is not inside
    // "software".
    const auto within = [&path](const QString &root) {
        return path == root || path.startsWith(root + QLatin1Char('\\'));
    };
    if (!bit32 || !within(software) || within(wow64Node))
        return path;
    // For example, "software\\app" with bit32 becomes "software\\wow6432node" + "\\app".
    return wow64Node + path.mid(software.size());
}

// A key as the simulated machine's controls name it.
QString simulatedKey(const QString &path, sim::RegistryView view)
{
    // This applies the same transform as RegOpenKeyExW, so values set here are found by the API
    // calls.
    return inView(normalised(path), view == sim::RegistryView::Bit32);
}

bool keyExists(const QJsonObject &registry, const QString &path)
{
    // The empty path is the root and exists even when no registry object is stored.
    return path.isEmpty() || registry.contains(path);
}

// Reads, changes and writes back the whole registry object inside one modifyState. A failed write
// is only logged, and the sim setters do not report it.
void changeRegistry(const std::function<void(QJsonObject &)> &change)
{
    const bool written = winapi_detail::modifyState([&](QJsonObject &state) {
        // A missing entry converts to an empty object, so the first write creates the registry.
        QJsonObject registry = state.value(kRegistry).toObject();
        change(registry);
        state.insert(kRegistry, registry);
    });
    if (!written)
        qWarning("simulated registry: the machine state could not be written");
}

} // namespace

LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM desired, PHKEY result)
{
    // The failure switch is checked before any argument.
    if (winapi_detail::failing("RegOpenKeyExW"))
        return ERROR_ACCESS_DENIED;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    QString path;
    if (!keyPath(key, &path))
        return ERROR_INVALID_HANDLE;
    const QString sub = normalised(wideText(subKey));
    if (!sub.isEmpty())
        path = path.isEmpty() ? sub : path + QLatin1Char('\\') + sub;
    // The view applies to the whole joined path. A parent that was already opened in the 32-bit
    // view is already under wow6432node and stays there.
    path = inView(path, (desired & KEY_WOW64_32KEY) != 0);
    if (!keyExists(winapi_detail::readState().value(kRegistry).toObject(), path))
        return ERROR_FILE_NOT_FOUND;
    *result = reinterpret_cast<HKEY>(winapi_detail::newHandle(std::make_unique<RegistryKey>(path)));
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE data, LPDWORD dataSize)
{
    if (winapi_detail::failing("RegQueryValueExW"))
        return ERROR_ACCESS_DENIED;
    QString path;
    if (!keyPath(key, &path))
        return ERROR_INVALID_HANDLE;
    // The handle is checked before the arguments. A non-null reserved, or data without a size, is
    // rejected.
    if (reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    const QJsonObject registry = winapi_detail::readState().value(kRegistry).toObject();
    if (!keyExists(registry, path))
        return ERROR_FILE_NOT_FOUND;
    // A missing key object converts to an empty one, so an unknown name falls through to the check
    // below.
    const QJsonValue value = registry.value(path).toObject().value(normalised(wideText(valueName)));
    // Only strings are values here. A missing name or a non-string value reads as not found.
    if (!value.isString())
        return ERROR_FILE_NOT_FOUND;

    // Stored as REG_SZ: the text and its terminator, in WCHAR units.
    const std::wstring text = value.toString().toStdWString();
    // For example, "abc" needs (3 + 1) * sizeof(WCHAR) bytes, which is 8 when WCHAR has two bytes.
    const DWORD needed = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
    if (type)
        *type = REG_SZ;
    // A size query: with no buffer, the call reports the needed size and succeeds.
    if (!data) {
        if (dataSize)
            *dataSize = needed;
        return ERROR_SUCCESS;
    }
    // If the buffer is too small, nothing is copied and the caller learns the needed size.
    if (*dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    // The copy includes the terminator.
    std::memcpy(data, text.c_str(), needed);
    *dataSize = needed;
    return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY key)
{
    if (winapi_detail::failing("RegCloseKey"))
        return ERROR_ACCESS_DENIED;
    // The predefined root is no handle, so closing it succeeds and does nothing.
    if (key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    HANDLE handle = reinterpret_cast<HANDLE>(key);
    // Handles of other kinds are refused here instead of being closed.
    if (!winapi_detail::handleAs<RegistryKey>(handle))
        return ERROR_INVALID_HANDLE;
    CloseHandle(handle);
    return ERROR_SUCCESS;
}

namespace sim {

void setMachineKey(const QString &path, RegistryView view)
{
    changeRegistry([&](QJsonObject &registry) {
        const QString key = simulatedKey(path, view);
        // Reinserting the existing value object, or an empty one, creates the key without dropping
        // its values.
        registry.insert(key, registry.value(key).toObject());
    });
}

void setMachineValue(const QString &path, const QString &name, const QString &text,
                     RegistryView view)
{
    changeRegistry([&](QJsonObject &registry) {
        const QString key = simulatedKey(path, view);
        QJsonObject values = registry.value(key).toObject();
        // A value with the same lower-cased name is overwritten.
        values.insert(normalised(name), text);
        registry.insert(key, values);
    });
}

void removeMachineValue(const QString &path, const QString &name, RegistryView view)
{
    changeRegistry([&](QJsonObject &registry) {
        const QString key = simulatedKey(path, view);
        // This keeps a removal from creating an absent key.
        if (!registry.contains(key))
            return;
        QJsonObject values = registry.value(key).toObject();
        values.remove(normalised(name));
        registry.insert(key, values);
    });
}

void removeMachineKey(const QString &path, RegistryView view)
{
    // Only that exact path goes. Its subkeys are separate entries and stay.
    changeRegistry([&](QJsonObject &registry) { registry.remove(simulatedKey(path, view)); });
}

} // namespace sim
