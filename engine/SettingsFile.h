#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QList>
#include <QPair>
#include <QSaveFile>
#include <QString>
#include <QStringList>

class SvEngine;

// ", "-joined list, the form in which the settings file and the settings window show it.
QString joinList(const QStringList &list);

// Every attribute of an element, each once, in no set order. QDomNamedNodeMap::item(i) walks
// the map from its start, so an index loop over many users is quadratic; this is one pass.
QList<QDomAttr> attributesOf(QDomElement element);

// The per-user settings file ".Solvane/userData.dat": Base64 of an XML document whose
// values are attributes of five section elements. Lives for one save or load.
class SettingsFile
{
public:
    SettingsFile();
    ~SettingsFile();

    // Home folder + "/.Solvane/", made when missing.
    QString filePath();
    bool open(bool forWriting);
    void close();
    bool save(SvEngine *engine);
    bool load(SvEngine *engine);

private:
    void saveGeneral(QDomElement &root, SvEngine *engine);
    void saveAdv(QDomElement &root, SvEngine *engine);
    void saveMyAccount(QDomElement &root, SvEngine *engine);
    void saveCommunication(QDomElement &root, SvEngine *engine);
    void saveSys(QDomElement &root, SvEngine *engine);
    void loadGeneral(const QDomElement &section, SvEngine *engine);
    void loadAdv(const QDomElement &section, SvEngine *engine);
    void loadMyAccount(const QDomElement &section, SvEngine *engine);
    void loadCommunication(const QDomElement &section, SvEngine *engine);
    void loadSys(const QDomElement &section, SvEngine *engine);

    // Sets an attribute and remembers its place, since the DOM keeps no attribute order.
    void setAttribute(QDomElement &element, const QString &name, const QString &value);
    QByteArray serialise() const;
    void serialiseElement(QString &out, const QDomElement &element, int depth) const;

    SvEngine *owner;
    QFile file;
    // Writing goes to a new file that replaces the old one only once it is complete.
    QSaveFile newFile;
    QDomDocument document;
    QList<QPair<QDomElement, QStringList>> attributeOrder;
};
