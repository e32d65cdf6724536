// The Wine run's store of the power schemes: one text file under %ProgramData% of the prefix,
// in the model's text form, changed under a named mutex and replaced whole, so that the
// program's copies and the run's reader never see half a file. The user may do everything.
#include "winapi/PowerStore.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring folder()
{
    wchar_t data[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"ProgramData", data, MAX_PATH);
    const std::wstring base = (n > 0 && n < MAX_PATH) ? std::wstring(data, n) : L"C:\\ProgramData";
    return base + L"\\Solvane2 power schemes";
}

std::wstring path()
{
    return folder() + L"\\schemes.txt";
}

std::optional<powermodel::Machine> readFile()
{
    FILE *file = _wfopen(path().c_str(), L"rb");
    if (file == nullptr)
        return std::nullopt;
    std::string text;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, n);
    std::fclose(file);
    return powermodel::Machine::fromText(text);
}

bool writeFile(const powermodel::Machine &m)
{
    CreateDirectoryW(folder().c_str(), nullptr);
    const std::wstring temporary = path() + L".new";
    FILE *file = _wfopen(temporary.c_str(), L"wb");
    if (file == nullptr)
        return false;
    const std::string text = m.toText();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written)
        return false;
    return MoveFileExW(temporary.c_str(), path().c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

// Held while a change runs; other processes of the prefix wait for it.
class Lock
{
public:
    Lock() : mutex(CreateMutexW(nullptr, FALSE, L"Local\\Solvane2PowerSchemes"))
    {
        if (mutex != nullptr)
            WaitForSingleObject(mutex, INFINITE);
    }
    ~Lock()
    {
        if (mutex != nullptr) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    HANDLE mutex;
};

// A prefix without the file is a new Windows 10; it is written down at once.
powermodel::Machine current()
{
    if (std::optional<powermodel::Machine> m = readFile())
        return *m;
    const powermodel::Machine fresh = powermodel::Machine::windows10();
    writeFile(fresh);
    return fresh;
}

} // namespace

namespace powermodel {

bool failing(const char *)
{
    return false;
}

Machine load()
{
    Lock lock;
    return current();
}

DWORD modify(const std::function<DWORD(Machine &)> &change)
{
    Lock lock;
    Machine m = current();
    const DWORD result = change(m);
    if (result == ERROR_SUCCESS && !writeFile(m))
        return ERROR_WRITE_FAULT;
    return result;
}

bool mayWriteSchemes()
{
    return true;
}

bool shutdownAllowed()
{
    return true;
}

bool hibernateAllowed()
{
    return true;
}

} // namespace powermodel
