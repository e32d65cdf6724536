/*
 * Implements the power-scheme model that both builds share, and on non-Windows builds it also
 * defines the power GUID constants. A Machine holds the schemes in enumeration order, the active
 * scheme's GUID and the `applied` copy of its settings. Each rule method looks the scheme up with
 * find, then either edits the vector or returns bytes through answer, which follows the Windows
 * buffer-size protocol. toText and fromText turn a Machine into a line-per-fact text and back,
 * with names and descriptions as hex. The GUID helpers at the end give the lowercase text form and
 * make random version-4 GUIDs.
 */
#include "winapi/PowerMachine.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "winapi/power.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#ifndef _WIN32
// Windows' uuid library defines these; the stand-in has them here.
const GUID GUID_TYPICAL_POWER_SAVINGS = {
    0x381b4222, 0xf694, 0x41f0, {0x96, 0x85, 0xff, 0x5b, 0xb2, 0x60, 0xdf, 0x2e}};
const GUID GUID_MIN_POWER_SAVINGS = {
    0x8c5e7fda, 0xe8bf, 0x4a96, {0x9a, 0x85, 0xa6, 0xe2, 0x3a, 0x8c, 0x63, 0x5c}};
const GUID GUID_MAX_POWER_SAVINGS = {
    0xa1841308, 0x3541, 0x4fab, {0xbc, 0x81, 0xf7, 0x15, 0x56, 0xf2, 0x0b, 0x4a}};
const GUID GUID_VIDEO_SUBGROUP = {
    0x7516b95f, 0xf776, 0x4464, {0x8c, 0x53, 0x06, 0x16, 0x7f, 0x40, 0xcc, 0x99}};
const GUID GUID_VIDEO_POWERDOWN_TIMEOUT = {
    0x3c0bc021, 0xc8a8, 0x4e07, {0xa9, 0x73, 0x6b, 0x14, 0xcb, 0xcb, 0x2b, 0x7e}};
const GUID GUID_DISK_SUBGROUP = {
    0x0012ee47, 0x9041, 0x4b5d, {0x9b, 0x77, 0x53, 0x5f, 0xba, 0x8b, 0x14, 0x42}};
const GUID GUID_DISK_POWERDOWN_TIMEOUT = {
    0x6738e2c4, 0xe8a5, 0x4a42, {0xb1, 0x6a, 0xe0, 0x40, 0xe7, 0x69, 0x75, 0x6e}};
const GUID GUID_SLEEP_SUBGROUP = {
    0x238c9fa8, 0x0aad, 0x41ed, {0x83, 0xf4, 0x97, 0xbe, 0x24, 0x2c, 0x8f, 0x20}};
const GUID GUID_STANDBY_TIMEOUT = {
    0x29f6c1db, 0x86da, 0x48c5, {0x9f, 0xdb, 0xf2, 0xb6, 0x7b, 0x1f, 0x44, 0xda}};
const GUID GUID_HIBERNATE_TIMEOUT = {
    0x9d7815a6, 0x7ee4, 0x497e, {0x88, 0x88, 0x51, 0x5a, 0x05, 0xf0, 0x23, 0x64}};
#endif

namespace powermodel {

namespace {

// Copies the data when the buffer holds it all, as Windows does; the size needed either way.
DWORD answer(const void *data, DWORD bytes, UCHAR *buffer, DWORD *size)
{
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (buffer == nullptr) {
        *size = bytes;
        return ERROR_SUCCESS;
    }
    // A buffer that is too small gets nothing copied, only the size it needs: for a 16-byte GUID
    // with *size 8, the answer is ERROR_MORE_DATA and *size becomes 16.
    if (*size < bytes) {
        *size = bytes;
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, data, bytes);
    *size = bytes;
    return ERROR_SUCCESS;
}

const char hexDigits[] = "0123456789abcdef";

// Returns -1 for any non-hex character so callers can reject the whole input; upper case is
// accepted here although hexOf and toText write lower case.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string hexOf(const std::u16string &text)
{
    std::string out;
    for (char16_t unit : text) {
        // Each UTF-16 unit is written low byte first, two digits a byte, so u"A" (0x0041) becomes
        // "4100"; this is the UTF-16LE byte order the header promises.
        for (int byte : {unit & 0xff, unit >> 8}) {
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0xf];
        }
    }
    return out;
}

std::optional<std::u16string> textOfHex(const std::string &hex)
{
    // Every unit takes exactly four digits, so a length that is not a multiple of 4 cannot be
    // decoded; an empty string gives an empty text, which lets an empty name written as "name "
    // read back.
    if (hex.size() % 4 != 0)
        return std::nullopt;
    std::u16string out;
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        int unit = 0;
        // The digits are taken in the order 2,3,0,1 to undo hexOf's low-byte-first order: "4100"
        // reads '0','0','4','1' and gives 0x0041.
        for (std::size_t j : {2, 3, 0, 1}) {
            const int v = hexValue(hex[i + j]);
            if (v < 0)
                return std::nullopt;
            unit = unit * 16 + v;
        }
        out += char16_t(unit);
    }
    return out;
}

bool readNumber(std::istringstream &in, DWORD &value)
{
    unsigned long long v = 0;
    // Values beyond 32 bits are rejected rather than cut down to a DWORD.
    if (!(in >> v) || v > 0xffffffffull)
        return false;
    value = DWORD(v);
    return true;
}

bool readGuid(std::istringstream &in, GUID &guid)
{
    std::string word;
    if (!(in >> word))
        return false;
    const std::optional<GUID> parsed = guidFromText(word);
    if (!parsed)
        return false;
    guid = *parsed;
    return true;
}

// Matches on the subgroup and setting pair and returns the first hit; the pointer is into the
// vector, so a later push_back on it can leave the pointer dangling.
Setting *findSetting(std::vector<Setting> &settings, const GUID &subgroup, const GUID &setting)
{
    for (auto &s : settings) {
        if (s.subgroup == subgroup && s.setting == setting)
            return &s;
    }
    return nullptr;
}

} // namespace

std::vector<Setting> timeouts(DWORD monitorAc, DWORD monitorDc, DWORD diskAc, DWORD diskDc,
                              DWORD standbyAc, DWORD standbyDc, DWORD hibernateAc,
                              DWORD hibernateDc)
{
    // Standby and hibernate both live in the sleep subgroup, so only the setting GUID tells those
    // two entries apart.
    return {{GUID_VIDEO_SUBGROUP, GUID_VIDEO_POWERDOWN_TIMEOUT, monitorAc, monitorDc},
            {GUID_DISK_SUBGROUP, GUID_DISK_POWERDOWN_TIMEOUT, diskAc, diskDc},
            {GUID_SLEEP_SUBGROUP, GUID_STANDBY_TIMEOUT, standbyAc, standbyDc},
            {GUID_SLEEP_SUBGROUP, GUID_HIBERNATE_TIMEOUT, hibernateAc, hibernateDc}};
}

Machine Machine::windows10()
{
    Machine m;
    m.schemes = {
        {GUID_TYPICAL_POWER_SAVINGS, u"Balanced",
         u"Balances performance with energy use on hardware that can do so.",
         timeouts(600, 300, 1200, 600, 1800, 900, 10800, 10800)},
        {GUID_MIN_POWER_SAVINGS, u"High performance",
         u"Favours performance, at the cost of more energy.",
         timeouts(900, 600, 1200, 1200, 0, 3600, 0, 10800)},
        {GUID_MAX_POWER_SAVINGS, u"Power saver",
         u"Saves energy by lowering performance where it can.",
         timeouts(300, 120, 1200, 600, 900, 600, 10800, 10800)},
    };
    m.active = GUID_TYPICAL_POWER_SAVINGS;
    // This takes Balanced's values only because Balanced is listed first and is also the active
    // scheme.
    m.applied = m.schemes.front().settings;
    return m;
}

std::string Machine::toText() const
{
    std::ostringstream out;
    // Each setting becomes one line: the word, the subgroup and setting GUIDs, then the AC and DC
    // numbers.
    auto settingLines = [&out](const char *word, const std::vector<Setting> &settings) {
        for (const auto &s : settings) {
            out << word << ' ' << powermodel::toText(s.subgroup) << ' '
                << powermodel::toText(s.setting) << ' ' << s.ac << ' ' << s.dc << '\n';
        }
    };
    out << "active " << powermodel::toText(active) << '\n';
    settingLines("applied", applied);
    // The name, description and value lines follow their "scheme" line because fromText attaches
    // them to the most recent scheme.
    for (const auto &scheme : schemes) {
        out << "scheme " << powermodel::toText(scheme.guid) << '\n';
        out << "name " << hexOf(scheme.name) << '\n';
        out << "description " << hexOf(scheme.description) << '\n';
        settingLines("value", scheme.settings);
    }
    return out.str();
}

std::optional<Machine> Machine::fromText(const std::string &text)
{
    Machine m;
    bool hasActive = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string word;
        if (!(in >> word))
            continue;
        if (word == "active") {
            if (!readGuid(in, m.active))
                return std::nullopt;
            hasActive = true;
        } else if (word == "scheme") {
            Scheme scheme{};
            if (!readGuid(in, scheme.guid))
                return std::nullopt;
            m.schemes.push_back(scheme);
        } else if (word == "name" || word == "description") {
            std::string hex;
            in >> hex;
            const std::optional<std::u16string> value = textOfHex(hex);
            // A name or description before any "scheme" line is invalid, and so is bad hex.
            if (m.schemes.empty() || !value)
                return std::nullopt;
            (word == "name" ? m.schemes.back().name : m.schemes.back().description) = *value;
        } else if (word == "value" || word == "applied") {
            Setting s{};
            if (!readGuid(in, s.subgroup) || !readGuid(in, s.setting) || !readNumber(in, s.ac) ||
                !readNumber(in, s.dc))
                return std::nullopt;
            // Applied lines can stand anywhere because they belong to the machine, not to a
            // scheme; value lines need a scheme before them.
            if (word == "applied")
                m.applied.push_back(s);
            else if (m.schemes.empty())
                return std::nullopt;
            else
                m.schemes.back().settings.push_back(s);
        } else {
            return std::nullopt;
        }
    }
    // Without an "active" line the text is refused, even when the schemes parsed. Whether that
    // GUID names a listed scheme is not checked.
    if (!hasActive)
        return std::nullopt;
    return m;
}

Scheme *Machine::find(const GUID *scheme)
{
    // A null GUID pointer is treated as not found, so every caller answers ERROR_FILE_NOT_FOUND
    // for it.
    if (scheme == nullptr)
        return nullptr;
    for (auto &s : schemes) {
        if (s.guid == *scheme)
            return &s;
    }
    return nullptr;
}

const Scheme *Machine::find(const GUID *scheme) const
{
    // Casting away const only reuses the search; find changes nothing.
    return const_cast<Machine *>(this)->find(scheme);
}

DWORD Machine::enumerateScheme(ULONG index, UCHAR *buffer, DWORD *size) const
{
    // A null size is checked before the index, so it wins over an index past the end. With three
    // schemes, index 3 gives ERROR_NO_MORE_ITEMS.
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (index >= schemes.size())
        return ERROR_NO_MORE_ITEMS;
    return answer(&schemes[index].guid, sizeof(GUID), buffer, size);
}

DWORD Machine::readText(const GUID *scheme, Text which, UCHAR *buffer, DWORD *size) const
{
    const Scheme *s = find(scheme);
    if (s == nullptr)
        return ERROR_FILE_NOT_FOUND;
    const std::u16string &text = which == Text::Name ? s->name : s->description;
    // The size counts the terminating zero: "Balanced" has 8 units, so it needs 18 bytes.
    return answer(text.c_str(), DWORD((text.size() + 1) * sizeof(char16_t)), buffer, size);
}

DWORD Machine::writeText(const GUID *scheme, Text which, const UCHAR *buffer, DWORD size)
{
    Scheme *s = find(scheme);
    if (s == nullptr)
        return ERROR_FILE_NOT_FOUND;
    // Fewer than two bytes cannot hold even the terminator.
    if (buffer == nullptr || size < sizeof(char16_t))
        return ERROR_INVALID_PARAMETER;
    std::u16string text;
    // Units are read little-endian in pairs and reading stops at the first zero unit or the last
    // whole pair; with size 5 only bytes 0 to 3 are read.
    for (DWORD i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(buffer[i] | (buffer[i + 1] << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    (which == Text::Name ? s->name : s->description) = text;
    return ERROR_SUCCESS;
}

DWORD Machine::readValue(const GUID *scheme, const GUID *subgroup, const GUID *setting, bool dc,
                         DWORD *value) const
{
    if (subgroup == nullptr || setting == nullptr || value == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The const_cast is only there to reach the non-const find; nothing is written through s.
    Scheme *s = const_cast<Machine *>(this)->find(scheme);
    if (s == nullptr)
        return ERROR_FILE_NOT_FOUND;
    const Setting *found = findSetting(s->settings, *subgroup, *setting);
    if (found == nullptr)
        return ERROR_FILE_NOT_FOUND;
    *value = dc ? found->dc : found->ac;
    return ERROR_SUCCESS;
}

DWORD Machine::writeValue(const GUID *scheme, const GUID *subgroup, const GUID *setting, bool dc,
                          DWORD value)
{
    if (subgroup == nullptr || setting == nullptr)
        return ERROR_INVALID_PARAMETER;
    Scheme *s = find(scheme);
    if (s == nullptr)
        return ERROR_FILE_NOT_FOUND;
    Setting *found = findSetting(s->settings, *subgroup, *setting);
    // A newly added setting starts at 0 on both sides; only the side being written gets the value,
    // so the other side then reads 0.
    if (found == nullptr) {
        // A setting the scheme had left at the default gets a value of its own.
        s->settings.push_back({*subgroup, *setting, 0, 0});
        found = &s->settings.back();
    }
    (dc ? found->dc : found->ac) = value;
    return ERROR_SUCCESS;
}

DWORD Machine::duplicate(const GUID *source, const GUID &copy)
{
    const Scheme *s = find(source);
    if (s == nullptr)
        return ERROR_FILE_NOT_FOUND;
    // The source is copied before push_back because growing the vector can move the schemes and
    // leave s pointing at freed memory.
    Scheme duplicate = *s;
    duplicate.guid = copy;
    schemes.push_back(duplicate);
    return ERROR_SUCCESS;
}

DWORD Machine::setActive(const GUID *scheme)
{
    const Scheme *s = find(scheme);
    if (s == nullptr)
        return ERROR_FILE_NOT_FOUND;
    active = s->guid;
    // Copying the settings is what puts the scheme in force; reading the applied values afterwards
    // shows this copy.
    applied = s->settings;
    return ERROR_SUCCESS;
}

DWORD Machine::remove(const GUID *scheme)
{
    const Scheme *s = find(scheme);
    if (s == nullptr)
        return ERROR_FILE_NOT_FOUND;
    // The active scheme must stay present, so deleting it is refused.
    if (s->guid == active)
        return ERROR_ACCESS_DENIED;
    // The index comes from s's offset in the vector, because erase needs an iterator.
    schemes.erase(schemes.begin() + (s - schemes.data()));
    return ERROR_SUCCESS;
}

std::string toText(const GUID &guid)
{
    // 32 hex digits, 4 dashes and the terminating null come to 37 characters.
    char text[37];
    std::snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned long>(guid.Data1), unsigned(guid.Data2),
                  unsigned(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

std::optional<GUID> guidFromText(const std::string &text)
{
    // 8-4-4-4-12 hex digits.
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-')
        return std::nullopt;
    unsigned char bytes[16];
    std::size_t at = 0;
    // A dash is stepped over only at the positions already checked above; for example, after four
    // bytes `at` is 8, it lands on the '-' and moves to 9.
    for (unsigned char &byte : bytes) {
        if (text[at] == '-')
            ++at;
        const int high = hexValue(text[at]);
        const int low = hexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        byte = static_cast<unsigned char>(high * 16 + low);
        at += 2;
    }
    GUID guid{};
    // The first fields are built most significant byte first, the order in which toText prints
    // them with %08lx and %04x.
    guid.Data1 = DWORD(bytes[0]) << 24 | DWORD(bytes[1]) << 16 | DWORD(bytes[2]) << 8 | bytes[3];
    guid.Data2 = WORD(bytes[4] << 8 | bytes[5]);
    guid.Data3 = WORD(bytes[6] << 8 | bytes[7]);
    std::memcpy(guid.Data4, bytes + 8, 8);
    return guid;
}

GUID newGuid()
{
    // The generator is seeded once per process from random_device and then shared by every call.
    static std::mt19937_64 generator{std::random_device{}()};
    GUID guid{};
    const unsigned long long high = generator();
    const unsigned long long low = generator();
    guid.Data1 = DWORD(high >> 32);
    guid.Data2 = WORD(high >> 16);
    // Version 4, the variant of RFC 4122.
    guid.Data3 = WORD((high & 0x0fff) | 0x4000);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = BYTE(low >> (8 * i));
    // The top two bits of this byte become 10, and the other six stay random.
    guid.Data4[0] = BYTE((guid.Data4[0] & 0x3f) | 0x80);
    return guid;
}

} // namespace powermodel
