#include "ui/SvApplication.h"

#include <QStyleFactory>

int main(int argc, char *argv[])
{
    SvApplication app(argc, argv);
    // The classic Windows look the skin was drawn for; the application owns the style.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    return app.run();
}
