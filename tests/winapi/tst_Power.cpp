/*
 * Tests the simulated power-scheme functions against a model machine. On the first call a fresh
 * machine with three schemes is written to a state file, and later calls read it from there. The
 * tests cover buffer-size rules, reading and writing values and texts, activation, duplication,
 * deletion, access and forced failures, the text form that persists schemes, and binding through
 * LoadLibraryW and GetProcAddress. init enables the simulation afresh for each test and cleanup
 * disables it. schemesOutliveTheRun starts this same executable again with SV_POWER_LATER_RUN set,
 * so main runs laterRunChild over the state the parent left instead of the tests.
 */
#include "winapi/Core.h"
#include "winapi/PowerMachine.h"
#include "winapi/sim.h"
#include "winapi/win32.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// Lets GUID serve as a QTest data column type and as a QFETCH target.
Q_DECLARE_METATYPE(GUID)

// QCOMPARE prints GUIDs as their text.
char *toString(const GUID &guid)
{
    // QTest frees the returned string with delete[], which is why it is copied with qstrdup and
    // not returned from the temporary std::string.
    return qstrdup(powermodel::toText(guid).c_str());
}

namespace {

// The three schemes of a fresh machine under their display names;
// guidConstantsHaveTheirWindowsValues checks each against its text.
const GUID balanced = GUID_TYPICAL_POWER_SAVINGS;
const GUID highPerformance = GUID_MIN_POWER_SAVINGS;
const GUID powerSaver = GUID_MAX_POWER_SAVINGS;
// A GUID that the tests never give to any scheme or setting. It drives the not-found paths, and in
// textFormRoundTrips it names an active scheme that no scheme holds.
const GUID unknownScheme = sim::guid("0badc0de-0000-4000-8000-000000000001");

// The pair a value call needs; both pointers refer to the global GUID constants, so they stay
// valid for the whole run.
struct SettingId
{
    const GUID *subgroup;
    const GUID *setting;
};

// The four settings the program writes, by a short name.
SettingId settingId(const QString &name)
{
    // Only the first three names are matched; any other name, a misspelling included, falls
    // through to hibernate.
    if (name == QLatin1String("monitor"))
        return {&GUID_VIDEO_SUBGROUP, &GUID_VIDEO_POWERDOWN_TIMEOUT};
    if (name == QLatin1String("disk"))
        return {&GUID_DISK_SUBGROUP, &GUID_DISK_POWERDOWN_TIMEOUT};
    if (name == QLatin1String("standby"))
        return {&GUID_SLEEP_SUBGROUP, &GUID_STANDBY_TIMEOUT};
    return {&GUID_SLEEP_SUBGROUP, &GUID_HIBERNATE_TIMEOUT};
}

// Same order as the values column of freshMachineHasWindows10sSchemes, where each setting gives an
// AC then a DC entry.
const char *const settingNames[] = {"monitor", "disk", "standby", "hibernate"};

DWORD readValue(const GUID &scheme, const QString &setting, bool dc)
{
    const SettingId id = settingId(setting);
    // 0xdeadbeef is what the helper gives for a failed read, so a failure never passes for a real
    // value such as 0.
    DWORD value = 0xdeadbeef;
    const DWORD result =
        dc ? PowerReadDCValueIndex(nullptr, &scheme, id.subgroup, id.setting, &value)
           : PowerReadACValueIndex(nullptr, &scheme, id.subgroup, id.setting, &value);
    return result == ERROR_SUCCESS ? value : 0xdeadbeef;
}

// Returns the raw error code so tests can compare it with ERROR_SUCCESS or another error.
DWORD writeValue(const GUID &scheme, const QString &setting, bool dc, DWORD value)
{
    const SettingId id = settingId(setting);
    return dc ? PowerWriteDCValueIndex(nullptr, &scheme, id.subgroup, id.setting, value)
              : PowerWriteACValueIndex(nullptr, &scheme, id.subgroup, id.setting, value);
}

// The value the simulation has in force, which can differ from what any scheme stores until
// PowerSetActiveScheme runs.
DWORD applied(const QString &setting, bool dc)
{
    const SettingId id = settingId(setting);
    return sim::appliedPowerValue(*id.subgroup, *id.setting, dc);
}

// A marker that none of the names or descriptions in these tests equals, the empty text included.
const QString noText = QStringLiteral("(no text)");

// A scheme's name or description through the two calls: the size, then the text. noText
// when a call fails or the text is not null-terminated.
QString readText(const GUID &scheme, bool description)
{
    // Both functions share one signature, so a single pointer picks either.
    const auto read = description ? &PowerReadDescription : &PowerReadFriendlyName;
    DWORD size = 0;
    // The first call passes a null buffer and so only asks for the size in bytes.
    if (read(nullptr, &scheme, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return noText;
    std::vector<UCHAR> buffer(size);
    // The second call must report the same size and a whole, even number of bytes ending in a null
    // unit. For "Balanced", 8 units give 18 bytes, of which 16 are copied.
    if (read(nullptr, &scheme, nullptr, nullptr, buffer.data(), &size) != ERROR_SUCCESS ||
        size != buffer.size() || size < 2 || size % 2 != 0 || buffer[size - 1] != 0 ||
        buffer[size - 2] != 0)
        return noText;
    // size / 2 - 1 units leaves out the terminating null.
    std::u16string text(size / 2 - 1, u'\0');
    std::memcpy(&text[0], buffer.data(), size - 2);
    return QString::fromStdU16String(text);
}

// Canonical lowercase text of a GUID, the form guidConstantsHaveTheirWindowsValues checks.
QString text(const GUID &guid)
{
    return QString::fromStdString(powermodel::toText(guid));
}

QStringList texts(std::initializer_list<GUID> guids)
{
    QStringList out;
    for (const GUID &guid : guids)
        out << text(guid);
    return out;
}

// The schemes PowerEnumerate gives, index by index up to ERROR_NO_MORE_ITEMS; any other
// answer ends the list with it.
QStringList enumerated()
{
    QStringList out;
    for (ULONG index = 0;; ++index) {
        GUID scheme{};
        DWORD size = sizeof scheme;
        const DWORD result = PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, index,
                                            reinterpret_cast<UCHAR *>(&scheme), &size);
        // A success that reports a size other than 16 bytes also ends the list. Unless the code
        // was ERROR_NO_MORE_ITEMS, it appears as an "error" entry, so QCOMPARE shows it against
        // the expected list.
        if (result != ERROR_SUCCESS || size != sizeof scheme) {
            if (result != ERROR_NO_MORE_ITEMS)
                out << QStringLiteral("error %1, size %2").arg(result).arg(size);
            return out;
        }
        out << text(scheme);
    }
}

GUID active()
{
    GUID *scheme = nullptr;
    // A success that leaves the pointer null is treated as a failure too.
    if (PowerGetActiveScheme(nullptr, &scheme) != ERROR_SUCCESS || scheme == nullptr)
        return GUID{};
    // Copied out before the block is freed, because the tests count held blocks through
    // sim::heldLocalBlocks.
    const GUID out = *scheme;
    LocalFree(scheme);
    return out;
}

// The persisted schemes as the state file holds them: whether a call changed anything.
QString schemesText()
{
    // QJsonValue::toString gives an empty string when the key is missing or not a string, so a
    // machine not yet written down reads as empty.
    return winapi_detail::readState().value(QStringLiteral("powerSchemes")).toString();
}

// Each function named, called on the scheme with arguments under which it otherwise succeeds
// (as far as the scheme allows); what it hands out goes back. The two IsPwr…Allowed answer
// ERROR_SUCCESS for TRUE, ERROR_ACCESS_DENIED for FALSE.
DWORD call(const QByteArray &function, const GUID &scheme)
{
    // Each call uses the video subgroup and monitor time-out, a pair every fresh scheme holds.
    const GUID *subgroup = &GUID_VIDEO_SUBGROUP;
    const GUID *setting = &GUID_VIDEO_POWERDOWN_TIMEOUT;
    // sizeof text is 10 bytes: four units and the null, a valid text for both write functions.
    char16_t text[] = u"Mine";
    auto *textBytes = reinterpret_cast<UCHAR *>(text);
    // 512 bytes is far more than the longest fresh text (65 units with the null, 130 bytes) or a
    // 16-byte GUID, so no read fails for lack of room.
    UCHAR buffer[512];
    DWORD size = sizeof buffer;
    DWORD value = 0;
    GUID *out = nullptr;
    // Preset so that no branch can leave a stale success behind; an unknown name stops the run
    // through qFatal.
    DWORD result = 0xffffffff;
    if (function == "PowerGetActiveScheme")
        result = PowerGetActiveScheme(nullptr, &out);
    else if (function == "PowerSetActiveScheme")
        result = PowerSetActiveScheme(nullptr, &scheme);
    else if (function == "PowerEnumerate")
        result = PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, 0, buffer, &size);
    else if (function == "PowerReadFriendlyName")
        result = PowerReadFriendlyName(nullptr, &scheme, nullptr, nullptr, buffer, &size);
    else if (function == "PowerReadDescription")
        result = PowerReadDescription(nullptr, &scheme, nullptr, nullptr, buffer, &size);
    else if (function == "PowerWriteFriendlyName")
        result = PowerWriteFriendlyName(nullptr, &scheme, nullptr, nullptr, textBytes, sizeof text);
    else if (function == "PowerWriteDescription")
        result = PowerWriteDescription(nullptr, &scheme, nullptr, nullptr, textBytes, sizeof text);
    else if (function == "PowerReadACValueIndex")
        result = PowerReadACValueIndex(nullptr, &scheme, subgroup, setting, &value);
    else if (function == "PowerReadDCValueIndex")
        result = PowerReadDCValueIndex(nullptr, &scheme, subgroup, setting, &value);
    else if (function == "PowerWriteACValueIndex")
        result = PowerWriteACValueIndex(nullptr, &scheme, subgroup, setting, 42);
    else if (function == "PowerWriteDCValueIndex")
        result = PowerWriteDCValueIndex(nullptr, &scheme, subgroup, setting, 42);
    else if (function == "PowerDuplicateScheme")
        result = PowerDuplicateScheme(nullptr, &scheme, &out);
    else if (function == "PowerDeleteScheme")
        result = PowerDeleteScheme(nullptr, &scheme);
    else if (function == "PowerSettingAccessCheck")
        result = PowerSettingAccessCheck(ACCESS_CREATE_SCHEME, nullptr);
    else if (function == "IsPwrShutdownAllowed")
        result = IsPwrShutdownAllowed() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    else if (function == "IsPwrHibernateAllowed")
        result = IsPwrHibernateAllowed() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
    else
        qFatal("call: no function %s", function.constData());
    // Only PowerGetActiveScheme and PowerDuplicateScheme set out. Freeing it here is what lets the
    // tests compare block counts before and after call.
    if (out != nullptr)
        LocalFree(out);
    return result;
}

// All sixteen functions, in the order everyFunctionCanBeMadeToFail also calls them after the
// failing one.
const char *const allFunctions[] = {
    "PowerGetActiveScheme",   "PowerSetActiveScheme",    "PowerEnumerate",
    "PowerReadFriendlyName",  "PowerReadDescription",    "PowerWriteFriendlyName",
    "PowerWriteDescription",  "PowerReadACValueIndex",   "PowerReadDCValueIndex",
    "PowerWriteACValueIndex", "PowerWriteDCValueIndex",  "PowerDuplicateScheme",
    "PowerDeleteScheme",      "PowerSettingAccessCheck", "IsPwrShutdownAllowed",
    "IsPwrHibernateAllowed"};

// The functions that take a scheme.
const char *const schemeFunctions[] = {
    "PowerSetActiveScheme",   "PowerReadFriendlyName",  "PowerReadDescription",
    "PowerWriteFriendlyName", "PowerWriteDescription",  "PowerReadACValueIndex",
    "PowerReadDCValueIndex",  "PowerWriteACValueIndex", "PowerWriteDCValueIndex",
    "PowerDuplicateScheme",   "PowerDeleteScheme"};

// The functions that change a scheme or make one. Deleting one needs no access: whoever made
// it may remove it.
const char *const writingFunctions[] = {"PowerWriteFriendlyName", "PowerWriteDescription",
                                        "PowerWriteACValueIndex", "PowerWriteDCValueIndex",
                                        "PowerDuplicateScheme"};

// The child of schemesOutliveTheRun: a later run on the machine this one left. It reports the
// schemes it finds, then makes Power saver active and renames it.
int laterRunChild()
{
    // The same test mode as the parent's initTestCase, so both processes resolve the same standard
    // paths.
    QStandardPaths::setTestModeEnabled(true);
    // Keeps the parent's state instead of starting fresh the way sim::enable does.
    sim::enableKeepingState();
    // Each printed line must match the parent's expected text exactly, spaces and newlines
    // included.
    std::printf("active %s\n", powermodel::toText(active()).c_str());
    for (const QString &id : enumerated()) {
        // Parses the canonical text that enumerated produced back into the GUID.
        const GUID scheme = sim::guid(qPrintable(id));
        std::printf("scheme %s %s %u %u\n", qPrintable(id), qPrintable(readText(scheme, false)),
                    unsigned(readValue(scheme, "monitor", false)),
                    unsigned(readValue(scheme, "monitor", true)));
    }
    // With the parent's copy active, the AC monitor value in force is the 61 the parent wrote to
    // it.
    std::printf("applied %u\n", unsigned(applied("monitor", false)));
    char16_t name[] = u"Later";
    // && skips the rename if the activation fails, and either failure gives exit code 1, which the
    // parent checks.
    const bool changed =
        PowerSetActiveScheme(nullptr, &powerSaver) == ERROR_SUCCESS &&
        PowerWriteFriendlyName(nullptr, &powerSaver, nullptr, nullptr,
                               reinterpret_cast<UCHAR *>(name), sizeof name) == ERROR_SUCCESS;
    // Flushes stdout before returning, so the parent can read every printed line.
    std::fflush(stdout);
    return changed ? 0 : 1;
}

} // namespace

// QTest runs each private slot in turn, with its _data slot supplying rows, between init and
// cleanup.
class TestPower : public QObject
{
    Q_OBJECT

private slots:
    // Test mode keeps the state file out of the user's real standard paths.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test starts on a freshly enabled simulation; schemesOutliveTheRun shows that enable
    // forgets state that enableKeepingState would keep.
    void init() { sim::enable(); }
    void cleanup() { sim::disable(); }

    void guidConstantsHaveTheirWindowsValues_data()
    {
        QTest::addColumn<GUID>("constant");
        QTest::addColumn<QString>("text");
        QTest::newRow("Balanced") << balanced << "381b4222-f694-41f0-9685-ff5bb260df2e";
        QTest::newRow("High performance")
            << highPerformance << "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
        QTest::newRow("Power saver") << powerSaver << "a1841308-3541-4fab-bc81-f71556f20b4a";
        QTest::newRow("video subgroup")
            << GUID_VIDEO_SUBGROUP << "7516b95f-f776-4464-8c53-06167f40cc99";
        QTest::newRow("monitor time-out")
            << GUID_VIDEO_POWERDOWN_TIMEOUT << "3c0bc021-c8a8-4e07-a973-6b14cbcb2b7e";
        QTest::newRow("disk subgroup")
            << GUID_DISK_SUBGROUP << "0012ee47-9041-4b5d-9b77-535fba8b1442";
        QTest::newRow("disk time-out")
            << GUID_DISK_POWERDOWN_TIMEOUT << "6738e2c4-e8a5-4a42-b16a-e040e769756e";
        QTest::newRow("sleep subgroup")
            << GUID_SLEEP_SUBGROUP << "238c9fa8-0aad-41ed-83f4-97be242c8f20";
        QTest::newRow("standby time-out")
            << GUID_STANDBY_TIMEOUT << "29f6c1db-86da-48c5-9fdb-f2b67b1f44da";
        QTest::newRow("hibernate time-out")
            << GUID_HIBERNATE_TIMEOUT << "9d7815a6-7ee4-497e-8888-515a05f02364";
    }
    // Each constant must print as its text and parse back from it.
    void guidConstantsHaveTheirWindowsValues()
    {
        QFETCH(GUID, constant);
        QFETCH(QString, text);
        QCOMPARE(::text(constant), text);
        // sim::guid parses the same text back to the constant.
        QCOMPARE(sim::guid(qPrintable(text)), constant);
        // Upper case and braces-free text read the same; anything else is no GUID.
        QCOMPARE(powermodel::guidFromText(text.toUpper().toStdString()).value_or(GUID{}), constant);
        QVERIFY(!powermodel::guidFromText("{" + text.toStdString() + "}"));
        // 35 characters is one short of a GUID's 36.
        QVERIFY(!powermodel::guidFromText(text.left(35).toStdString()));
        // The right length, but 'g' is not a hex digit.
        QVERIFY(!powermodel::guidFromText(text.left(35).toStdString() + "g"));
        // Text that sim::guid cannot read gives GUID{}.
        QCOMPARE(sim::guid("not a guid"), GUID{});
    }

    // The first call writes the machine down, so every later run sees the same.
    void freshMachineIsWrittenDownAtOnce()
    {
        // The check assumes no state file exists yet, so it passes only when enable leaves none
        // behind.
        QVERIFY(!QFile::exists(winapi_detail::stateFilePath()));
        // Reading the active scheme is the first call, and the one that writes the file.
        QCOMPARE(active(), balanced);
        QVERIFY(QFile::exists(winapi_detail::stateFilePath()));
        QVERIFY(!schemesText().isEmpty());
        QCOMPARE(sim::activePowerScheme(), balanced);
        QCOMPARE(enumerated(), texts({balanced, highPerformance, powerSaver}));
        // The sim view agrees with what the API enumerates.
        QCOMPARE(sim::powerSchemes().size(), std::size_t(3));
    }

    void freshMachineHasWindows10sSchemes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<GUID>("scheme");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        // Monitor, disk, standby and hibernate, each AC then DC, in seconds.
        QTest::addColumn<QList<DWORD>>("values");
        // Index is the scheme's place in PowerEnumerate's order; values are the four settings, AC
        // then DC, each in seconds.
        QTest::newRow("Balanced")
            << 0 << balanced << "Balanced"
            << "Balances performance with energy use on hardware that can do so."
            << QList<DWORD>{600, 300, 1200, 600, 1800, 900, 10800, 10800};
        QTest::newRow("High performance") << 1 << highPerformance << "High performance"
                                          << "Favours performance, at the cost of more energy."
                                          << QList<DWORD>{900, 600, 1200, 1200, 0, 3600, 0, 10800};
        QTest::newRow("Power saver") << 2 << powerSaver << "Power saver"
                                     << "Saves energy by lowering performance where it can."
                                     << QList<DWORD>{300, 120, 1200, 600, 900, 600, 10800, 10800};
    }
    void freshMachineHasWindows10sSchemes()
    {
        QFETCH(int, index);
        QFETCH(GUID, scheme);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QList<DWORD>, values);
        // Checks position as well as membership, so the enumeration order is fixed.
        QCOMPARE(enumerated().value(index), text(scheme));
        QCOMPARE(readText(scheme, false), name);
        QCOMPARE(readText(scheme, true), description);
        // read holds what the scheme stores, inForce what the simulation applies, both in
        // settingNames order with AC before DC.
        QList<DWORD> read;
        QList<DWORD> inForce;
        for (const char *setting : settingNames) {
            for (bool dc : {false, true}) {
                read << readValue(scheme, setting, dc);
                inForce << applied(setting, dc);
            }
        }
        // Fails if any of the eight stored values differs from the table.
        QCOMPARE(read, values);
        // Only Balanced, the active scheme, is in force.
        if (scheme == balanced)
            QCOMPARE(inForce, values);
        else
            QVERIFY(inForce != values);

        // The sim view lists the schemes in the same order as PowerEnumerate.
        const sim::PowerScheme s = sim::powerSchemes().at(std::size_t(index));
        QCOMPARE(s.guid, scheme);
        QCOMPARE(QString::fromStdU16String(s.name), name);
        QCOMPARE(QString::fromStdU16String(s.description), description);
    }

    void activeSchemeIsALocalBlock()
    {
        // A baseline, not zero, so blocks still held by earlier code do not count.
        const int before = sim::heldLocalBlocks();
        GUID *scheme = nullptr;
        QCOMPARE(PowerGetActiveScheme(nullptr, &scheme), DWORD(ERROR_SUCCESS));
        QVERIFY(scheme != nullptr);
        QCOMPARE(*scheme, balanced);
        QCOMPARE(sim::heldLocalBlocks(), before + 1);
        // LocalFree gives back null when the block is freed.
        QCOMPARE(LocalFree(scheme), HLOCAL(nullptr));
        QCOMPARE(sim::heldLocalBlocks(), before);
        // Every call its own block.
        GUID *first = nullptr;
        GUID *second = nullptr;
        QCOMPARE(PowerGetActiveScheme(nullptr, &first), DWORD(ERROR_SUCCESS));
        QCOMPARE(PowerGetActiveScheme(nullptr, &second), DWORD(ERROR_SUCCESS));
        // Two calls never share a block; each must be freed.
        QVERIFY(first != second);
        QCOMPARE(sim::heldLocalBlocks(), before + 2);
        LocalFree(first);
        LocalFree(second);
        QCOMPARE(sim::heldLocalBlocks(), before);

        // A null out pointer is rejected and allocates nothing.
        QCOMPARE(PowerGetActiveScheme(nullptr, nullptr), DWORD(ERROR_INVALID_PARAMETER));
        QCOMPARE(sim::heldLocalBlocks(), before);
    }

    // PowerEnumerate, PowerReadFriendlyName and PowerReadDescription answer alike: a null
    // buffer asks for the size in bytes, a buffer too small gets ERROR_MORE_DATA and the size,
    // and nothing is written past the size given.
    void buffersFollowTheSizeRules_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("nullBuffer");
        // Negative slack makes the given size smaller than needed; with a null buffer the given
        // size must not matter.
        QTest::addColumn<int>("slack"); // bytes given beyond the size needed
        QTest::addColumn<DWORD>("result");
        for (const char *function :
             {"PowerEnumerate", "PowerReadFriendlyName", "PowerReadDescription"}) {
            // Row names come from addRow's printf-style format, one row per function and case.
            QTest::addRow("%s, null buffer", function)
                << function << true << 0 << DWORD(ERROR_SUCCESS);
            // A null buffer with a non-zero size still only asks for the size.
            QTest::addRow("%s, null buffer and a size", function)
                << function << true << 100 << DWORD(ERROR_SUCCESS);
            // One byte short of a text leaves an odd size; one unit short takes two bytes away.
            QTest::addRow("%s, one byte short", function)
                << function << false << -1 << DWORD(ERROR_MORE_DATA);
            QTest::addRow("%s, one unit short", function)
                << function << false << -2 << DWORD(ERROR_MORE_DATA);
            QTest::addRow("%s, exact", function) << function << false << 0 << DWORD(ERROR_SUCCESS);
            QTest::addRow("%s, larger", function)
                << function << false << 10 << DWORD(ERROR_SUCCESS);
        }
        // A GUID needs 16 bytes, so slack -16 gives a real buffer with size 0.
        QTest::newRow("PowerEnumerate, empty buffer")
            << "PowerEnumerate" << false << -16 << DWORD(ERROR_MORE_DATA);
    }
    void buffersFollowTheSizeRules()
    {
        QFETCH(QString, function);
        QFETCH(bool, nullBuffer);
        QFETCH(int, slack);
        QFETCH(DWORD, result);
        // High performance: neither the first scheme nor the active one.
        const GUID scheme = highPerformance;
        // The bytes a successful call must write: High performance's GUID, which is index 1, or
        // its text with the null, for example 17 units or 34 bytes for "High performance".
        QByteArray expected;
        if (function == QLatin1String("PowerEnumerate")) {
            expected = QByteArray(reinterpret_cast<const char *>(&scheme), sizeof scheme);
        } else {
            const QString text =
                function == QLatin1String("PowerReadFriendlyName")
                    ? QStringLiteral("High performance")
                    : QStringLiteral("Favours performance, at the cost of more energy.");
            expected = QByteArray(reinterpret_cast<const char *>(text.utf16()),
                                  (text.size() + 1) * 2); // with its null
        }
        // Every case goes through one lambda so all three functions meet the same checks.
        const auto call = [&](UCHAR *buffer, DWORD *size) {
            if (function == QLatin1String("PowerEnumerate"))
                return PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, 1, buffer, size);
            if (function == QLatin1String("PowerReadFriendlyName"))
                return PowerReadFriendlyName(nullptr, &scheme, nullptr, nullptr, buffer, size);
            return PowerReadDescription(nullptr, &scheme, nullptr, nullptr, buffer, size);
        };
        const DWORD given = DWORD(expected.size() + slack);
        // 64 extra bytes of 0xab after the given size show any write past what the caller allowed.
        std::vector<UCHAR> buffer(given + 64, 0xab);
        DWORD size = given;
        QCOMPARE(call(nullBuffer ? nullptr : buffer.data(), &size), result);
        // Every row, failures included, must report the exact size needed.
        QCOMPARE(size, DWORD(expected.size()));
        std::size_t untouchedFrom = 0; // a null buffer: nothing is written anywhere
        // On success, everything after the written bytes must stay untouched.
        if (!nullBuffer && result == ERROR_SUCCESS) {
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.data()), expected.size()),
                     expected);
            untouchedFrom = std::size_t(expected.size());
        } else if (!nullBuffer) {
            // When the buffer is too small, bytes within the given size may change but nothing
            // past it may.
            untouchedFrom = given; // too small: nothing past the size given
        }
        // Finds the first changed byte at or after untouchedFrom; it must be the end of the
        // buffer.
        const auto touched = std::find_if(buffer.begin() + std::ptrdiff_t(untouchedFrom),
                                          buffer.end(), [](UCHAR b) { return b != 0xab; });
        QCOMPARE(touched - buffer.begin(), std::ptrdiff_t(buffer.size()));
        // Without a size there is nothing to answer in.
        QCOMPARE(call(buffer.data(), nullptr), DWORD(ERROR_INVALID_PARAMETER));
    }

    // Index by index, each on its own, until ERROR_NO_MORE_ITEMS; the caller stops when it likes.
    void enumerationGoesIndexByIndex()
    {
        // enumerated needs this code to end its loop without adding an error entry.
        static_assert(ERROR_NO_MORE_ITEMS == 259, "Windows' value");
        GUID scheme{};
        DWORD size = sizeof scheme;
        // Any index can be asked for directly, without walking the earlier ones.
        QCOMPARE(PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, 2,
                                reinterpret_cast<UCHAR *>(&scheme), &size),
                 DWORD(ERROR_SUCCESS));
        QCOMPARE(scheme, powerSaver);
        // Index 3 is just past the last of three schemes; 1000 is far past it.
        for (ULONG past : {3u, 4u, 1000u}) {
            size = sizeof scheme;
            QCOMPARE(PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SCHEME, past,
                                    reinterpret_cast<UCHAR *>(&scheme), &size),
                     DWORD(ERROR_NO_MORE_ITEMS));
        }
        // Only the schemes are enumerated.
        size = sizeof scheme;
        // Only ACCESS_SCHEME is accepted; asking for subgroups is an invalid parameter.
        QCOMPARE(PowerEnumerate(nullptr, nullptr, nullptr, ACCESS_SUBGROUP, 0,
                                reinterpret_cast<UCHAR *>(&scheme), &size),
                 DWORD(ERROR_INVALID_PARAMETER));
    }

    void schemesSetByTest()
    {
        // Two GUIDs made up for this test; neither occurs on a fresh machine.
        const GUID own = sim::guid("11111111-2222-4333-8444-555555555555");
        const GUID plain = sim::guid("66666666-7777-4888-9999-aaaaaaaaaaaa");
        // makePowerScheme's four numbers are monitor, disk, standby and hibernate, in settingNames
        // order, the same for AC and DC; the last argument of setPowerSchemes names the active
        // scheme.
        sim::setPowerSchemes({sim::makePowerScheme(own, u"Solvane", 60, 120, 180, 240),
                              sim::makePowerScheme(plain, u"Plain", 1, 2, 3, 4)},
                             plain);
        // In the order given, not sorted.
        QCOMPARE(enumerated(), texts({own, plain}));
        // The active scheme is the one named, not the first in the list.
        QCOMPARE(active(), plain);
        QCOMPARE(sim::activePowerScheme(), plain);
        QCOMPARE(readText(own, false), QStringLiteral("Solvane"));
        QCOMPARE(readText(plain, false), QStringLiteral("Plain"));
        // An empty description reads back as an empty string, not noText: the size is 2 bytes,
        // just the null.
        QCOMPARE(readText(plain, true), QString());
        // The same time on AC and DC; the active scheme's in force.
        const QList<DWORD> ownValues{60, 120, 180, 240};
        // The in-force values follow plain because it is the active scheme.
        const QList<DWORD> plainValues{1, 2, 3, 4};
        for (int i = 0; i < 4; ++i) {
            for (bool dc : {false, true}) {
                QCOMPARE(readValue(own, settingNames[i], dc), ownValues[i]);
                QCOMPARE(readValue(plain, settingNames[i], dc), plainValues[i]);
                QCOMPARE(applied(settingNames[i], dc), plainValues[i]);
            }
        }
        // The sim view returns the schemes just as they were given.
        const std::vector<sim::PowerScheme> schemes = sim::powerSchemes();
        QCOMPARE(schemes.size(), std::size_t(2));
        QCOMPARE(schemes[0].guid, own);
        QVERIFY(schemes[0].name == u"Solvane");
        QVERIFY(schemes[1].description.empty());
        // A setting the active scheme lacks is in force as none.
        sim::setPowerSchemes({{plain, u"Bare", u"", {}}}, plain);
        // 0xffffffff is what the simulation reports as in force for a setting the active scheme
        // does not have.
        QCOMPARE(applied("monitor", false), DWORD(0xffffffff));
    }

    void unknownSchemeIsNotFound_data()
    {
        QTest::addColumn<QByteArray>("function");
        for (const char *function : schemeFunctions)
            QTest::newRow(function) << QByteArray(function);
    }
    // Each scheme function, given a GUID no scheme has, fails with ERROR_FILE_NOT_FOUND.
    void unknownSchemeIsNotFound()
    {
        QFETCH(QByteArray, function);
        // Writing the machine down first means before holds its full text, so an unchanged text
        // shows the call wrote nothing.
        active(); // the machine written down
        const QString before = schemesText();
        const int blocks = sim::heldLocalBlocks();
        QCOMPARE(call(function, unknownScheme), DWORD(ERROR_FILE_NOT_FOUND));
        QCOMPARE(schemesText(), before);
        // Even PowerDuplicateScheme, failing, allocates no block.
        QCOMPARE(sim::heldLocalBlocks(), blocks);
        QCOMPARE(active(), balanced);
    }

    void unknownSettingIsNotFound_data()
    {
        QTest::addColumn<bool>("dc");
        QTest::newRow("AC") << false;
        QTest::newRow("DC") << true;
    }
    void unknownSettingIsNotFound()
    {
        QFETCH(bool, dc);
        // Both reads share a signature, so a pointer covers AC and DC.
        const auto read = dc ? &PowerReadDCValueIndex : &PowerReadACValueIndex;
        DWORD value = 7;
        // A subgroup and setting of the wrong pair, and a GUID that is no setting at all.
        QCOMPARE(
            read(nullptr, &balanced, &GUID_DISK_SUBGROUP, &GUID_VIDEO_POWERDOWN_TIMEOUT, &value),
            DWORD(ERROR_FILE_NOT_FOUND));
        // unknownScheme used as a setting is one the scheme lacks.
        QCOMPARE(read(nullptr, &balanced, &GUID_VIDEO_SUBGROUP, &unknownScheme, &value),
                 DWORD(ERROR_FILE_NOT_FOUND));
        // Failed reads leave the caller's value as it was.
        QCOMPARE(value, DWORD(7));
        // A missing subgroup or out pointer is an invalid parameter, not a setting that was not
        // found.
        QCOMPARE(read(nullptr, &balanced, nullptr, &GUID_VIDEO_POWERDOWN_TIMEOUT, &value),
                 DWORD(ERROR_INVALID_PARAMETER));
        QCOMPARE(
            read(nullptr, &balanced, &GUID_VIDEO_SUBGROUP, &GUID_VIDEO_POWERDOWN_TIMEOUT, nullptr),
            DWORD(ERROR_INVALID_PARAMETER));
        // Texts are kept for the schemes only, not for their subgroups and settings.
        DWORD size = 0;
        // A subgroup given to the text reads makes them fail, because only schemes have texts.
        QCOMPARE(PowerReadFriendlyName(nullptr, &balanced, &GUID_VIDEO_SUBGROUP, nullptr, nullptr,
                                       &size),
                 DWORD(ERROR_FILE_NOT_FOUND));
        QCOMPARE(PowerReadDescription(nullptr, &balanced, &GUID_VIDEO_SUBGROUP,
                                      &GUID_VIDEO_POWERDOWN_TIMEOUT, nullptr, &size),
                 DWORD(ERROR_FILE_NOT_FOUND));
    }

    // What is written to a scheme stays in it and in the state file, but is in force only once
    // PowerSetActiveScheme makes that scheme active, even when it is already.
    void writtenValuesAreInForceOnlyAfterActivation_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("dc");
        QTest::addColumn<GUID>("scheme");
        for (const char *setting : settingNames) {
            for (bool dc : {false, true}) {
                // Sixteen rows: four settings, two power sources, and either the active scheme or
                // Power saver, which is not active.
                QTest::addRow("%s %s, the active scheme", setting, dc ? "DC" : "AC")
                    << setting << dc << balanced;
                QTest::addRow("%s %s, another scheme", setting, dc ? "DC" : "AC")
                    << setting << dc << powerSaver;
            }
        }
    }
    void writtenValuesAreInForceOnlyAfterActivation()
    {
        QFETCH(QString, setting);
        QFETCH(bool, dc);
        QFETCH(GUID, scheme);
        // Taken before the write, so the check after it shows the write alone did not change what
        // is in force.
        const DWORD inForce = applied(setting, dc);
        // The other power source's value, which the write must not touch.
        const DWORD other = readValue(scheme, setting, !dc);
        QCOMPARE(writeValue(scheme, setting, dc, 4321), DWORD(ERROR_SUCCESS));
        QCOMPARE(readValue(scheme, setting, dc), DWORD(4321));
        QCOMPARE(readValue(scheme, setting, !dc), other); // the other power source keeps its own
        // 4321 appears nowhere on a fresh machine, so any equal value in High performance would
        // mean the write reached it.
        QVERIFY(readValue(highPerformance, setting, dc) != 4321); // nor does another scheme
        // This holds for the Balanced rows too, where the scheme written to is already active.
        QCOMPARE(applied(setting, dc), inForce);
        QCOMPARE(sim::activePowerScheme(), balanced);

        // Activation puts the whole scheme in force, so both sources take its values.
        QCOMPARE(PowerSetActiveScheme(nullptr, &scheme), DWORD(ERROR_SUCCESS));
        QCOMPARE(active(), scheme);
        QCOMPARE(applied(setting, dc), DWORD(4321));
        QCOMPARE(applied(setting, !dc), other);
        // Another scheme made active puts its own values in force.
        QCOMPARE(PowerSetActiveScheme(nullptr, &highPerformance), DWORD(ERROR_SUCCESS));
        // High performance's own values replace the ones just applied.
        QCOMPARE(applied(setting, dc), readValue(highPerformance, setting, dc));
    }

    // A setting the scheme has no value for gets one of its own.
    void writingAnAbsentSettingAddsIt()
    {
        const GUID bare = sim::guid("12345678-1234-4234-8234-123456789abc");
        // A scheme with no settings, made active.
        sim::setPowerSchemes({{bare, u"Bare", u"", {}}}, bare);
        // The disk setting is absent, so the read fails and the helper gives 0xdeadbeef.
        QCOMPARE(readValue(bare, "disk", false), DWORD(0xdeadbeef));
        QCOMPARE(writeValue(bare, "disk", false, 99), DWORD(ERROR_SUCCESS));
        QCOMPARE(readValue(bare, "disk", false), DWORD(99));
        // A DC write to a setting that already has an AC value fills that same entry and adds no
        // second one.
        QCOMPARE(writeValue(bare, "disk", true, 77), DWORD(ERROR_SUCCESS));
        QCOMPARE(readValue(bare, "disk", false), DWORD(99));
        QCOMPARE(readValue(bare, "disk", true), DWORD(77));
        // One entry holds both the AC 99 and the DC 77.
        QCOMPARE(sim::powerSchemes().front().settings.size(), std::size_t(1));
        // Activating the bare scheme puts the added value in force.
        QCOMPARE(PowerSetActiveScheme(nullptr, &bare), DWORD(ERROR_SUCCESS));
        QCOMPARE(applied("disk", true), DWORD(77));
    }

    void activation()
    {
        // Power saver's monitor values on a fresh machine are 300 on AC and 120 on DC.
        QCOMPARE(PowerSetActiveScheme(nullptr, &powerSaver), DWORD(ERROR_SUCCESS));
        QCOMPARE(sim::activePowerScheme(), powerSaver);
        QCOMPARE(active(), powerSaver);
        QCOMPARE(applied("monitor", false), DWORD(300));
        QCOMPARE(applied("monitor", true), DWORD(120));

        // A failed activation leaves the active scheme and its values in force as they were.
        QCOMPARE(PowerSetActiveScheme(nullptr, &unknownScheme), DWORD(ERROR_FILE_NOT_FOUND));
        // A null scheme is treated as not found, not as an invalid parameter.
        QCOMPARE(PowerSetActiveScheme(nullptr, nullptr), DWORD(ERROR_FILE_NOT_FOUND));
        QCOMPARE(sim::activePowerScheme(), powerSaver);
        QCOMPARE(applied("monitor", false), DWORD(300));
    }

    void deletion()
    {
        // Windows refuses to delete the active scheme.
        QCOMPARE(PowerDeleteScheme(nullptr, &balanced), DWORD(ERROR_ACCESS_DENIED));
        // The refused call leaves all three schemes in their order.
        QCOMPARE(enumerated(), texts({balanced, highPerformance, powerSaver}));
        QCOMPARE(PowerDeleteScheme(nullptr, &highPerformance), DWORD(ERROR_SUCCESS));
        QCOMPARE(enumerated(), texts({balanced, powerSaver}));
        // Deleting the same scheme twice: the second call finds nothing.
        QCOMPARE(PowerDeleteScheme(nullptr, &highPerformance), DWORD(ERROR_FILE_NOT_FOUND));
        // Reading the deleted scheme fails, so readText gives noText.
        QCOMPARE(readText(highPerformance, false), noText);
        QCOMPARE(sim::powerSchemes().size(), std::size_t(2));
        // Once another is active, the first can go too.
        QCOMPARE(PowerSetActiveScheme(nullptr, &powerSaver), DWORD(ERROR_SUCCESS));
        // Balanced can go now that Power saver is active.
        QCOMPARE(PowerDeleteScheme(nullptr, &balanced), DWORD(ERROR_SUCCESS));
        QCOMPARE(enumerated(), texts({powerSaver}));
        // The one scheme left is the active one and so cannot be deleted.
        QCOMPARE(PowerDeleteScheme(nullptr, &powerSaver), DWORD(ERROR_ACCESS_DENIED));
    }

    // A null destination: the copy's GUID comes in a block of LocalAlloc's.
    void duplicateKeepsEverythingButTheGuid_data()
    {
        QTest::addColumn<GUID>("source");
        QTest::newRow("Balanced, the active scheme") << balanced;
        QTest::newRow("High performance") << highPerformance;
        QTest::newRow("Power saver") << powerSaver;
    }
    void duplicateKeepsEverythingButTheGuid()
    {
        QFETCH(GUID, source);
        const int blocks = sim::heldLocalBlocks();
        GUID *copy = nullptr;
        // copy is null going in, so the new GUID comes back in a LocalAlloc block.
        QCOMPARE(PowerDuplicateScheme(nullptr, &source, &copy), DWORD(ERROR_SUCCESS));
        QVERIFY(copy != nullptr);
        QCOMPARE(sim::heldLocalBlocks(), blocks + 1);
        // Copied before freeing, so the block count returns to the baseline.
        const GUID made = *copy;
        QCOMPARE(LocalFree(copy), HLOCAL(nullptr));
        QCOMPARE(sim::heldLocalBlocks(), blocks);

        // A new random GUID (version 4, the variant of RFC 4122), enumerated last.
        QCOMPARE(made.Data3 >> 12, 4);
        // Data3's top nibble is the version (4); the top two bits of Data4[0] are 10 for the RFC
        // 4122 variant.
        QCOMPARE(made.Data4[0] & 0xc0, 0x80);
        // The copy is added after the three fresh schemes.
        QCOMPARE(enumerated(), texts({balanced, highPerformance, powerSaver, made}));
        QCOMPARE(readText(made, false), readText(source, false));
        QCOMPARE(readText(made, true), readText(source, true));
        for (const char *setting : settingNames) {
            for (bool dc : {false, true})
                QCOMPARE(readValue(made, setting, dc), readValue(source, setting, dc));
        }
        // Making it is no activation.
        QCOMPARE(active(), balanced);

        // The copy is a scheme of its own: changing it leaves the source alone.
        char16_t name[] = u"Copy";
        // Renaming the copy must leave the source's name alone.
        QCOMPARE(PowerWriteFriendlyName(nullptr, &made, nullptr, nullptr,
                                        reinterpret_cast<UCHAR *>(name), sizeof name),
                 DWORD(ERROR_SUCCESS));
        const DWORD monitor = readValue(source, "monitor", false);
        // One more than the source's value, so the two must now differ.
        QCOMPARE(writeValue(made, "monitor", false, monitor + 1), DWORD(ERROR_SUCCESS));
        QCOMPARE(readText(made, false), QStringLiteral("Copy"));
        QVERIFY(readText(source, false) != QStringLiteral("Copy"));
        QCOMPARE(readValue(source, "monitor", false), monitor);

        // A second copy has a GUID of its own.
        GUID *second = nullptr;
        // A second copy of the same source gets a GUID different from the first copy's.
        QCOMPARE(PowerDuplicateScheme(nullptr, &source, &second), DWORD(ERROR_SUCCESS));
        QVERIFY(*second != made);
        LocalFree(second);
        QCOMPARE(sim::heldLocalBlocks(), blocks);
        // Five schemes: the three fresh ones and two copies.
        QCOMPARE(enumerated().size(), 5);

        // A null out pointer adds no scheme, so the count stays at 5.
        QCOMPARE(PowerDuplicateScheme(nullptr, &source, nullptr), DWORD(ERROR_INVALID_PARAMETER));
        QCOMPARE(enumerated().size(), 5);

        // A GUID of the caller's names the copy, unless a scheme has it already.
        GUID wanted = sim::guid("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0");
        // A non-null *given asks for that GUID: no block is allocated and the pointer comes back
        // unchanged.
        GUID *given = &wanted;
        QCOMPARE(PowerDuplicateScheme(nullptr, &source, &given), DWORD(ERROR_SUCCESS));
        QCOMPARE(given, &wanted);
        QCOMPARE(readText(wanted, false), readText(source, false));
        // That GUID is now taken, so a second copy with it fails with ERROR_ALREADY_EXISTS and the
        // count stays 6.
        QCOMPARE(PowerDuplicateScheme(nullptr, &source, &given), DWORD(ERROR_ALREADY_EXISTS));
        QCOMPARE(sim::heldLocalBlocks(), blocks);
        QCOMPARE(enumerated().size(), 6);
    }

    // Deleting a scheme needs no access, so the program can remove its own at exit.
    void deletingNeedsNoAccess()
    {
        // With access off, writing and copying are refused, yet deleting still succeeds.
        sim::setPowerSchemeAccess(false);
        QCOMPARE(PowerDeleteScheme(nullptr, &powerSaver), DWORD(ERROR_SUCCESS));
        QCOMPARE(enumerated().size(), 2);
    }

    // A text is null-terminated UTF-16 within the size in bytes; what follows the null counts
    // not, and a text the size cuts off ends there.
    void writtenTextsReadBack_data()
    {
        // Which text is written: the name or the description.
        QTest::addColumn<bool>("description");
        // A literal "\0" would end the string when the char literal is turned into a QString,
        // hence \x1.
        QTest::addColumn<QString>("given"); // \x1 stands for the null
        // The size passed in bytes, which may stop short of the text or cut a unit in half.
        QTest::addColumn<int>("size");
        QTest::addColumn<DWORD>("result");
        QTest::addColumn<QString>("read");
        for (bool description : {false, true}) {
            const char *which = description ? "description" : "name";
            // "Mine" plus its null is 5 units, 10 bytes.
            QTest::addRow("%s, with its null", which)
                << description << "Mine\x1" << 10 << DWORD(ERROR_SUCCESS) << "Mine";
            // 16 bytes cover "Mine", its null and "xyz"; only what comes before the null counts.
            QTest::addRow("%s, more after the null", which)
                << description << "Mine\x1xyz" << 16 << DWORD(ERROR_SUCCESS) << "Mine";
            // 8 bytes hold "Mine" with no null; the text simply ends at the size.
            QTest::addRow("%s, no null within the size", which)
                << description << "Mine" << 8 << DWORD(ERROR_SUCCESS) << "Mine";
            // 4 bytes are 2 units, so only "Mi" is kept.
            QTest::addRow("%s, cut off by the size", which)
                << description << "Mine\x1" << 4 << DWORD(ERROR_SUCCESS) << "Mi";
            // 5 bytes are rounded down to 2 whole units.
            QTest::addRow("%s, odd size", which)
                << description << "Mine\x1" << 5 << DWORD(ERROR_SUCCESS) << "Mi";
            QTest::addRow("%s, empty", which)
                << description << "\x1" << 2 << DWORD(ERROR_SUCCESS) << "";
            // The first character is a four-byte UTF-8 sequence, so it takes two UTF-16 units;
            // with " Plug" and the null that makes 8 units, 16 bytes.
            QTest::addRow("%s, beyond the BMP", which)
                << description << QString::fromUtf8("\xf0\x9f\x94\x8c Plug\x1") << 16
                << DWORD(ERROR_SUCCESS) << QString::fromUtf8("\xf0\x9f\x94\x8c Plug");
            // 1 byte is less than one unit, so the call fails.
            QTest::addRow("%s, less than a unit", which)
                << description << "Mine\x1" << 1 << DWORD(ERROR_INVALID_PARAMETER) << "";
            // An empty given makes the write pass a null buffer, which fails even with a size of
            // 10.
            QTest::addRow("%s, no buffer", which)
                << description << "" << 10 << DWORD(ERROR_INVALID_PARAMETER) << "";
        }
    }
    void writtenTextsReadBack()
    {
        QFETCH(bool, description);
        QFETCH(QString, given);
        QFETCH(int, size);
        QFETCH(DWORD, result);
        QFETCH(QString, read);
        const auto write = description ? &PowerWriteDescription : &PowerWriteFriendlyName;
        QString units = given;
        // Turns the stand-for character back into the real null unit before the bytes are copied.
        units.replace(QChar(1), QChar(0));
        // 64 zero bytes past the text, so any read beyond the given size would see zeros, not
        // garbage.
        std::vector<UCHAR> bytes(std::size_t(units.size()) * 2 + 64, 0);
        std::memcpy(bytes.data(), units.utf16(), std::size_t(units.size()) * 2);
        // The text before the write, which must stay when the write fails.
        const QString before = readText(powerSaver, description);
        // An empty given passes a null buffer.
        QCOMPARE(write(nullptr, &powerSaver, nullptr, nullptr,
                       given.isEmpty() ? nullptr : bytes.data(), DWORD(size)),
                 result);
        QCOMPARE(readText(powerSaver, description), result == ERROR_SUCCESS ? read : before);
        // The other text stays.
        QCOMPARE(readText(powerSaver, !description),
                 description
                     ? QStringLiteral("Power saver")
                     : QStringLiteral("Saves energy by lowering performance where it can."));
        // Names and descriptions go to the state file, as hex of their UTF-16LE bytes.
        if (result == ERROR_SUCCESS && !read.isEmpty()) {
            // The hex check runs only for a non-empty text, since empty hex would match any file.
            const QByteArray hex =
                QByteArray(reinterpret_cast<const char *>(read.utf16()), read.size() * 2).toHex();
            QFile file(winapi_detail::stateFilePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The state file holds texts as hex of their UTF-16 bytes, so the written text shows
            // up in it.
            QVERIFY(file.readAll().contains(hex));
        }
        // A subgroup's or setting's texts are not kept.
        QCOMPARE(write(nullptr, &powerSaver, &GUID_VIDEO_SUBGROUP, nullptr, bytes.data(), 10),
                 DWORD(ERROR_FILE_NOT_FOUND));
    }

    void accessCheck()
    {
        // Access is granted by default.
        QCOMPARE(PowerSettingAccessCheck(ACCESS_CREATE_SCHEME, nullptr), DWORD(ERROR_SUCCESS));
        // Turned off, access stays refused until sim::reset or a later setPowerSchemeAccess.
        sim::setPowerSchemeAccess(false);
        QCOMPARE(PowerSettingAccessCheck(ACCESS_CREATE_SCHEME, nullptr),
                 DWORD(ERROR_ACCESS_DENIED));
        // Naming a scheme does not get round the refusal.
        QCOMPARE(PowerSettingAccessCheck(ACCESS_CREATE_SCHEME, &balanced),
                 DWORD(ERROR_ACCESS_DENIED));
        // Held until reset.
        sim::reset();
        // reset restores the default, in which access is granted.
        QCOMPARE(PowerSettingAccessCheck(ACCESS_CREATE_SCHEME, nullptr), DWORD(ERROR_SUCCESS));
    }

    // Without the access every change is refused and nothing changes; reading and choosing the
    // active scheme still work.
    void writesNeedAccess_data()
    {
        QTest::addColumn<QByteArray>("function");
        for (const char *function : writingFunctions)
            QTest::newRow(function) << QByteArray(function);
    }
    void writesNeedAccess()
    {
        QFETCH(QByteArray, function);
        // Written down first, so before holds the full machine text.
        active(); // the machine written down
        const QString before = schemesText();
        const int blocks = sim::heldLocalBlocks();
        sim::setPowerSchemeAccess(false);
        // Each writing function is refused without changing the state file or leaking a block.
        QCOMPARE(call(function, powerSaver), DWORD(ERROR_ACCESS_DENIED));
        QCOMPARE(schemesText(), before);
        QCOMPARE(sim::heldLocalBlocks(), blocks);
        QCOMPARE(readText(powerSaver, false), QStringLiteral("Power saver"));
        // Activation does not need the access that writes need.
        QCOMPARE(PowerSetActiveScheme(nullptr, &powerSaver), DWORD(ERROR_SUCCESS));
        QCOMPARE(active(), powerSaver);
        // Balanced again, so the state matches before except for what the next allowed call
        // changes.
        QCOMPARE(PowerSetActiveScheme(nullptr, &balanced), DWORD(ERROR_SUCCESS));

        sim::setPowerSchemeAccess(true);
        QCOMPARE(call(function, powerSaver), DWORD(ERROR_SUCCESS));
        // With access back, the same call succeeds and the state text changes.
        QVERIFY(schemesText() != before);
    }

    // A test can make each function fail as Windows refuses a call: the error, nothing handed
    // out, nothing changed, the last error set; the others still work.
    void everyFunctionCanBeMadeToFail_data()
    {
        QTest::addColumn<QByteArray>("function");
        for (const char *function : allFunctions)
            QTest::newRow(function) << QByteArray(function);
    }
    // Forces one function to fail, then checks that it fails cleanly and that every other function
    // still works.
    void everyFunctionCanBeMadeToFail()
    {
        QFETCH(QByteArray, function);
        // Written down first, so before holds the full machine text.
        active();
        const QString before = schemesText();
        const int blocks = sim::heldLocalBlocks();
        // sim::setFailing makes the named function fail until it is cleared.
        sim::setFailing(function.constData());
        // Cleared first, so the check below shows that the failing call itself set the last error.
        SetLastError(ERROR_SUCCESS);
        // A forced failure answers ERROR_ACCESS_DENIED; for the two IsPwr functions, call maps
        // their FALSE to that code.
        QCOMPARE(call(function, powerSaver), DWORD(ERROR_ACCESS_DENIED));
        QCOMPARE(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
        QCOMPARE(schemesText(), before);
        QCOMPARE(sim::heldLocalBlocks(), blocks);
        // High performance stays for the calls after Delete.
        for (const char *other : allFunctions) {
            // PowerDeleteScheme is skipped, because deleting High performance would make the calls
            // after it fail with not found.
            if (function != other && std::strcmp(other, "PowerDeleteScheme") != 0)
                QVERIFY2(call(other, highPerformance) == ERROR_SUCCESS, other);
        }
        // The second argument false clears the failure, and the function works again.
        sim::setFailing(function.constData(), false);
        QCOMPARE(call(function, powerSaver), DWORD(ERROR_SUCCESS));
    }

    // The state file of the XP functions' days kept the schemes under "power"; the text form
    // under "powerSchemes" is the one read. Where it is missing or unreadable the machine is
    // a fresh one.
    void stateShapes_data()
    {
        QTest::addColumn<QJsonObject>("state");
        QTest::addColumn<bool>("fresh");
        // The old shape stores the active scheme and schemes by index under "power"; it is never
        // read.
        const QJsonObject oldShape{
            {"active", 3}, {"schemes", QJsonArray{QJsonObject{{"index", 3}, {"name", "Old"}}}}};
        const GUID mine = sim::guid("deadbeef-0000-4000-8000-00000000beef");
        // A one-scheme machine whose text form the "text form" rows store.
        powermodel::Machine m;
        m.schemes = {sim::makePowerScheme(mine, u"Mine", 1, 2, 3, 4)};
        m.active = mine;
        const QString text = QString::fromStdString(m.toText());
        // Only the old shape, so nothing readable: a fresh machine.
        QTest::newRow("old shape only") << QJsonObject{{"power", oldShape}} << true;
        QTest::newRow("old shape and other areas")
            << QJsonObject{{"power", oldShape}, {"registry", QJsonObject{{"x", 1}}}} << true;
        // Only the text form, so the machine is the one scheme it describes.
        QTest::newRow("text form") << QJsonObject{{"powerSchemes", text}} << false;
        QTest::newRow("both shapes")
            << QJsonObject{{"power", oldShape}, {"powerSchemes", text}} << false;
        // Text that does not parse gives a fresh machine.
        QTest::newRow("unreadable text")
            << QJsonObject{{"powerSchemes", "active nonsense"}} << true;
        // A number where the text should be gives a fresh machine too.
        QTest::newRow("no text") << QJsonObject{{"powerSchemes", 17}} << true;
    }
    void stateShapes()
    {
        QFETCH(QJsonObject, state);
        QFETCH(bool, fresh);
        // Replaces the whole state object with the row's shape before any power call reads it.
        QVERIFY(winapi_detail::modifyState([&](QJsonObject &s) { s = state; }));
        // A fresh machine has Balanced active with its 600-second AC monitor value in force.
        if (fresh) {
            QCOMPARE(active(), balanced);
            QCOMPARE(enumerated(), texts({balanced, highPerformance, powerSaver}));
            QCOMPARE(readText(balanced, false), QStringLiteral("Balanced"));
            QCOMPARE(applied("monitor", false), DWORD(600));
        } else {
            // The scheme from the text form, with its hibernate DC value of 4.
            const GUID mine = sim::guid("deadbeef-0000-4000-8000-00000000beef");
            QCOMPARE(active(), mine);
            QCOMPARE(enumerated(), texts({mine}));
            QCOMPARE(readText(mine, false), QStringLiteral("Mine"));
            QCOMPARE(readValue(mine, "hibernate", true), DWORD(4));
        }
        // A change is written in the text form and read back so.
        QCOMPARE(writeValue(active(), "disk", false, 555), DWORD(ERROR_SUCCESS));
        // The write goes through whichever scheme is active, fresh or from the text.
        QCOMPARE(readValue(active(), "disk", false), DWORD(555));
        // The state now holds a text form that parses, whatever shape was there before.
        const std::optional<powermodel::Machine> written =
            powermodel::Machine::fromText(schemesText().toStdString());
        QVERIFY(written);
        // The active scheme survives the write and the parse.
        QCOMPARE(written->active, active());
        // Other areas of the machine stay.
        if (state.contains("registry"))
            QVERIFY(winapi_detail::readState().contains("registry"));
    }

    // A later run (a child process over the same state) finds what this one left, and this one
    // then finds what the later run did.
    void schemesOutliveTheRun()
    {
        // Leaves the child a copy of High performance, renamed and with its own monitor values,
        // active, with Balanced deleted.
        GUID *copy = nullptr;
        QCOMPARE(PowerDuplicateScheme(nullptr, &highPerformance, &copy), DWORD(ERROR_SUCCESS));
        const GUID made = *copy;
        LocalFree(copy);
        char16_t name[] = u"Solvane";
        QCOMPARE(PowerWriteFriendlyName(nullptr, &made, nullptr, nullptr,
                                        reinterpret_cast<UCHAR *>(name), sizeof name),
                 DWORD(ERROR_SUCCESS));
        QCOMPARE(writeValue(made, "monitor", false, 61), DWORD(ERROR_SUCCESS));
        QCOMPARE(writeValue(made, "monitor", true, 62), DWORD(ERROR_SUCCESS));
        // Activated before Balanced is deleted, because the active scheme cannot be deleted.
        QCOMPARE(PowerSetActiveScheme(nullptr, &made), DWORD(ERROR_SUCCESS));
        QCOMPARE(PowerDeleteScheme(nullptr, &balanced), DWORD(ERROR_SUCCESS));

        // Runs the same executable as the parent, over the same state file.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // main checks this variable and runs laterRunChild instead of the tests.
        env.insert(QStringLiteral("SV_POWER_LATER_RUN"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Only stderr is forwarded, so the child's stdout stays captured for comparison.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // No arguments, and the variable is set, so the child does not start QTest.
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        // Allows up to 60 seconds for the child to finish.
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString madeText = text(made);
        // Balanced is gone and the copy comes last with 61 and 62, active and in force; the child
        // saw exactly what the parent left.
        QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()),
                 QStringLiteral("active %1\n"
                                "scheme 8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c High performance "
                                "900 600\n"
                                "scheme a1841308-3541-4fab-bc81-f71556f20b4a Power saver 300 120\n"
                                "scheme %1 Solvane 61 62\n"
                                "applied 61\n")
                     .arg(madeText));
        // The parent reads the child's changes: Power saver is active, renamed, and its DC monitor
        // value of 120 is in force.
        QCOMPARE(active(), powerSaver);
        QCOMPARE(readText(powerSaver, false), QStringLiteral("Later"));
        QCOMPARE(applied("monitor", true), DWORD(120));

        // Keeping the state keeps it in this process too; enabling afresh forgets it.
        sim::disable();
        // enableKeepingState keeps the state in this process too.
        sim::enableKeepingState();
        QCOMPARE(active(), powerSaver);
        // A plain enable forgets it and starts a fresh machine.
        sim::enable();
        QCOMPARE(active(), balanced);
        QCOMPARE(enumerated().size(), 3);
    }

    void textFormRoundTrips_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("Windows 10") << 0;
        QTest::newRow("no schemes") << 1;
        QTest::newRow("texts of every kind, values at the edges") << 2;
        QTest::newRow("applied differs from the active scheme") << 3;
    }
    void textFormRoundTrips()
    {
        QFETCH(int, shape);
        // Every shape starts from the fresh machine's three schemes.
        powermodel::Machine m = powermodel::Machine::windows10();
        // No schemes and no applied values, with an active GUID that no scheme has; the text must
        // still round-trip.
        if (shape == 1) {
            m.schemes.clear();
            m.applied.clear();
            m.active = unknownScheme;
        } else if (shape == 2) {
            // An empty name, and a description holding a character beyond the BMP, an accent, a
            // tab, quotes and a newline; its one setting has the values 0 and 0xffffffff.
            m.schemes.push_back(
                {unknownScheme,
                 u"",
                 QString::fromUtf8("\xf0\x9f\x94\x8c \xc3\xa9 space\ttab "
                                   "\"quote\" line\nbreak")
                     .toStdU16String(),
                 {{GUID_VIDEO_SUBGROUP, GUID_VIDEO_POWERDOWN_TIMEOUT, 0, 0xffffffff}}});
            // A GUID of all f digits and a name holding the 0xffff unit, with no description and
            // no settings.
            m.schemes.push_back({sim::guid("ffffffff-ffff-ffff-ffff-ffffffffffff"),
                                 std::u16string(1, u'\xffff') + u"x",
                                 u"",
                                 {}});
        } else if (shape == 3) {
            // What is in force differs from what the active scheme holds.
            m.applied = {{GUID_SLEEP_SUBGROUP, GUID_STANDBY_TIMEOUT, 1, 2}};
        }
        // The expected text is built once and compared against the text of the parsed machine.
        const std::string text = m.toText();
        const std::optional<powermodel::Machine> back = powermodel::Machine::fromText(text);
        QVERIFY(back);
        // Parsing then writing gives the same text back, character for character.
        QCOMPARE(back->toText(), text);
        QCOMPARE(back->active, m.active);
        QCOMPARE(back->schemes.size(), m.schemes.size());
        for (std::size_t i = 0; i < m.schemes.size(); ++i) {
            QCOMPARE(back->schemes[i].guid, m.schemes[i].guid);
            QVERIFY(back->schemes[i].name == m.schemes[i].name);
            QVERIFY(back->schemes[i].description == m.schemes[i].description);
            QCOMPARE(back->schemes[i].settings.size(), m.schemes[i].settings.size());
            for (std::size_t j = 0; j < m.schemes[i].settings.size(); ++j) {
                QCOMPARE(back->schemes[i].settings[j].subgroup, m.schemes[i].settings[j].subgroup);
                QCOMPARE(back->schemes[i].settings[j].setting, m.schemes[i].settings[j].setting);
                QCOMPARE(back->schemes[i].settings[j].ac, m.schemes[i].settings[j].ac);
                QCOMPARE(back->schemes[i].settings[j].dc, m.schemes[i].settings[j].dc);
            }
        }
        // Only the size of applied is compared; each scheme's fields were checked one by one
        // above. Each non-empty line of the text then must start with one of six words and a
        // space, so a newline inside a text must not reach the file raw.
        QCOMPARE(back->applied.size(), m.applied.size());
        // One fact a line, each line starting with its word.
        for (const QString &line : QString::fromStdString(text).split('\n', Qt::SkipEmptyParts))
            QVERIFY2(QRegularExpression("^(active|applied|scheme|name|description|value) ")
                         .match(line)
                         .hasMatch(),
                     qPrintable(line));
    }

    void garbageTextIsNoMachine_data()
    {
        // g is Balanced's GUID text; v is a space, then the video subgroup and monitor time-out
        // GUIDs.
        const std::string g = "381b4222-f694-41f0-9685-ff5bb260df2e";
        const std::string v = " 7516b95f-f776-4464-8c53-06167f40cc99 "
                              "3c0bc021-c8a8-4e07-a973-6b14cbcb2b7e";
        QTest::addColumn<QByteArray>("text");
        // Each row is text that fromText must reject.
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("prose") << QByteArray("the quick brown fox\n");
        // A scheme line without an active line is rejected.
        QTest::newRow("no active line") << QByteArray(("scheme " + g + "\n").c_str());
        QTest::newRow("active without a GUID") << QByteArray("active\n");
        QTest::newRow("active of a bad GUID") << QByteArray("active 381b4222-f694\n");
        QTest::newRow("unknown word") << QByteArray(("active " + g + "\nsomething else\n").c_str());
        // name and value lines need a scheme line before them.
        QTest::newRow("name before any scheme")
            << QByteArray(("active " + g + "\nname 4100\n").c_str());
        QTest::newRow("value before any scheme")
            << QByteArray(("active " + g + "\nvalue" + v + " 1 2\n").c_str());
        // Three hex digits do not make whole bytes.
        QTest::newRow("name of odd hex")
            << QByteArray(("active " + g + "\nscheme " + g + "\nname 410\n").c_str());
        QTest::newRow("name not hex")
            << QByteArray(("active " + g + "\nscheme " + g + "\nname zz00\n").c_str());
        // A value line needs its two numbers after the GUIDs.
        QTest::newRow("value without numbers")
            << QByteArray(("active " + g + "\nscheme " + g + "\nvalue" + v + "\n").c_str());
        // 4294967296 is 2^32, one past the largest DWORD.
        QTest::newRow("value past 32 bits") << QByteArray(
            ("active " + g + "\nscheme " + g + "\nvalue" + v + " 4294967296 0\n").c_str());
        QTest::newRow("negative value")
            << QByteArray(("active " + g + "\nscheme " + g + "\nvalue" + v + " -1 0\n").c_str());
        // An applied line needs both a subgroup and a setting GUID.
        QTest::newRow("applied of one GUID")
            << QByteArray(("active " + g + "\napplied " + g + " 1 2\n").c_str());
        // The old JSON shape is not a text form.
        QTest::newRow("JSON") << QByteArray("{\"active\": 0, \"schemes\": []}");
    }
    void garbageTextIsNoMachine()
    {
        QFETCH(QByteArray, text);
        // Rejected by the parser; then the same text stored in the state must give a fresh
        // machine.
        QVERIFY(!powermodel::Machine::fromText(text.toStdString()));
        // The stand-in reads such a state as a fresh machine.
        QVERIFY(winapi_detail::modifyState(
            [&](QJsonObject &s) { s.insert("powerSchemes", QString::fromLatin1(text)); }));
        // A fresh machine: Balanced active, three schemes.
        QCOMPARE(active(), balanced);
        QCOMPARE(enumerated().size(), 3);
    }

    void allowedActions()
    {
        QVERIFY(IsPwrShutdownAllowed());
        QVERIFY(IsPwrHibernateAllowed());
        // Turned off, each stays off until sim::reset.
        sim::setPwrShutdownAllowed(false);
        sim::setPwrHibernateAllowed(false);
        QVERIFY(!IsPwrShutdownAllowed());
        QVERIFY(!IsPwrHibernateAllowed());
        // reset turns both back on.
        sim::reset();
        QVERIFY(IsPwrShutdownAllowed());
        QVERIFY(IsPwrHibernateAllowed());
    }

    // Each function of power.h is there under its own name, as the program binds it.
    void everyFunctionIsExported_data()
    {
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<quintptr>("address");
        // Function pointers go through void (*)() to an integer, because one QTest column needs
        // one value type for every signature.
        const auto add = [](const char *name, auto function) {
            QTest::newRow(name) << QByteArray(name)
                                << reinterpret_cast<quintptr>(
                                       reinterpret_cast<void (*)()>(function));
        };
        // One row per function, holding the address the program is linked against.
        add("PowerGetActiveScheme", &PowerGetActiveScheme);
        add("PowerSetActiveScheme", &PowerSetActiveScheme);
        add("PowerEnumerate", &PowerEnumerate);
        add("PowerReadFriendlyName", &PowerReadFriendlyName);
        add("PowerReadDescription", &PowerReadDescription);
        add("PowerWriteFriendlyName", &PowerWriteFriendlyName);
        add("PowerWriteDescription", &PowerWriteDescription);
        add("PowerReadACValueIndex", &PowerReadACValueIndex);
        add("PowerReadDCValueIndex", &PowerReadDCValueIndex);
        add("PowerWriteACValueIndex", &PowerWriteACValueIndex);
        add("PowerWriteDCValueIndex", &PowerWriteDCValueIndex);
        add("PowerDuplicateScheme", &PowerDuplicateScheme);
        add("PowerDeleteScheme", &PowerDeleteScheme);
        add("PowerSettingAccessCheck", &PowerSettingAccessCheck);
        add("IsPwrShutdownAllowed", &IsPwrShutdownAllowed);
        add("IsPwrHibernateAllowed", &IsPwrHibernateAllowed);
    }
    void everyFunctionIsExported()
    {
        QFETCH(QByteArray, function);
        QFETCH(quintptr, address);
        // Loads the module the program binds the functions from.
        HMODULE lib = LoadLibraryW(L"powrprof.dll");
        QVERIFY(lib != nullptr);
        FARPROC proc = GetProcAddress(lib, function.constData());
        // GetProcAddress must give the very function the test is linked against.
        QCOMPARE(reinterpret_cast<quintptr>(reinterpret_cast<void (*)()>(proc)), address);
        // With its export hidden, the same lookup fails and sets ERROR_PROC_NOT_FOUND.
        sim::setExportMissing(function.constData());
        QVERIFY(GetProcAddress(lib, function.constData()) == nullptr);
        QCOMPARE(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    }

    void binding()
    {
        // The name matches regardless of case or a missing ".dll", and gives the same handle each
        // time.
        HMODULE lib = LoadLibraryW(L"POWRPROF.DLL");
        QVERIFY(lib != nullptr);
        QCOMPARE(LoadLibraryW(L"powrprof"), lib);
        // An unknown module gives null and sets ERROR_MOD_NOT_FOUND.
        QCOMPARE(LoadLibraryW(L"nosuch.dll"), nullptr);
        QCOMPARE(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));

        using Delete = decltype(&PowerDeleteScheme);
        FARPROC proc = GetProcAddress(lib, "PowerDeleteScheme");
        QVERIFY(proc != nullptr);
        // Cast back to its own type, the looked-up pointer equals the linked function.
        QVERIFY(reinterpret_cast<Delete>(reinterpret_cast<void (*)()>(proc)) == &PowerDeleteScheme);
        // An unknown export gives null and sets ERROR_PROC_NOT_FOUND.
        QVERIFY(GetProcAddress(lib, "NoSuchFunction") == nullptr);
        QCOMPARE(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
        // The XP functions are gone.
        QVERIFY(GetProcAddress(lib, "DeletePwrScheme") == nullptr);

        // A hidden export and a failing LoadLibraryW both last until reset.
        sim::setExportMissing("PowerDeleteScheme");
        QVERIFY(GetProcAddress(lib, "PowerDeleteScheme") == nullptr);
        sim::setFailing("LoadLibraryW");
        QCOMPARE(LoadLibraryW(L"powrprof.dll"), nullptr);
        sim::reset();
        // After reset the handle loaded earlier finds the export again.
        QVERIFY(GetProcAddress(lib, "PowerDeleteScheme") != nullptr);
    }
};

int main(int argc, char **argv)
{
    // QCoreApplication must exist before applicationFilePath and QProcess are used, in the parent
    // and the child alike.
    QCoreApplication app(argc, argv);
    // Checked before QTest runs, so the child process runs no tests at all.
    if (qEnvironmentVariableIsSet("SV_POWER_LATER_RUN"))
        return laterRunChild();
    TestPower test;
    // Records this source's path, as QTEST_MAIN would, for tests that look up files beside it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_Power.moc"
