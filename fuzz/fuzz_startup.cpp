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

// The scheme in force must carry the times the engine holds: a time that wrapped on its
// way there would switch off the monitor, or the PC, at another time than the user sees.
void checkScheme(SvEngine &engine)
{
    const POWER_POLICY policy = sim::appliedPowerPolicy();
    if (qint64(policy.user.VideoTimeoutAc) !=
        seconds(engine.getMonitorOffTime(), engine.isMonitorOffInMinutes()))
        fail("the scheme's monitor time-out is not the engine's monitor time");
    if (qint64(policy.user.SpindownTimeoutAc) !=
        seconds(engine.getDiskOffTime(), engine.isDiskOffInMinutes()))
        fail("the scheme's disk time-out is not the engine's disk time");
    if (qint64(policy.user.IdleTimeoutAc) !=
        seconds(engine.getPCOffController()->getConfiguredTime(true), true))
        fail("the scheme's idle time-out is not the engine's PC-off time");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEnvironment::freshMachine();
    FuzzEnvironment::writeSettingsFile(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    SvEngine engine;
    // The simulated machine allows every call, so the program's scheme must be in force.
    if (!engine.initialise())
        fail("the engine did not start");
    checkScheme(engine);
    FuzzEnvironment::checkFigures(engine);
    return 0;
}
