// The XML and value layer of the settings file: the input is a decoded document; what loads
// from it is saved, and the saved file must load again and save into the same file. A file
// that the program writes but cannot read back costs the user every setting at the next start.
#include "FuzzEnvironment.h"

#include "engine/SettingsFile.h"
#include "engine/SvEngine.h"

#include <QDomDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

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

// Every real figure the saved document holds, as its text gives it, beside the figure the
// engine loaded from that document holds: the two must be the same number. A figure that the
// first load took and the save wrote in a form the next load refuses (as 0) differs here.
void checkFiguresAsWritten(const SvEngine &engine, const QByteArray &saved)
{
    const char *const differs = "a figure of the second load differs from the text the first "
                                "save wrote";
    QDomDocument document;
    if (!document.setContent(saved))
        fail("the saved file is no XML document");
    const QDomElement root = document.documentElement();
    const auto text = [&root](const char *section, const char *name) {
        return root.firstChildElement(QLatin1String(section)).attribute(QLatin1String(name));
    };
    const std::pair<QString, double> figures[] = {
        {text("general", "trees"), engine.getTreesSaved()},
        {text("general", "oil"), engine.getOilSaved()},
        {text("general", "power"), engine.getPowerSaved()},
        {text("myaccount", "accounttrees"), engine.getAccountTrees()},
        {text("myaccount", "accountoil"), engine.getAccountOil()},
        {text("myaccount", "accountpower"), engine.getAccountPower()},
        {text("sys", "lastLocalStats"), engine.getLastLocalStats()},
    };
    for (const auto &figure : figures) {
        if (figure.second != figure.first.toDouble())
            fail(differs);
    }

    // The per-user totals, without their names (the file holds them escaped), both sorted.
    QList<double> written;
    for (const QDomAttr &attr :
         attributesOf(root.firstChildElement(QStringLiteral("sys"))
                          .firstChildElement(QStringLiteral("lastSentStats"))))
        written.append(attr.value().toDouble());
    QList<double> read = engine.getLastSentStatsMap().values();
    std::sort(written.begin(), written.end());
    std::sort(read.begin(), read.end());
    if (written != read)
        fail(differs);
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
    checkFiguresAsWritten(second.engine, saved);
    if (withoutPassword(save(second.engine)) != withoutPassword(saved))
        fail("what a saved file loads is saved into another file");
    if (second.engine.getPassword() != first.engine.getPassword())
        fail("the password does not come back from the saved file");
    return 0;
}
