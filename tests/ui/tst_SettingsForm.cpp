// The settings window's designer form, checked widget by widget against the tables in data/.

#include "tests/support/ProgramLook.h"

#include "SvBuildConfig.h"
#include "resources/SvResources.h"
#include "ui/SettingsDlgForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QMetaEnum>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QTimeEdit>
#include <QTranslator>

#include <memory>

namespace {

// Joins the build-time directory macro to a file name by literal concatenation, so
// SV_FORM_DATA_DIR must expand to a string literal; for example "settingsdlg_pages.txt" becomes
// that directory plus "/settingsdlg_pages.txt".
QString dataPath(const QString &file)
{
    return QStringLiteral(SV_FORM_DATA_DIR "/") + file;
}

// Lines of a data file without comments and blank lines.
QStringList dataLines(const QString &file)
{
    QFile f(dataPath(file));
    // A missing or unreadable table stops the whole run with qFatal instead of failing one test,
    // because every data-driven test needs these files.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Only a '#' in the very first column marks a comment; an indented '#' line is kept, and
        // kept lines are returned untrimmed.
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    }
    return lines;
}

// Rows of a "a | b | c" table, cells trimmed, each padded to `columns` cells.
QList<QStringList> tableRows(const QString &file, int columns)
{
    QList<QStringList> rows;
    for (const QString &line : dataLines(file)) {
        QStringList cells;
        // Every '|' splits, so no cell can contain a pipe, not even inside quotes.
        for (const QString &cell : line.split(QLatin1Char('|')))
            cells << cell.trimmed();
        // Short rows are padded with empty strings, so "a | b" read with 4 columns gives ["a",
        // "b", "", ""]; a row with more cells than columns is fatal below.
        while (cells.size() < columns)
            cells << QString();
        if (cells.size() != columns)
            qFatal("%s: bad row: %s", qPrintable(file), qPrintable(line));
        rows << cells;
    }
    return rows;
}

// A quoted text cell: \n, \" and \\ escapes, {host} for the web site's host.
QString unquote(const QString &cell)
{
    // The cell must start and end with a double quote; "" is the shortest valid cell and unquotes
    // to an empty string.
    if (cell.size() < 2 || !cell.startsWith(QLatin1Char('"')) || !cell.endsWith(QLatin1Char('"')))
        qFatal("not a quoted text: %s", qPrintable(cell));
    QString out;
    const QString body = cell.mid(1, cell.size() - 2);
    for (int i = 0; i < body.size(); ++i) {
        // A backslash takes the next character as it is, except that "n" becomes a newline; a lone
        // backslash at the end of the body is copied literally. So "say \"hi\"\n" yields: say
        // "hi", then a line break.
        if (body[i] == QLatin1Char('\\') && i + 1 < body.size()) {
            const QChar next = body[++i];
            out += next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        } else {
            out += body[i];
        }
    }
    // {host} is replaced after unescaping, so an escape cannot hide the placeholder; the host
    // comes from the SV_WEB_HOST build macro.
    return out.replace(QStringLiteral("{host}"), QStringLiteral(SV_WEB_HOST));
}

// "key=value; flag; ..." into a map (flags map to an empty value).
QMap<QString, QString> lookTokens(const QString &cell)
{
    QMap<QString, QString> tokens;
    // Empty parts from ";;" are skipped; "bold; pt=9" gives {"bold": "", "pt": "9"}. QMap::insert
    // replaces, so a repeated key keeps its last value.
    for (const QString &part : cell.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString token = part.trimmed();
        const int eq = token.indexOf(QLatin1Char('='));
        // Only the first '=' splits, and spaces around it stay in key and value, so "pt = 9" would
        // give the key "pt ".
        if (eq < 0)
            tokens.insert(token, QString());
        else
            tokens.insert(token.left(eq), token.mid(eq + 1));
    }
    return tokens;
}

// Parses "WxH", where either side may be "max" for QWIDGETSIZE_MAX; "120xmax" gives QSize(120,
// QWIDGETSIZE_MAX). Spaces and negative numbers do not match and are fatal.
QSize sizeCell(const QString &cell)
{
    // The static regex is compiled once and reused by every row.
    static const QRegularExpression re(QStringLiteral("^(\\d+|max)x(\\d+|max)$"));
    const auto m = re.match(cell);
    if (!m.hasMatch())
        qFatal("bad size: %s", qPrintable(cell));
    auto dim = [](const QString &s) {
        return s == QLatin1String("max") ? QWIDGETSIZE_MAX : s.toInt();
    };
    return QSize(dim(m.captured(1)), dim(m.captured(2)));
}

// Parses "x,y WxH" into position and size, e.g. "10,20 30x40" gives QRect(10, 20, 30, 40); exactly
// one space is allowed.
QRect rectCell(const QString &cell)
{
    static const QRegularExpression re(QStringLiteral("^(\\d+),(\\d+) (\\d+)x(\\d+)$"));
    const auto m = re.match(cell);
    if (!m.hasMatch())
        qFatal("bad geometry: %s", qPrintable(cell));
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                 m.captured(4).toInt());
}

// Turns one or more enum key names into the value that Qt's meta-object data gives them. Commas
// become '|', so a flags cell such as "AlignRight,AlignVCenter" combines both keys; an unknown key
// stops the run.
template <typename Enum> int enumValue(const QString &keys)
{
    bool ok = false;
    const QByteArray k = keys.toLatin1().replace(',', '|');
    const int v = QMetaEnum::fromType<Enum>().keysToValue(k.constData(), &ok);
    if (!ok)
        qFatal("unknown enum keys: %s", k.constData());
    return v;
}

// One row of the palette table: a colour role with its colour text for each of three groups.
struct PaletteRole
{
    QPalette::ColorRole role;
    // The index order must match the groups array in widgets(), which reads colours[g] against the
    // same g.
    QString colours[3]; // Active, Inactive, Disabled
};

// Rows are "set | role | active | inactive | disabled"; rows that share a set name are appended in
// file order, so one set can cover several roles.
QMap<QString, QList<PaletteRole>> paletteSets()
{
    QMap<QString, QList<PaletteRole>> sets;
    for (const QStringList &row : tableRows(QStringLiteral("settingsdlg_palettes.txt"), 5)) {
        PaletteRole r;
        r.role = QPalette::ColorRole(enumValue<QPalette::ColorRole>(row[1]));
        for (int g = 0; g < 3; ++g)
            r.colours[g] = row[2 + g];
        sets[row[0]] << r;
    }
    return sets;
}

// "transparent" gives an all-zero RGBA colour. Otherwise the first seven characters are read as
// "#rrggbb", and a trailing "/0" clears alpha, so "#ff0000/0" is red with alpha 0; other trailing
// text is ignored.
QColor colourCell(const QString &cell)
{
    if (cell == QLatin1String("transparent"))
        return QColor(0, 0, 0, 0);
    QColor c(cell.left(7));
    if (!c.isValid())
        qFatal("bad colour: %s", qPrintable(cell));
    if (cell.endsWith(QLatin1String("/0")))
        c.setAlpha(0);
    return c;
}

// A style sheet reduced to its selector and one trimmed declaration per line. Declarations are
// compared as a list, so their order matters.
struct Sheet
{
    QString selector;
    QStringList declarations;
};

// Header lines "[name] selector" start a sheet, and each following line is a declaration of it;
// lines before any header fall under the empty name. The selector may hold no whitespace.
QMap<QString, Sheet> styleSheets()
{
    QMap<QString, Sheet> sheets;
    static const QRegularExpression header(QStringLiteral("^\\[(.+)\\] (\\S+)$"));
    QString current;
    for (const QString &line : dataLines(QStringLiteral("settingsdlg_stylesheets.txt"))) {
        const auto m = header.match(line);
        if (m.hasMatch()) {
            current = m.captured(1);
            sheets[current].selector = m.captured(2);
        } else {
            sheets[current].declarations << line.trimmed();
        }
    }
    return sheets;
}

// A stored sheet as selector and declaration lines; indents and line breaks carry no meaning.
Sheet parseSheet(const QString &text)
{
    Sheet s;
    const int open = text.indexOf(QLatin1Char('{'));
    const int close = text.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < open || !text.mid(close + 1).trimmed().isEmpty())
        return s;
    s.selector = text.left(open).trimmed();
    for (const QString &line : text.mid(open + 1, close - open - 1).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            s.declarations << line.trimmed();
    }
    return s;
}

// A freshly constructed widget of the class, for the properties the tables leave at Qt's default.
std::unique_ptr<QWidget> freshWidget(const QString &cls)
{
    if (cls == QLatin1String("QLabel"))
        return std::make_unique<QLabel>();
    if (cls == QLatin1String("QPushButton"))
        return std::make_unique<QPushButton>();
    if (cls == QLatin1String("QRadioButton"))
        return std::make_unique<QRadioButton>();
    if (cls == QLatin1String("QCheckBox"))
        return std::make_unique<QCheckBox>();
    if (cls == QLatin1String("QLineEdit"))
        return std::make_unique<QLineEdit>();
    if (cls == QLatin1String("QTimeEdit"))
        return std::make_unique<QTimeEdit>();
    if (cls == QLatin1String("QTabWidget"))
        return std::make_unique<QTabWidget>();
    if (cls == QLatin1String("QStackedWidget"))
        return std::make_unique<QStackedWidget>();
    if (cls == QLatin1String("QFrame"))
        return std::make_unique<QFrame>();
    return std::make_unique<QWidget>();
}

// The form on a plain widget, as the settings window builds it.
struct Form
{
    QWidget dialog;
    Ui::SettingsDlg ui;
    // setupUi runs at construction, so every Form is the form exactly as generated, with no later
    // changes.
    Form() { ui.setupUi(&dialog); }

    // Returns null for an unknown name.
    QWidget *widget(const QString &name) const
    {
        // findChild searches only descendants, never the object itself, so the window's own name
        // is mapped to dialog here.
        if (name == QLatin1String("SettingsDlg"))
            return const_cast<QWidget *>(&dialog);
        return dialog.findChild<QWidget *>(name);
    }

    // Shows every tab page and stack page once, so each layout has placed its widgets.
    void layOut()
    {
        dialog.show();
        for (int tab = 0; tab < ui.mainTab->count(); ++tab) {
            ui.mainTab->setCurrentIndex(tab);
            for (int view = 0; view < ui.stackedWidget->count(); ++view) {
                ui.stackedWidget->setCurrentIndex(view);
                for (QLayout *layout : dialog.findChildren<QLayout *>())
                    layout->activate();
            }
        }
    }
};

// Object names from the first column of the widget table, in file order.
QStringList widgetNames()
{
    QStringList names;
    for (const QStringList &row : tableRows(QStringLiteral("settingsdlg_widgets.txt"), 7))
        names << row[0];
    return names;
}

// The names in the form of an item of a layout.
QString itemName(QLayoutItem *item)
{
    if (item->widget())
        return item->widget()->objectName();
    if (item->layout())
        return item->layout()->objectName();
    if (QSpacerItem *spacer = item->spacerItem()) {
        const QSizePolicy p = spacer->sizePolicy();
        const QMetaEnum e = QMetaEnum::fromType<QSizePolicy::Policy>();
        return QStringLiteral("spacer %1x%2 %3/%4")
            .arg(spacer->sizeHint().width())
            .arg(spacer->sizeHint().height())
            .arg(QLatin1String(e.valueToKey(p.horizontalPolicy())),
                 QLatin1String(e.valueToKey(p.verticalPolicy())));
    }
    return QString();
}

// Records what the form asks to have translated, and translates nothing.
class RecordingTranslator : public QTranslator
{
public:
    // Mutable because translate is const but must append.
    mutable QList<QPair<QString, QString>> asked; // context, source text
    // Returns false so QCoreApplication does not skip this translator as empty.
    bool isEmpty() const override { return false; }
    // Returns an empty string, which Qt reads as no translation, so the form keeps its source
    // texts while the call is still logged.
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int) const override
    {
        // Only lookups without a disambiguation are recorded.
        if (!disambiguation)
            asked << qMakePair(QString::fromUtf8(context), QString::fromUtf8(sourceText));
        return QString();
    }
};

} // namespace

// Each private slot is one test. init and cleanup give every test its own Form, and the widget,
// layout, page, tab-order and group tests compare that form with the tables in the data directory.
class TestSettingsForm : public QObject
{
    Q_OBJECT

    SvResources images;
    // Rebuilt before and freed after each test, so clicks, tab switches and cleared style sheets
    // in one test never reach the next.
    std::unique_ptr<Form> form;

private slots:
    // Runs once before any Form is built, so every form is created after test mode and the
    // program's look are in place.
    void initTestCase()
    {
        // Makes QStandardPaths return test locations instead of the user's own directories.
        QStandardPaths::setTestModeEnabled(true);
        useProgramLook();
    }
    void init() { form = std::make_unique<Form>(); }
    void cleanup() { form.reset(); }

    // The window's size, modality, policy, tracking and title. Its minimum and maximum are checked
    // here because widgets() skips size checks for the window.
    void windowLevel()
    {
        QWidget &w = form->dialog;
        QCOMPARE(w.objectName(), QStringLiteral("SettingsDlg"));
        QCOMPARE(w.windowModality(), Qt::WindowModal);
        QCOMPARE(w.size(), QSize(363, 429));
        QCOMPARE(w.minimumSize(), QSize(0, 0));
        QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QCOMPARE(w.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(w.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QVERIFY(w.hasMouseTracking());
        QCOMPARE(w.windowTitle(), QStringLiteral("Solvane Settings"));
    }

    // Proves that setupUi names the widget only when it has no name yet: a name set beforehand
    // survives.
    void windowKeepsItsOwnName()
    {
        QWidget named;
        named.setObjectName(QStringLiteral("ownName"));
        Ui::SettingsDlg ui;
        ui.setupUi(&named);
        QCOMPARE(named.objectName(), QStringLiteral("ownName"));
    }

    // Table column 0 becomes the row tag and doubles as the object name; columns 1 to 6 fill the
    // six data columns in order.
    void widgets_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("look");
        // The window's own look is checked here too, with its palette.
        QTest::newRow("SettingsDlg") << "QWidget"
                                     << ""
                                     << "-"
                                     << "-"
                                     << ""
                                     << "palette=window";
        // Every widget row has 7 cells after padding, so empty trailing cells mean no parent, no
        // image or no look tokens.
        for (const QStringList &row : tableRows(QStringLiteral("settingsdlg_widgets.txt"), 7)) {
            QTest::newRow(qPrintable(row[0]))
                << row[1] << row[2] << row[3] << row[4] << row[5] << row[6];
        }
    }

    // Checks one widget against its table row: class, parent, geometry, text, image, style sheet,
    // palette, font, cursor, sizes, policy and the properties of its class. Missing look tokens
    // mean the property must equal the default shown by a fresh widget of the same class.
    void widgets()
    {
        QFETCH(QString, cls);
        QFETCH(QString, parent);
        QFETCH(QString, geometry);
        QFETCH(QString, text);
        QFETCH(QString, image);
        QFETCH(QString, look);
        // The data tag is the widget's object name.
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        QWidget *w = form->widget(name);
        QVERIFY2(w, "no such widget");
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), cls);
        const QMap<QString, QString> t = lookTokens(look);
        const std::unique_ptr<QWidget> fresh = freshWidget(cls);
        // A line's shape brings its own size policy.
        if (auto *frame = qobject_cast<QFrame *>(fresh.get()); frame && t.contains("frame")) {
            // Only the shape part, e.g. "HLine" of "HLine,Sunken", is given to the fresh frame, so
            // its size policy matches what the form's frame got from the same shape.
            frame->setFrameShape(QFrame::Shape(enumValue<QFrame::Shape>(
                t.value(QStringLiteral("frame")).split(QLatin1Char(',')).value(0))));
        }

        // Parent: tab and stack pages through their container.
        if (!parent.isEmpty()) {
            QWidget *p = form->widget(parent);
            QVERIFY2(p, "no such parent");
            // A page added to a tab or stack widget gets an internal parent, so membership is
            // checked through indexOf instead of parentWidget.
            if (auto *tabs = qobject_cast<QTabWidget *>(p))
                QVERIFY(tabs->indexOf(w) >= 0);
            else if (auto *stack = qobject_cast<QStackedWidget *>(p))
                QVERIFY(stack->indexOf(w) >= 0);
            else
                QCOMPARE(w->parentWidget(), p);
        }
        // Only "x,y WxH" cells hold a comma; "fill", "layout" and "-" skip this check and are
        // handled by laidOut().
        if (geometry.contains(QLatin1Char(',')))
            QCOMPARE(w->geometry(), rectCell(geometry));

        // Text and image.
        if (text != QLatin1String("-")) {
            // QAbstractButton covers push, radio and check buttons alike.
            const QString expected = unquote(text);
            if (auto *label = qobject_cast<QLabel *>(w))
                QCOMPARE(label->text(), expected);
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                QCOMPARE(button->text(), expected);
            else if (auto *edit = qobject_cast<QLineEdit *>(w))
                QCOMPARE(edit->text(), expected);
            else
                QFAIL("text on a widget without text");
        }
        // An empty image cell requires no pixmap on a label and no icon on a button.
        if (image.isEmpty()) {
            if (auto *label = qobject_cast<QLabel *>(w))
                QVERIFY(label->pixmap().isNull());
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                QVERIFY(button->icon().isNull());
        } else {
            // The very picture of that compiled-in image, not just any picture.
            const QImage expected =
                QImage(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!expected.isNull(), qPrintable("no image " + image));
            QImage shown;
            if (auto *label = qobject_cast<QLabel *>(w))
                shown = label->pixmap().toImage();
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                shown = button->icon().pixmap(expected.size()).toImage();
            // Both sides are converted to one format, so a difference in pixel format alone does
            // not fail the comparison; the button's icon is rendered at the expected image's size.
            QVERIFY2(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied) == expected,
                     qPrintable("does not show " + image));
        }

        // Style sheet.
        if (t.contains(QStringLiteral("sheet")) && t.value(QStringLiteral("sheet")) != "empty") {
            // The sheet table is read again for each row that names a sheet.
            const auto sheets = styleSheets();
            const QString sheetName = t.value(QStringLiteral("sheet"));
            QVERIFY2(sheets.contains(sheetName), qPrintable("unknown sheet " + sheetName));
            const Sheet got = parseSheet(w->styleSheet());
            QCOMPARE(got.selector, sheets.value(sheetName).selector);
            QCOMPARE(got.declarations, sheets.value(sheetName).declarations);
        } else {
            QCOMPARE(w->styleSheet(), QString());
        }
        // A sheet's own colours and font would hide the form's; check those without it.
        w->setStyleSheet(QString());

        // Colours: exactly the roles of the set, nothing else of the widget's own.
        QPalette expectedPalette;
        if (t.contains(QStringLiteral("palette"))) {
            const auto sets = paletteSets();
            const QString set = t.value(QStringLiteral("palette"));
            QVERIFY2(sets.contains(set), qPrintable("unknown colour set " + set));
            const QPalette::ColorGroup groups[3] = {QPalette::Active, QPalette::Inactive,
                                                    QPalette::Disabled};
            for (const PaletteRole &r : sets.value(set)) {
                for (int g = 0; g < 3; ++g) {
                    const QColor want = colourCell(r.colours[g]);
                    const QColor got = w->palette().color(groups[g], r.role);
                    const QString where =
                        QStringLiteral("%1 %2 %3")
                            .arg(set)
                            .arg(QMetaEnum::fromType<QPalette::ColorRole>().valueToKey(r.role))
                            .arg(g);
                    // For "transparent" only alpha is checked, since the colour parts of an
                    // invisible colour do not matter.
                    if (r.colours[g] == QLatin1String("transparent"))
                        QVERIFY2(got.alpha() == 0, qPrintable(where));
                    else
                        QVERIFY2(got.rgba() == want.rgba(),
                                 qPrintable(where + " is " + got.name(QColor::HexArgb)));
                    expectedPalette.setColor(groups[g], r.role, want);
                }
            }
        }
        QCOMPARE(w->palette().resolveMask(), expectedPalette.resolveMask());

        // Font: the attributes listed and no others.
        QFont expectedFont;
        // The resolve mask is cleared so that only the setters below mark attributes; "notitalic"
        // still marks italic, because setting false is still setting it.
        expectedFont.setResolveMask(0);
        if (t.contains(QStringLiteral("bold")))
            expectedFont.setBold(true);
        if (t.contains(QStringLiteral("underline")))
            expectedFont.setUnderline(true);
        if (t.contains(QStringLiteral("notitalic")))
            expectedFont.setItalic(false);
        if (t.contains(QStringLiteral("pt")))
            expectedFont.setPointSize(t.value(QStringLiteral("pt")).toInt());
        if (t.contains(QStringLiteral("family")))
            expectedFont.setFamilies({t.value(QStringLiteral("family"))});
        if (t.contains(QStringLiteral("strategy")))
            expectedFont.setStyleStrategy(QFont::StyleStrategy(
                enumValue<QFont::StyleStrategy>(t.value(QStringLiteral("strategy")))));
        const QFont font = w->font();
        QCOMPARE(font.resolveMask(), expectedFont.resolveMask());
        QCOMPARE(font.bold(), t.contains(QStringLiteral("bold")));
        QCOMPARE(font.underline(), t.contains(QStringLiteral("underline")));
        // No widget in the form may be italic, whatever its tokens.
        QCOMPARE(font.italic(), false);
        // Without a "pt" token the size must equal the application font's size.
        QCOMPARE(font.pointSize(), t.contains(QStringLiteral("pt"))
                                       ? t.value(QStringLiteral("pt")).toInt()
                                       : QApplication::font().pointSize());
        if (t.contains(QStringLiteral("family")))
            QCOMPARE(font.family(), t.value(QStringLiteral("family")));

        // Cursor, sizes and policy.
        if (t.contains(QStringLiteral("hand"))) {
            QVERIFY(w->testAttribute(Qt::WA_SetCursor));
            QCOMPARE(w->cursor().shape(), Qt::PointingHandCursor);
        } else {
            QCOMPARE(w->testAttribute(Qt::WA_SetCursor), fresh->testAttribute(Qt::WA_SetCursor));
            QCOMPARE(w->cursor().shape(), fresh->cursor().shape());
        }
        // The window's own sizes and policy were checked in windowLevel.
        if (name != QLatin1String("SettingsDlg")) {
            QCOMPARE(w->minimumSize(), t.contains(QStringLiteral("min"))
                                           ? sizeCell(t.value(QStringLiteral("min")))
                                           : QSize(0, 0));
            QCOMPARE(w->maximumSize(), t.contains(QStringLiteral("max"))
                                           ? sizeCell(t.value(QStringLiteral("max")))
                                           : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            // Policies default to the fresh widget's, which for a line shape were already adjusted
            // above.
            QSizePolicy::Policy h = fresh->sizePolicy().horizontalPolicy();
            QSizePolicy::Policy v = fresh->sizePolicy().verticalPolicy();
            if (t.contains(QStringLiteral("policy"))) {
                // The policy token needs both parts, e.g. "Expanding,Fixed"; a missing second part
                // is an unknown key and stops the run.
                const QStringList hv = t.value(QStringLiteral("policy")).split(QLatin1Char(','));
                h = QSizePolicy::Policy(enumValue<QSizePolicy::Policy>(hv.value(0)));
                v = QSizePolicy::Policy(enumValue<QSizePolicy::Policy>(hv.value(1)));
            }
            QCOMPARE(w->sizePolicy().horizontalPolicy(), h);
            QCOMPARE(w->sizePolicy().verticalPolicy(), v);
            QCOMPARE(w->hasMouseTracking(), fresh->hasMouseTracking());
        }
        QCOMPARE(w->autoFillBackground(), t.contains(QStringLiteral("autofill")));
        QCOMPARE(w->layoutDirection(),
                 t.contains(QStringLiteral("rtl")) ? Qt::RightToLeft : Qt::LeftToRight);

        // What each class adds.
        if (auto *label = qobject_cast<QLabel *>(w)) {
            // Flag keys combine, e.g. "AlignRight,AlignVCenter"; without a token the label must
            // keep a fresh label's alignment.
            QCOMPARE(int(label->alignment()),
                     t.contains(QStringLiteral("align"))
                         ? enumValue<Qt::Alignment>(t.value(QStringLiteral("align")))
                         : int(static_cast<QLabel *>(fresh.get())->alignment()));
            QCOMPARE(label->wordWrap(), t.contains(QStringLiteral("wrap")));
            QCOMPARE(label->margin(),
                     t.value(QStringLiteral("margin"), QStringLiteral("0")).toInt());
            QVERIFY(!label->hasScaledContents());
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            QCOMPARE(int(edit->alignment()),
                     t.contains(QStringLiteral("align"))
                         ? enumValue<Qt::Alignment>(t.value(QStringLiteral("align")))
                         : int(static_cast<QLineEdit *>(fresh.get())->alignment()));
        } else {
            // An align token on any other class is a table error and fails here.
            QVERIFY(!t.contains(QStringLiteral("align")));
        }
        if (auto *frame = qobject_cast<QFrame *>(w)) {
            // A frame without a "frame" token must keep the QFrame defaults, NoFrame and Plain;
            // the token must give both shape and shadow.
            QFrame::Shape shape = QFrame::NoFrame;
            QFrame::Shadow shadow = QFrame::Plain;
            if (t.contains(QStringLiteral("frame"))) {
                const QStringList ss = t.value(QStringLiteral("frame")).split(QLatin1Char(','));
                shape = QFrame::Shape(enumValue<QFrame::Shape>(ss.value(0)));
                shadow = QFrame::Shadow(enumValue<QFrame::Shadow>(ss.value(1)));
            }
            QCOMPARE(frame->frameShape(), shape);
            QCOMPARE(frame->frameShadow(), shadow);
            // Line width defaults to 1 and mid-line width to 0 when their tokens are absent.
            QCOMPARE(frame->lineWidth(),
                     t.value(QStringLiteral("linewidth"), QStringLiteral("1")).toInt());
            QCOMPARE(frame->midLineWidth(),
                     t.value(QStringLiteral("midlinewidth"), QStringLiteral("0")).toInt());
        }
        if (auto *button = qobject_cast<QPushButton *>(w))
            QCOMPARE(button->isFlat(), t.contains(QStringLiteral("flat")));
        // Applies to every button class, so only buttons marked "checked" may start checked.
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(button->isChecked(), t.contains(QStringLiteral("checked")));
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            QCOMPARE(edit->hasFrame(), !t.contains(QStringLiteral("noframe")));
            QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        }
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            // A tab widget row must carry a tabshape token, whose key is resolved by enumValue.
            QCOMPARE(tabs->tabShape(), QTabWidget::TabShape(enumValue<QTabWidget::TabShape>(
                                           t.value(QStringLiteral("tabshape")))));
            QCOMPARE(tabs->usesScrollButtons(), t.contains(QStringLiteral("scrollbuttons")));
        }
        if (auto *time = qobject_cast<QTimeEdit *>(w)) {
            // The token uses the "hh:mm:ss.zzz" form, e.g. "00:00:00.000".
            QCOMPARE(time->time(), QTime::fromString(t.value(QStringLiteral("time")),
                                                     QStringLiteral("hh:mm:ss.zzz")));
            auto *plain = static_cast<QTimeEdit *>(fresh.get());
            QCOMPARE(time->displayFormat(), plain->displayFormat());
            QCOMPARE(time->minimumTime(), plain->minimumTime());
            QCOMPARE(time->maximumTime(), plain->maximumTime());
            QCOMPARE(time->wrapping(), plain->wrapping());
        }
    }

    // Every text goes through the translator in the context "SettingsDlg"; empty ones do not.
    void textsAreTranslatable()
    {
        // The translator is installed only while the Form is built, so only the lookups from
        // setupUi are recorded.
        RecordingTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        Form translated;
        QCoreApplication::removeTranslator(&translator);
        QSet<QString> sources;
        for (const auto &[context, source] : std::as_const(translator.asked)) {
            // Contexts starting with 'Q' come from Qt's own classes and are ignored.
            if (context.startsWith(QLatin1Char('Q'))) // Qt's own widgets (the tab bar's arrows)
                continue;
            QCOMPARE(context, QStringLiteral("SettingsDlg"));
            QVERIFY(!source.isEmpty());
            sources << source;
        }
        // Expected texts are the window title, the widgets table's text column and the pages
        // table's tab label column.
        QStringList texts{QStringLiteral("Solvane Settings")};
        for (const QStringList &row : tableRows(QStringLiteral("settingsdlg_widgets.txt"), 7))
            texts << row[4];
        for (const QStringList &row : tableRows(QStringLiteral("settingsdlg_pages.txt"), 4))
            texts << row[3];
        for (const QString &cell : std::as_const(texts)) {
            // Unquoted cells such as "-" and the empty quoted text are skipped, since neither is
            // looked up.
            if (cell.startsWith(QLatin1Char('"')) && cell != QLatin1String("\"\""))
                QVERIFY2(sources.contains(unquote(cell)), qPrintable(cell));
        }
    }

    void everyWidgetIsListed()
    {
        QStringList listed = widgetNames();
        QStringList found;
        // Children of the tab bar are excluded by comparing parentWidget with it.
        const QWidget *tabBar = form->ui.mainTab->tabBar();
        for (QWidget *w : form->dialog.findChildren<QWidget *>()) {
            // Qt's own parts: "qt_" names and the tab bar's scroll buttons.
            if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
                w->parentWidget() != tabBar) {
                found << w->objectName();
            }
        }
        listed.sort();
        found.sort();
        // The set difference is taken first so a failure names each unlisted widget; the sorted
        // list comparison then also catches missing and duplicate names.
        const QSet<QString> extra =
            QSet<QString>(found.begin(), found.end()) - QSet<QString>(listed.begin(), listed.end());
        QVERIFY2(extra.isEmpty(), qPrintable(QStringList(extra.values()).join(' ')));
        QCOMPARE(found, listed);
    }

    void layouts_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("spacing");
        QTest::addColumn<QString>("margins");
        QTest::addColumn<QStringList>("items");
        // Rows are "name | class | owner | spacing | margins | items", where items is a comma
        // list, so an item name cannot contain a comma.
        for (const QStringList &row : tableRows(QStringLiteral("settingsdlg_layouts.txt"), 6)) {
            QStringList items;
            for (const QString &item : row[5].split(QLatin1Char(','), Qt::SkipEmptyParts))
                items << item.trimmed();
            QTest::newRow(qPrintable(row[0])) << row[1] << row[2] << row[3] << row[4] << items;
        }
    }

    // Checks one layout: class, owner, spacing, margins and the ordered names of its items.
    void layouts()
    {
        QFETCH(QString, cls);
        QFETCH(QString, owner);
        QFETCH(QString, spacing);
        QFETCH(QString, margins);
        QFETCH(QStringList, items);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        auto *layout = form->dialog.findChild<QLayout *>(name);
        QVERIFY2(layout, "no such layout");
        QCOMPARE(QString::fromLatin1(layout->metaObject()->className()), cls);
        // The owner is first looked up as a layout, making this a nested layout whose parent() is
        // the enclosing layout; otherwise it must be a widget whose layout() is this one.
        if (auto *parentLayout = form->dialog.findChild<QLayout *>(owner)) {
            QCOMPARE(layout->parent(), parentLayout);
        } else {
            QWidget *w = form->widget(owner);
            QVERIFY2(w, "no such owner");
            QCOMPARE(w->layout(), layout);
        }
        if (spacing != QLatin1String("-"))
            QCOMPARE(layout->spacing(), spacing.toInt());
        // Only equal margins on all four sides can be expressed, e.g. "9" means QMargins(9, 9, 9,
        // 9).
        if (margins != QLatin1String("-")) {
            const int m = margins.toInt();
            QCOMPARE(layout->contentsMargins(), QMargins(m, m, m, m));
        }
        QStringList got;
        for (int i = 0; i < layout->count(); ++i)
            got << itemName(layout->itemAt(i));
        QCOMPARE(got, items);
    }

    // Both lists are sorted before comparing, so order does not matter but missing, extra or
    // duplicate names fail.
    void everyLayoutIsListed()
    {
        QStringList listed;
        for (const QStringList &row : tableRows(QStringLiteral("settingsdlg_layouts.txt"), 6))
            listed << row[0];
        QStringList found;
        for (QLayout *layout : form->dialog.findChildren<QLayout *>()) {
            // The tab widget's and the stacked widget's own layouts are Qt's.
            if (!layout->objectName().isEmpty())
                found << layout->objectName();
        }
        listed.sort();
        found.sort();
        QCOMPARE(found, listed);
    }

    void pages()
    {
        // Rows are "container | index | page | tab label"; the label is read only for tab widgets
        // and ignored for stacks.
        for (const QStringList &row : tableRows(QStringLiteral("settingsdlg_pages.txt"), 4)) {
            const int index = row[1].toInt();
            QWidget *container = form->widget(row[0]);
            QVERIFY(container);
            if (auto *tabs = qobject_cast<QTabWidget *>(container)) {
                QCOMPARE(tabs->widget(index)->objectName(), row[2]);
                QCOMPARE(tabs->tabText(index), unquote(row[3]));
            } else {
                auto *stack = qobject_cast<QStackedWidget *>(container);
                QVERIFY(stack);
                QCOMPARE(stack->widget(index)->objectName(), row[2]);
            }
        }
        // The counts make the table complete: 4 tabs and 2 stack pages, the same numbers the
        // screenshot loop and layOut() walk.
        QCOMPARE(form->ui.mainTab->count(), 4);
        QCOMPARE(form->ui.stackedWidget->count(), 2);
    }

    // Widgets placed by layouts end up inside their layout widget; the account views fill
    // their stack page.
    void laidOut()
    {
        // Layouts must have placed every page before geometries mean anything.
        form->layOut();
        for (const QStringList &row : tableRows(QStringLiteral("settingsdlg_widgets.txt"), 7)) {
            QWidget *w = form->widget(row[0]);
            const QRect inParent = w->parentWidget()->rect();
            // "fill" demands the exact rectangle of the parent; "layout" demands a non-empty
            // rectangle inside it; other rows are skipped.
            if (row[3] == QLatin1String("fill")) {
                QVERIFY2(w->geometry() == inParent, qPrintable(row[0]));
            } else if (row[3] == QLatin1String("layout")) {
                QVERIFY2(!w->geometry().isEmpty() && inParent.contains(w->geometry()),
                         qPrintable(row[0]));
            }
        }
    }

    void tabOrder()
    {
        // One object name per line, in the expected focus order.
        const QStringList order = dataLines(QStringLiteral("settingsdlg_taborder.txt"));
        QStringList seen;
        QWidget *start = form->ui.mainTab;
        QWidget *w = start;
        // Walks the focus chain once round from the tab widget, keeping only the first visit of
        // each listed name, so unlisted widgets in between do not matter but order does.
        do {
            if (order.contains(w->objectName()) && !seen.contains(w->objectName()))
                seen << w->objectName();
            w = w->nextInFocusChain();
        } while (w != start);
        QCOMPARE(seen, order);
    }

    void initialState()
    {
        // The form opens on the second tab and the first stack page.
        QCOMPARE(form->ui.mainTab->currentIndex(), 1);
        QCOMPARE(form->ui.stackedWidget->currentIndex(), 0);
        QVERIFY(form->ui.myaccountAddMySavings->isChecked());
        // Apart from this one check box, no radio button may start checked.
        for (QRadioButton *radio : form->dialog.findChildren<QRadioButton *>())
            QVERIFY2(!radio->isChecked(), qPrintable(radio->objectName()));
        QCOMPARE(form->ui.advancedNeverShutdownBefore->time(), QTime(0, 0));
        QCOMPARE(form->ui.myaccountPassword->echoMode(), QLineEdit::Normal);
    }

    void nothingElseIsSet()
    {
        // Qt's internal "qt_" children are skipped, since they are not part of the form.
        for (QWidget *w : form->dialog.findChildren<QWidget *>()) {
            if (w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            QVERIFY2(w->toolTip().isEmpty() && w->statusTip().isEmpty() && w->whatsThis().isEmpty(),
                     qPrintable(w->objectName()));
            if (auto *label = qobject_cast<QLabel *>(w))
                QVERIFY2(!label->buddy(), qPrintable(w->objectName()));
            if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                QVERIFY(!edit->validator());
                QVERIFY(edit->inputMask().isEmpty());
                // Compared with a fresh QLineEdit, so only the default length limit passes.
                QCOMPARE(edit->maxLength(), QLineEdit().maxLength());
            }
        }
    }

    // Checking one radio button unchecks the others of its group only.
    void radioGroups()
    {
        QList<QList<QRadioButton *>> groups;
        // One group per line, with radio button names separated by spaces; blank lines are
        // dropped, so each group has at least one button.
        for (const QString &line : dataLines(QStringLiteral("settingsdlg_groups.txt"))) {
            QList<QRadioButton *> group;
            for (const QString &name : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                auto *radio = form->dialog.findChild<QRadioButton *>(name);
                QVERIFY2(radio, qPrintable(name));
                group << radio;
            }
            groups << group;
        }
        // Start with the first button of each group checked.
        for (const auto &group : groups)
            group.first()->click();
        for (int g = 0; g < groups.size(); ++g) {
            for (QRadioButton *chosen : groups[g]) {
                chosen->click();
                for (int other = 0; other < groups.size(); ++other) {
                    for (QRadioButton *radio : groups[other]) {
                        // Groups already walked were left on their last button and later groups
                        // still on their first. With groups A=[a1,a2] and B=[b1,b2], clicking b1
                        // must leave a2 and b1 checked and a1 and b2 unchecked.
                        const bool expected = other == g  ? radio == chosen
                                              : other < g ? radio == groups[other].last()
                                                          : radio == groups[other].first();
                        QVERIFY2(radio->isChecked() == expected,
                                 qPrintable(chosen->objectName() + " vs " + radio->objectName()));
                    }
                }
            }
        }
    }

    void modeCaptionsSelectNothing()
    {
        // The window must be exposed so the simulated clicks reach the labels.
        form->dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form->dialog));
        form->ui.mainTab->setCurrentIndex(0);
        // The four captions are labels next to the mode choices; clicking them must not check any
        // radio button on the first tab.
        for (QLabel *caption : {form->ui.generalLow, form->ui.generalMedium, form->ui.generalHigh,
                                form->ui.generalCustom}) {
            QTest::mouseClick(caption, Qt::LeftButton);
        }
        for (QRadioButton *radio : form->ui.tabGeneral->findChildren<QRadioButton *>())
            QVERIFY(!radio->isChecked());
    }

    // The idle-time fields lay out right to left, yet Qt places digits by the text's own
    // direction: a short figure must still be drawn in the right half of its field.
    void timeFiguresSitAtTheRightEdge()
    {
        form->dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form->dialog));
        form->ui.mainTab->setCurrentIndex(2);
        for (QLineEdit *field : {form->ui.advancedMonitorOffTime, form->ui.advancedDisksTime,
                                 form->ui.advancedPCTime}) {
            field->setText(QStringLiteral("7"));
            // The field is grabbed with its text set; every pixel that differs from the Base
            // colour counts as drawn content.
            const QImage shot = field->grab().toImage();
            const QRgb base = field->palette().color(QPalette::Base).rgb();
            // left starts at the width, meaning nothing drawn; the first check turns that into a
            // failure.
            int left = shot.width();
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    if (shot.pixel(x, y) != base)
                        left = qMin(left, x);
                }
            }
            QVERIFY2(left < shot.width(), qPrintable(field->objectName() + " shows no figure"));
            // For a 60-pixel-wide shot, the leftmost drawn pixel must lie at x 30 or beyond.
            QVERIFY2(left >= shot.width() / 2,
                     qPrintable(QStringLiteral("%1: the figure starts at x %2 of %3")
                                    .arg(field->objectName())
                                    .arg(left)
                                    .arg(shot.width())));
        }
    }

    // Panels, frames and separators lie below whatever overlaps them.
    void panelsStackBelow()
    {
        for (const QString &name : dataLines(QStringLiteral("settingsdlg_panels.txt"))) {
            QWidget *panel = form->widget(name.trimmed());
            QVERIFY2(panel, qPrintable(name));
            // children() lists siblings in stacking order, and earlier siblings are painted below
            // later ones.
            const QObjectList siblings = panel->parentWidget()->children();
            const qsizetype at = siblings.indexOf(panel);
            // Every earlier sibling lies below the panel, so none may overlap it or it would be
            // hidden; non-widget children such as layouts are skipped.
            for (qsizetype i = 0; i < at; ++i) {
                auto *w = qobject_cast<QWidget *>(siblings[i]);
                QVERIFY2(!w || !w->geometry().intersects(panel->geometry()),
                         qPrintable(w->objectName() + " lies below " + name));
            }
        }
    }

    // Pictures of the finished skin, one per page (and the signed-in view), for a person to look
    // at.
    void screenshots()
    {
        // Pictures go to the build's SV_SCREENSHOT_DIR, which is created if missing.
        const QString dir = QStringLiteral(SV_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(dir));
        form->dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form->dialog));
        // One name for each of the 4 tabs, in tab order.
        const char *names[] = {"general", "mypower", "advanced", "myaccount"};
        for (int tab = 0; tab < 4; ++tab) {
            form->ui.mainTab->setCurrentIndex(tab);
            const QImage shot = form->dialog.grab().toImage();
            // Each shot must have the fixed window size also checked in windowLevel.
            QCOMPARE(shot.size(), QSize(363, 429));
            QVERIFY(shot.save(dir + QStringLiteral("/settings-%1.png").arg(names[tab])));
        }
        // The last tab from the loop is still current, so this shot shows that tab with the second
        // stack page.
        form->ui.stackedWidget->setCurrentIndex(1);
        QVERIFY(form->dialog.grab().save(dir + QStringLiteral("/settings-myaccount-signedin.png")));
    }
};

// Creates the QApplication and runs the private slots in declaration order, with init and cleanup
// around each one.
QTEST_MAIN(TestSettingsForm)
#include "tst_SettingsForm.moc"
