// The settings file as the start-up reads it: on the simulated machine the engine starts
// (power scheme, registry store, settings file, hardware) with the input as the decoded
// document of ~/.Solvane/userData.dat. The input is the document, not its Base64 text, so
// that mutations and the dictionary act on the XML.
#include "FuzzEnvironment.h"

#include "engine/SvEngine.h"
#include "winapi/sim.h"

#include <cstddef>
#include <cstdint>

namespace {

using FuzzEnvironment::fail;

// A time in its unit as the scheme's seconds, computed where nothing can overflow.
qint64 seconds(int time, bool inMinutes)
{
    return qint64(time) * (inMinutes ? 60 : 3600);
}

DWORD applied(const GUID &subgroup, const GUID &setting, bool dc)
{
    return sim::appliedPowerValue(subgroup, setting, dc);
}

// The scheme in force must carry the times the engine holds, on AC and DC alike: a time that
// wrapped on its way there would switch off the monitor, or the PC, at another time than the
// user sees. The PC-off time goes to standby, and under hibernate to hibernate as well; sleep
// keeps the user's hibernate time (none on the fresh machine); at shutdown the program switches
// the PC off itself, at the time its PC-off controller holds, and the scheme takes neither.
void checkScheme(SvEngine &engine)
{
    const qint64 monitor = seconds(engine.getMonitorOffTime(), engine.isMonitorOffInMinutes());
    const qint64 disk = seconds(engine.getDiskOffTime(), engine.isDiskOffInMinutes());
    const qint64 pcOff = seconds(engine.getPCOffController()->getConfiguredTime(true), true);
    for (bool dc : {false, true}) {
        if (applied(GUID_VIDEO_SUBGROUP, GUID_VIDEO_POWERDOWN_TIMEOUT, dc) != monitor)
            fail("the scheme's monitor time-out is not the engine's monitor time");
        if (applied(GUID_DISK_SUBGROUP, GUID_DISK_POWERDOWN_TIMEOUT, dc) != disk)
            fail("the scheme's disk time-out is not the engine's disk time");
        const qint64 standby = applied(GUID_SLEEP_SUBGROUP, GUID_STANDBY_TIMEOUT, dc);
        const qint64 hibernate = applied(GUID_SLEEP_SUBGROUP, GUID_HIBERNATE_TIMEOUT, dc);
        if (engine.isShutdownAction()) {
            if (standby != 0 || hibernate != 0)
                fail("the scheme sleeps or hibernates while the program shuts the PC down");
        } else if (standby != pcOff) {
            fail("the scheme's standby time-out is not the engine's PC-off time");
        } else if (engine.getPCOffOption() == 1) {
            if (hibernate != pcOff)
                fail("the scheme's hibernate time-out is not the engine's PC-off time");
        } else if (hibernate != 0 && hibernate != pcOff) {
            // An option of no action keeps the one before: sleep, or hibernate.
            fail("the scheme's hibernate time-out is neither the user's nor the PC-off time");
        }
    }
    if (engine.getPCOffController()->getAppliedTime(true) !=
        engine.getPCOffController()->getConfiguredTime(true))
        fail("the PC-off time in force is not the engine's PC-off time");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEnvironment::freshMachine();
    FuzzEnvironment::writeSettingsFile(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const int blocks = sim::heldLocalBlocks();
    {
        SvEngine engine;
        // The simulated machine allows every call, so the program's scheme must be in force.
        if (!engine.initialise())
            fail("the engine did not start");
        checkScheme(engine);
        FuzzEnvironment::checkFigures(engine);
    }
    // What the power functions handed out went back with LocalFree.
    if (sim::heldLocalBlocks() != blocks)
        fail("a block the power functions handed out was never freed");
    return 0;
}
