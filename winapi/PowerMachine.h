#pragma once

// The power schemes of Windows Vista and later as the POWRPROF functions see them: each scheme
// with its name, description and setting values, the active scheme, and the documented rules
// of each call. It does no I/O and needs nothing but the C++ library, so the same rules serve
// the stand-in (the simulated machine's state) and the Wine run's powrprof.dll (a file in the
// prefix).
#include "winapi/types.h"

#include <optional>
#include <string>
#include <vector>

namespace powermodel {

struct Setting
{
    GUID subgroup;
    GUID setting;
    DWORD ac;
    DWORD dc;
};

struct Scheme
{
    GUID guid;
    std::u16string name;
    std::u16string description;
    std::vector<Setting> settings;
};

enum class Text
{
    Name,
    Description
};

struct Machine
{
    GUID active{};
    std::vector<Scheme> schemes; // in the order PowerEnumerate gives them
    // The active scheme's values as of the last PowerSetActiveScheme: Windows puts what is
    // written to the active scheme in force only then.
    std::vector<Setting> applied;

    // A new Windows 10: Balanced (active), High performance and Power saver.
    static Machine windows10();

    // One line a fact, names and descriptions as hex of their UTF-16LE bytes.
    std::string toText() const;
    // None when the text is not in that form.
    static std::optional<Machine> fromText(const std::string &text);

    Scheme *find(const GUID *scheme);
    const Scheme *find(const GUID *scheme) const;

    // The rules. Each answers a Windows error code; sizes are in bytes; a null buffer asks
    // for the size, a buffer too small gets ERROR_MORE_DATA and the size needed.
    DWORD enumerateScheme(ULONG index, UCHAR *buffer, DWORD *size) const;
    DWORD readText(const GUID *scheme, Text which, UCHAR *buffer, DWORD *size) const;
    // The text is null-terminated UTF-16 within size bytes.
    DWORD writeText(const GUID *scheme, Text which, const UCHAR *buffer, DWORD size);
    DWORD readValue(const GUID *scheme, const GUID *subgroup, const GUID *setting, bool dc,
                    DWORD *value) const;
    DWORD writeValue(const GUID *scheme, const GUID *subgroup, const GUID *setting, bool dc,
                     DWORD value);
    // The copy, with every setting, name and description of the source, goes last.
    DWORD duplicate(const GUID *source, const GUID &copy);
    DWORD setActive(const GUID *scheme);
    // Windows refuses to delete the active scheme.
    DWORD remove(const GUID *scheme);
};

// The four settings the program writes, in seconds (0 = never): monitor, disk, standby and
// hibernate time-outs, each on AC and DC.
std::vector<Setting> timeouts(DWORD monitorAc, DWORD monitorDc, DWORD diskAc, DWORD diskDc,
                              DWORD standbyAc, DWORD standbyDc, DWORD hibernateAc,
                              DWORD hibernateDc);

// Lower case, no braces: 381b4222-f694-41f0-9685-ff5bb260df2e.
std::string toText(const GUID &guid);
std::optional<GUID> guidFromText(const std::string &text);
// A random (version 4) GUID, as PowerDuplicateScheme gives its copies.
GUID newGuid();

} // namespace powermodel
