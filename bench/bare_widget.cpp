// The floor for the program's figures: a bare Qt 6 widget with a one-second timer, measured in
// the same run as Solvane2 (bench/run-program.py).
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowTitle(QStringLiteral("Solvane bench floor"));
    label.resize(131, 170);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { label.setText(QString::asprintf("%0.4f", ++ticks / 1000.0)); });
    timer.start(1000);
    label.show();
    return app.exec();
}
