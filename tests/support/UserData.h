#pragma once

#include <QByteArray>
#include <QString>

// The settings file as it lies under the test's home folder: ~/.Solvane/userData.dat, one line
// of Base64 text of the XML document.
namespace UserData {

QString folder();
QString path();
// Writes the bytes as they are (creating the folder), or the XML in its stored form.
void writeRaw(const QByteArray &bytes);
void writeXml(const QByteArray &xml);
// Empty when there is no file.
QByteArray readRaw();
QByteArray readXml();

} // namespace UserData
