#pragma once

#include <QFont>

// The forms' fixed geometry is laid out for Tahoma 8 pt, the Windows GUI font.
namespace SkinFont {
// Registers Tahoma and Tahoma Bold from the Wine fonts where they are installed (fontconfig does
// not index them). Safe to call more than once.
void registerTahoma();
// Tahoma 8 pt, or Qt's substitute when Tahoma is not there.
QFont defaultFont();
} // namespace SkinFont
