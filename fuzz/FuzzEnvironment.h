#pragma once

#include <QByteArray>

class SvEngine;

// What the fuzz targets share. Linking it also gives each target libFuzzer's initialise:
// a home folder of its own under $TMPDIR (so parallel workers never meet), the offscreen
// application, and the stand-in's simulated machine.
namespace FuzzEnvironment {

// Back to a fresh simulated machine with one scheme of the user's, active, that switches
// nothing off: the times the engine holds before a file applies any.
void freshMachine();

// Writes ~/.Solvane/userData.dat as the program keeps it: the Base64 text of document.
void writeSettingsFile(const QByteArray &document);
// The decoded document of the settings file; empty when there is none.
QByteArray readSettingsFile();
void removeSettingsFile();

// Every saved figure the engine holds is a finite number; fails otherwise.
void checkFigures(const SvEngine &engine);

// A finding: says what broke and aborts, which the fuzzer reports with the input.
[[noreturn]] void fail(const char *what);

} // namespace FuzzEnvironment
