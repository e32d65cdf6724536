#pragma once

class PowerSettings;

// The PC-off time in minutes, as the user configured it and as it is applied to the
// power scheme; applied 0 means the PC-off time is out of force.
class PCOffController
{
public:
    PCOffController();

    void setPowerSettings(PowerSettings *settings);
    void setConfiguredTime(int minutes);
    // Sets the scheme's idle time-out and applies it; only a successful apply is recorded.
    bool apply(int minutes);
    // Minutes when inMinutes, else whole hours (truncated).
    int getAppliedTime(bool inMinutes) const;
    int getConfiguredTime(bool inMinutes) const;

private:
    PowerSettings *powerSettings;
    int appliedMinutes;
    int configuredMinutes;
};
