#pragma once

// The settings window's designer form, Ui::SettingsDlg, compiled by uic from
// forms/SettingsDlg.ui (configured with the web site's host first).
#include "ui_SettingsDlg.h"
