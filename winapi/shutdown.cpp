/*
 * Simulates ExitWindowsEx without shutting anything down. Each successful call is recorded by
 * appending its flags and reason to the "exitWindows" array in the machine state.
 * sim::exitWindowsCalls reads that array back in call order for tests. A call fails when its
 * failure switch is set, when SeShutdownPrivilege is not enabled, or when the state cannot be
 * written.
 */
#include "winapi/shutdown.h"

#include "winapi/Core.h"
#include "winapi/SimPrivilege.h"
#include "winapi/SimShutdown.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

const char *const kKey = "exitWindows";

} // namespace

BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason)
{
    if (winapi_detail::failing("ExitWindowsEx"))
        return FALSE;
    // As on Windows, shutting down needs the privilege enabled in the process token.
    if (!sim::isPrivilegeEnabled(L"SeShutdownPrivilege")) {
        SetLastError(ERROR_PRIVILEGE_NOT_HELD);
        return FALSE;
    }
    const bool recorded = winapi_detail::modifyState([&](QJsonObject &state) {
        QJsonArray calls = state.value(QLatin1String(kKey)).toArray();
        QJsonObject call;
        // JSON stores numbers as doubles, which hold every 32-bit UINT or DWORD exactly.
        call.insert(QStringLiteral("flags"), double(uFlags));
        call.insert(QStringLiteral("reason"), double(dwReason));
        calls.append(call);
        state.insert(QLatin1String(kKey), calls);
    });
    if (!recorded) {
        // A failed state write is reported as access denied.
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

namespace sim {

std::vector<ExitWindowsCall> exitWindowsCalls()
{
    std::vector<ExitWindowsCall> calls;
    const QJsonArray list = winapi_detail::readState().value(QLatin1String(kKey)).toArray();
    for (const auto &value : list) {
        const QJsonObject call = value.toObject();
        // A missing field reads as 0.
        calls.push_back({UINT(call.value(QStringLiteral("flags")).toDouble()),
                         DWORD(call.value(QStringLiteral("reason")).toDouble())});
    }
    return calls;
}

} // namespace sim
