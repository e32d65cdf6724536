#pragma once

// The engine's power-scheme service; Win32PowerSettings implements it.
class PowerSettings
{
public:
    virtual ~PowerSettings() {}
    virtual bool init() = 0;
    virtual bool restore() = 0;
    virtual bool apply() = 0;
    virtual bool deleteScheme() = 0;
    virtual void setDiskTimeout(int minutes) = 0;
    virtual void setMonitorTimeout(int minutes) = 0;
    virtual void setIdleTimeout(int minutes) = 0;
    virtual void setShutdownAction() = 0;
    virtual void setHibernateAction() = 0;
    virtual int getIdleSeconds() = 0;
    virtual bool isIdleActionShutdown() = 0;
};
