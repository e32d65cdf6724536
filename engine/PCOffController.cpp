/*
 * Records the configured and applied PC-off minutes. apply passes a time to the PowerSettings
 * handed over by setPowerSettings and records it only once that succeeds.
 */
#include "engine/PCOffController.h"

#include "engine/PowerSettings.h"

PCOffController::PCOffController() : powerSettings(nullptr), appliedMinutes(0), configuredMinutes(0)
{
}

void PCOffController::setPowerSettings(PowerSettings *settings)
{
    powerSettings = settings;
}

void PCOffController::setConfiguredTime(int minutes)
{
    configuredMinutes = minutes;
}

bool PCOffController::apply(int minutes)
{
    // Before the engine hands over its scheme there is nothing to apply to.
    if (!powerSettings)
        return false;
    powerSettings->setIdleTimeout(minutes);
    // A failed apply leaves appliedMinutes unchanged, though the idle time-out was already set in
    // memory.
    if (!powerSettings->apply())
        return false;
    appliedMinutes = minutes;
    return true;
}

int PCOffController::getAppliedTime(bool inMinutes) const
{
    // Hours truncate: 90 minutes reads as 1.
    return inMinutes ? appliedMinutes : appliedMinutes / 60;
}

int PCOffController::getConfiguredTime(bool inMinutes) const
{
    return inMinutes ? configuredMinutes : configuredMinutes / 60;
}
