#include "port_locator.h"
#include "qt_japanese.h"
#include "traffic_log.h"
#include "traffic_pane.h"
#include "window_rig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One entry of a menu as the user sees it: a separator, or an item's text.
struct MenuEntry
{
    QString text;
    bool separator = false;
};
using Menu = QList<MenuEntry>;

// The context menu that `target` opens for a right click at `at`, read while it is open: a
// menu that runs its own loop (the panes', the scroll bars') is read from within it, one that
// pops up and returns (the fields') right after. None when no menu opens.
std::optional<Menu> contextMenu(QWidget *target, QPoint at)
{
    std::optional<Menu> read;
    const auto readOpenMenu = [&read] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || read)
            return;
        read.emplace();
        for (const QAction *action : menu->actions())
            read->append({action->text(), action->isSeparator()});
        menu->close();
    };
    QTimer::singleShot(0, target, readOpenMenu);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    readOpenMenu();
    QCoreApplication::processEvents();
    return read;
}

// Whether an item's or a button's text reads as English: letters of the Latin alphabet and no
// Japanese once the mnemonic and the shortcut are set aside, which Japanese programs write in
// Latin letters as Qt's catalogue does ("コピー(&C)\tCtrl+C"). "OK" is the Japanese button's word.
bool readsAsEnglish(const QString &text)
{
    QString words = text.section(u'\t', 0, 0);
    words.remove(QRegularExpression(u"\\(&.\\)"_s));
    words.remove(u'&');
    if (words.trimmed() == u"OK"_s)
        return false;
    for (const QChar c : std::as_const(words)) {
        const QChar::Script script = c.script();
        if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana
            || script == QChar::Script_Han)
            return false;
    }
    return words.contains(QRegularExpression(u"[A-Za-z]"_s));
}

QStringList englishIn(const Menu &menu)
{
    QStringList english;
    for (const MenuEntry &entry : menu) {
        if (!entry.separator && readsAsEnglish(entry.text))
            english.append(entry.text);
    }
    return english;
}

// The item that reads `text`, and whether a separator stands right before it.
std::optional<std::pair<MenuEntry, bool>> entryReading(const Menu &menu, const QString &text)
{
    for (qsizetype i = 0; i < menu.size(); ++i) {
        if (!menu[i].separator && menu[i].text == text)
            return std::pair {menu[i], i > 0 && menu[i - 1].separator};
    }
    return std::nullopt;
}

// The window's message box once it is open.
QMessageBox *messageBox(const CID &window)
{
    QMessageBox *box = nullptr;
    const auto open = [&] {
        const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
        box = boxes.isEmpty() ? nullptr : boxes.first();
        return box && box->isVisible();
    };
    return QTest::qWaitFor(open, 5000) ? box : nullptr;
}

} // namespace

class TestJapaneseTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const Failure failure = QtJapanese::install();
        QVERIFY2(!failure, qUtf8Printable(failure.value_or(QString())));
    }

    // Every context menu of the window, with and without a selection, the panes' scroll bars'
    // too, reads in Japanese.
    void contextMenus_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("scrollBar");

        for (const char16_t *control : {u"Tx1Port", u"Tx1Number", u"Rx1", u"Tx1"}) {
            const QString name = QString::fromUtf16(control);
            QTest::newRow(qPrintable(name)) << name << false << false;
            QTest::newRow(qPrintable(name + u", selected"_s)) << name << true << false;
        }
        QTest::newRow("Rx1's scroll bar") << u"Rx1"_s << false << true;
        QTest::newRow("Tx1's scroll bar") << u"Tx1"_s << false << true;
    }

    void contextMenus()
    {
        QFETCH(QString, control);
        QFETCH(bool, selected);
        QFETCH(bool, scrollBar);

        WindowRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        QWidget *target = nullptr;
        if (auto *field = rig.window.findChild<QLineEdit *>(control)) {
            if (selected)
                field->selectAll();
            target = field;
        } else {
            rig.window.findChild<TrafficLog *>(control)->append(
                u"(10:15:02) STATUS RING:OFF DIAL:OFF\r\n"_s.repeated(200));
            auto *pane = rig.window.findChild<TrafficPane *>(control);
            QVERIFY(pane);
            if (selected)
                pane->selectAll();
            if (scrollBar) {
                QVERIFY(QTest::qWaitFor([pane] { return pane->verticalScrollBar()->isVisible(); }));
                target = pane->verticalScrollBar();
            } else {
                target = pane->viewport();
            }
        }
        const std::optional<Menu> menu = contextMenu(target, target->rect().center());
        QVERIFY(menu);
        QVERIFY(!menu->isEmpty());
        QCOMPARE(englishIn(*menu), QStringList());
    }

    // The panes' menu is a read-only text view's, in the fields' words and form: the same items
    // for copying and selecting all, their shortcuts shown, a separator before selecting all.
    // Where the platform shows no shortcuts in context menus, neither do the panes.
    void panesMenuReadsAsTheFields_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<bool>("shortcutsShown");
        QTest::newRow("Rx1") << u"Rx1"_s << true;
        QTest::newRow("Tx1") << u"Tx1"_s << true;
        QTest::newRow("Rx1, no shortcuts shown") << u"Rx1"_s << false;
    }

    void panesMenuReadsAsTheFields()
    {
        QFETCH(QString, pane);
        QFETCH(bool, shortcutsShown);

        QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, !shortcutsShown);
        const auto restore = qScopeGuard(
            [] { QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, false); });
        WindowRig rig;
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        auto *field = rig.window.findChild<QLineEdit *>(u"Tx1Number"_s);
        const std::optional<Menu> fields = contextMenu(field, field->rect().center());
        QVERIFY(fields);
        QWidget *view = rig.window.findChild<TrafficPane *>(pane)->viewport();
        const std::optional<Menu> panes = contextMenu(view, view->rect().center());
        QVERIFY(panes);

        // Qt's catalogue words the fields' items, which the panes' are held against.
        const QList<std::pair<const char *, QKeySequence::StandardKey>> items
            = {{"&Copy", QKeySequence::Copy}, {"Select All", QKeySequence::SelectAll}};
        QStringList expected;
        for (const auto &[words, key] : items) {
            expected.append(QCoreApplication::translate("QLineEdit", words));
            if (shortcutsShown)
                expected.last() += u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
        }
        QStringList ours;
        for (const MenuEntry &entry : *panes) {
            if (!entry.separator)
                ours.append(entry.text);
        }
        QCOMPARE(ours, expected);
        for (const QString &text : std::as_const(expected)) {
            const auto inPane = entryReading(*panes, text);
            const auto inField = entryReading(*fields, text);
            QVERIFY(inPane);
            QVERIFY2(inField, qUtf8Printable(text));
            QCOMPARE(inPane->second, inField->second);
        }
        QVERIFY(entryReading(*panes, expected.last())->second);
    }

    // Every message box the window shows reads in Japanese: its text, its button, and the menu
    // of its text where it has one; and where the reason is one that Qt words itself, as it does
    // a missing file, that reason too.
    void messageBoxes_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QString>("reason");

        QTest::newRow("no such port") << u"0"_s << false << QString();
        QTest::newRow("out of range") << u"99999"_s << false << QString();
        QTest::newRow("device not found")
            << u"5"_s << false
            << QCoreApplication::translate("QIODevice", "No such file or directory");
        QTest::newRow("device lost") << u"3"_s << true << QString();
    }

    void messageBoxes()
    {
        QFETCH(QString, port);
        QFETCH(bool, unplugged);
        QFETCH(QString, reason);

        WindowRig rig;
        QVERIFY(rig.published);
        QVERIFY(QFile::link(QDir(PortLocator::linkFolder()).filePath(u"absent-device"_s),
                            PortLocator::linkPath(5)));
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        rig.window.findChild<QLineEdit *>(u"Tx1Port"_s)->setText(port);
        rig.click(u"dial1");
        if (unplugged) {
            QVERIFY(QTest::qWaitFor([&] { return rig.link()->isOpen(); }));
            rig.device.unplug();
        }
        QMessageBox *box = messageBox(rig.window);
        QVERIFY(box);

        QVERIFY2(!readsAsEnglish(box->text()), qUtf8Printable(box->text()));
        if (!reason.isEmpty()) {
            QVERIFY(!readsAsEnglish(reason));
            QVERIFY2(box->text().contains(u'（' + reason + u'）'), qUtf8Printable(box->text()));
        }
        QStringList english;
        for (const QAbstractButton *button : box->buttons()) {
            if (readsAsEnglish(button->text()))
                english.append(button->text());
        }
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text() != box->text())
                continue;
            if (const std::optional<Menu> menu = contextMenu(label, label->rect().center()))
                english += englishIn(*menu);
        }
        QCOMPARE(english, QStringList());
        QCOMPARE(box->buttons().size(), 1);
        box->close();
    }
};

QTEST_MAIN(TestJapaneseTexts)
#include "tst_japanese_texts.moc"
