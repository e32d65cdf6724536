// The XML and value layer of the settings file: the input is a decoded document; what loads
// from it is saved, and the saved file must load again and save into the same file. A file
// that the program writes but cannot read back costs the user every setting at the next start.
#include "FuzzEnvironment.h"

#include "engine/SettingsFile.h"
#include "engine/SvEngine.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>

namespace {

using FuzzEnvironment::fail;

// An engine on the simulated machine, started without a settings file (the defaults), so
// that the applying setters of a load can write the scheme.
struct StartedEngine
{
    StartedEngine()
    {
        FuzzEnvironment::removeSettingsFile();
        engine.initialise();
    }
    SvEngine engine;
};

bool load(SvEngine &engine, const QByteArray &document)
{
    FuzzEnvironment::writeSettingsFile(document);
    SettingsFile file;
    return file.open(false) && file.load(&engine);
}

QByteArray save(SvEngine &engine)
{
    engine.saveSettings();
    return FuzzEnvironment::readSettingsFile();
}

// The protected password differs from save to save (a fresh nonce each time).
QByteArray withoutPassword(const QByteArray &document)
{
    static const QRegularExpression password(QStringLiteral(" protectedpassword=\"[^\"]*\""));
    return QString::fromUtf8(document).remove(password).toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzEnvironment::freshMachine();
    StartedEngine first;
    // A document that does not load leaves the program on its defaults: nothing to save.
    if (!load(first.engine, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    const QByteArray saved = save(first.engine);

    StartedEngine second;
    if (!load(second.engine, saved))
        fail("a file that loaded was saved into one that does not load");
    if (withoutPassword(save(second.engine)) != withoutPassword(saved))
        fail("what a saved file loads is saved into another file");
    if (second.engine.getPassword() != first.engine.getPassword())
        fail("the password does not come back from the saved file");
    return 0;
}
