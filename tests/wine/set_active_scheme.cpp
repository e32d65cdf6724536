// The user's pick of a power plan, as Power Options makes it: PowerSetActiveScheme of the
// powrprof.dll beside this tool (the Wine run's own, which WINEDLLOVERRIDES puts first). The
// Wine run starts it between two runs of the program.
//   set_active_scheme.exe GUID      e.g. 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c
// Ends with code 0 once the scheme is active, 2 for an argument that is no GUID, 1 when the
// function refuses (its error code on standard error).
#include <windows.h>

#include <powrprof.h>
#include <rpc.h>

#include <cstdio>

int main(int argc, char **argv)
{
    GUID scheme{};
    if (argc != 2 || UuidFromStringA(reinterpret_cast<RPC_CSTR>(argv[1]), &scheme) != RPC_S_OK) {
        std::fprintf(stderr,
                     "usage: set_active_scheme GUID (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx)\n");
        return 2;
    }
    const DWORD result = PowerSetActiveScheme(nullptr, &scheme);
    if (result != ERROR_SUCCESS) {
        std::fprintf(stderr, "set_active_scheme: PowerSetActiveScheme failed with error %lu\n",
                     static_cast<unsigned long>(result));
        return 1;
    }
    return 0;
}
