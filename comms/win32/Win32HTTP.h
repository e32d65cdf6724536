#pragma once

#include "comms/BaseHTTP.h"

// The transport on Windows: reads the client identifier that the installation
// may have stored on the machine. Shares BaseHTTP's meta-object.
class Win32HTTP : public BaseHTTP
{
public:
    Win32HTTP() = default;
    ~Win32HTTP() override;

    // The default value of HKEY_LOCAL_MACHINE\SOFTWARE\Solvane, a text of at
    // most 129 characters; false when it is absent, longer or unreadable.
    bool getStoredClientId(wchar_t *buffer, int size) override;
};
