#pragma once

// The engine's service for the Windows power scheme: the program's own scheme
// holds the user's idle times while it runs, and the user's scheme comes back
// at the end. Times are whole minutes; 0 means never.
class PowerSettings
{
public:
    virtual ~PowerSettings() {}

    // Reads the active (user's) scheme and finds an own scheme left by an earlier run.
    virtual bool init() = 0;
    // Makes the user's scheme active again, then deletes the own scheme.
    virtual bool restore() = 0;
    // Writes the own scheme, a fresh copy of the user's in place of one left by an earlier run
    // or deleted meanwhile, and makes it active; false when the user may not.
    virtual bool apply() = 0;
    virtual bool deleteScheme() = 0;
    // The setters change the own scheme in memory; apply() puts them in force.
    virtual void setDiskTimeout(int minutes) = 0;
    virtual void setMonitorTimeout(int minutes) = 0;
    virtual void setIdleTimeout(int minutes) = 0;
    // Shutdown or hibernate at the idle time-out; sleep where that is not allowed.
    virtual void setShutdownAction() = 0;
    virtual void setHibernateAction() = 0;
    // Whole seconds since the user's last keyboard or mouse input.
    virtual int getIdleSeconds() = 0;
    // Whether the PC-off action last set is shutdown (which the program carries out itself).
    virtual bool isIdleActionShutdown() = 0;
};
