#pragma once

#include "app/AppRunFixture.h"
#include "controls/dclistbox.h"
#include "domain/DomainRow.h"
#include "mainwindow/DetailPane.h"
#include "platform/ClickLabel.h"
#include "platform/DateText.h"
#include "platform/NoticeArea.h"
#include "store/Globals.h"
#include "support/RealXFixture.h"
#include "support/XKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <functional>
#include <optional>

inline const QString Answered = QStringLiteral("Stand-in Registrar, Inc.");
inline const QDate AnsweredDate(2034, 7, 28);

// Rows for each window manager (none for an empty name), named after what they test.
inline void windowManagers(const QString& name, const std::function<void(QTestData&)>& fill)
{
    for (const QString& manager : {QString(), QStringLiteral("icewm"), QStringLiteral("openbox")}) {
        const QString row =
            name + QStringLiteral(", ") + (manager.isEmpty() ? QStringLiteral("no window manager") : manager);
        QTestData& data = QTest::newRow(qPrintable(row)) << manager;
        fill(data);
    }
}

// The detail pane's "Registrar" or "Expires" field.
inline QLineEdit* detailField(const winMain* window, const QString& which)
{
    return which == QLatin1String("Registrar") ? static_cast<QLineEdit*>(window->fldRegistrar())
                                               : static_cast<QLineEdit*>(window->fldExpires());
}

// A click into the field, Ctrl+A, and text typed over what it held.
inline void typeOver(QLineEdit* field, const QString& text)
{
    XKeys::click(field, field->rect().center());
    QTRY_VERIFY(field->hasFocus());
    XKeys::key(QStringLiteral("ctrl+a"));
    XKeys::type(text);
    QCOMPARE(field->text(), text);
}

// The record of that name, or null.
inline const qvryDomain* named(const QList<qvryDomain>& records, const QString& name)
{
    const auto found =
        std::find_if(records.cbegin(), records.cend(), [&](const qvryDomain& d) { return d.name == name; });
    return found == records.cend() ? nullptr : &*found;
}

// The domain's registrar and expiry in the detail pane, the record, its row and the library saved
// (and read back): each as typed where given, else as the answer has it.
inline void verifyParts(winMain* window, const QString& name, const QString& typedRegistrar, const QString& typedExpiry)
{
    const qvryDomain* record = named(window->library().myDomains, name);
    QVERIFY(record);
    if (typedRegistrar.isEmpty())
        QCOMPARE(record->registrar, Answered);
    else
        QCOMPARE(record->registrar, typedRegistrar);
    if (typedExpiry.isEmpty())
        QCOMPARE(DateText::parse(record->expiration), std::optional<QDate>(AnsweredDate));
    else
        QCOMPARE(record->expiration, typedExpiry);
    QCOMPARE(window->fldRegistrar()->text(), record->registrar);
    QCOMPARE(window->fldExpires()->text(), record->expiration);
    const ListBox* list = window->boxDomains();
    int row = 0;
    while (row < list->ListCount() && list->Cell(row, DomainRow::Name) != name)
        ++row;
    QCOMPARE(list->Cell(row, DomainRow::Registrar), record->registrar);
    QCOMPARE(list->Cell(row, DomainRow::Expiry), record->expiration);

    window->_fileSave_Action();
    const std::optional<LibraryData> saved = AppRun::savedLibrary();
    QVERIFY(saved);
    const qvryDomain* kept = named(saved->domains, name);
    QVERIFY(kept);
    QCOMPARE(kept->registrar, record->registrar);
    QCOMPARE(kept->expiration, record->expiration);
}

// A notice listed in the window, for F6 to visit; null when the strip did not show.
inline NoticeArea* listANotice(winMain* window)
{
    NoticeArea* notices = NoticeArea::of(window);
    if (!notices)
        return nullptr;
    notices->add({QStringLiteral("WhoIs Lookup Failed"), QStringLiteral("bravo.example"), QStringLiteral("Text")});
    if (!QTest::qWaitFor([notices] { return notices->isVisible(); }))
        return nullptr;
    XKeys::focusWindow(window); // the window manager has seen the window grow
    return notices;
}

// What the tests of a name, a group name, a cell or a field the user has open for typing stand on:
// the program started as its main starts it on a real X server under the row's window manager,
// keys at typing speed, and lookups held until the test releases them.
class OpenEditsFixture
{
protected:
    // For the test's init(): skips the row where there is no X server.
    void setUp()
    {
        if (!XKeys::available())
            QSKIP("no X server (Xvfb) to send real keys through");
        m_x.emplace();
        m_commands = &m_x->commands();
    }

    // For the test's cleanup().
    void tearDown()
    {
        AppRun::end(m_window);
        m_x.reset();
    }

    // Keys at typing speed.
    static constexpr int KeyGapMs = 120;

    // The row's window manager (none for an empty name) started before the window opens.
    bool startWindowManager(const QString& manager) { return m_x->startWindowManager(manager); }
    // The program started as its main starts it, its window active, automatic lookups on, the
    // domains given listed and sorted in the order given.
    winMain* open(const QString& order, const QStringList& domains);
    // Ctrl+N, the name, Return, a key at a time at typing speed.
    static void nameNewDomain(const QString& name);
    // Every lookup has answered, and whatever it set off has had its turn.
    void waitForTheLookups();
    const qvryDomain* record(const QString& name) const;
    // The names in the list, top to bottom.
    QStringList listed() const;
    // The list is in its order: sorting it again moves nothing.
    bool inOrder();
    // The row's window manager, then the program opened as open() does, its lookups held until the
    // test releases them; name's answer (when one is named) a registrar and an expiration date.
    winMain* openToBeAnswered(const QString& order, const QStringList& domains, const QString& name);

    std::optional<RealXFixture> m_x;
    FakeCommands* m_commands = nullptr; // the fixture's
    QPointer<winMain> m_window;
};

inline winMain* OpenEditsFixture::open(const QString& order, const QStringList& domains)
{
    m_window = AppRun::start();
    winMain* w = m_window;
    Globals::autoGetWhoIs = true;
    int day = 1;
    for (const QString& name : domains)
        addDomain(
            w, name, QStringLiteral("Old Registrar"), QStringLiteral("2030-03-%1").arg(day++, 2, 10, QLatin1Char('0')));
    w->domainList()->sortDomainsBy(order);
    if (!XKeys::activate(w))
        return nullptr;
    w->boxDomains()->setFocus();
    return QTest::qWaitFor([w] { return w->boxDomains()->hasFocus(); }) ? w : nullptr;
}

inline void OpenEditsFixture::nameNewDomain(const QString& name)
{
    XKeys::key(QStringLiteral("ctrl+n"));
    QTest::qWait(KeyGapMs);
    XKeys::type(name, KeyGapMs);
    QTest::qWait(KeyGapMs);
    XKeys::key(QStringLiteral("Return"));
    QTest::qWait(KeyGapMs);
}

inline void OpenEditsFixture::waitForTheLookups()
{
    QVERIFY(m_x->waitForTheLookups(m_window));
    QVERIFY(!m_window->fldGettingWhoIs()->isVisible());
}

inline const qvryDomain* OpenEditsFixture::record(const QString& name) const
{
    for (const qvryDomain& d : m_window->library().myDomains)
        if (d.name == name)
            return &d;
    return nullptr;
}

inline QStringList OpenEditsFixture::listed() const
{
    QStringList names;
    for (int row = 0; row < m_window->boxDomains()->ListCount(); ++row)
        names << m_window->boxDomains()->Cell(row, DomainRow::Name);
    return names;
}

inline bool OpenEditsFixture::inOrder()
{
    const QStringList before = listed();
    m_window->domainList()->sortAgain();
    return listed() == before;
}

inline winMain* OpenEditsFixture::openToBeAnswered(const QString& order, const QStringList& domains, const QString& name)
{
    QFETCH(QString, manager);
    if (!startWindowManager(manager))
        return nullptr;
    m_commands->setWhoisMode(QStringLiteral("held"));
    if (!name.isEmpty())
        m_commands->setWhoisAnswer(name, FakeCommands::whoisAnswer(Answered, AnsweredDate.toString(Qt::ISODate)));
    return open(order, domains);
}
