/*
 * Checks, without a display, two parts of the scanner's alert path: AlertMail turns the user's
 * text and e-mail settings into a recipient list plus the problems found, and builds the message
 * bytes, while ScannerButtonModel maps the scanner state to the button's colours, label and menu.
 * Each test calls these static functions directly and compares plain values, so no test depends on
 * another or on the order they run in.
 */
#include "scanner/AlertMail.h"
#include "scanner/ScannerButtonModel.h"

#include <QTest>

// Who gets the alert e-mail and what it says; what the scanner button shows and offers.
class TestAlertMail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the settings, whether a mail is wanted at all, the addresses expected in
    // order, and how many problems recipients reports; a refused input adds one problem and is
    // left out of the list while the other recipients still come through.
    void testRecipients_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<bool>("email");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<int>("problems");
        QTest::newRow("both, gateway first")
            << true << "555 123-4567" << "Verizon" << true << "me@example.com" << true
            << QStringList{"5551234567@vtext.com", "me@example.com"} << 0;
        // With no carrier chosen and e-mail off, nothing is wanted and no recipient results, yet
        // this counts as no problem at all.
        QTest::newRow("text without carrier") << true << "5551234" << "Select Carrier" << false << "" << false
                                              << QStringList{} << 0;
        QTest::newRow("text off, e-mail on") << false << "5551234" << "Verizon" << true << "me@example.com" << true
                                             << QStringList{"me@example.com"} << 0;
        // Only the digits of the number are kept, so "+1 (555) 123.4567" becomes 15551234567
        // before the gateway is appended; the empty address is skipped without a problem.
        QTest::newRow("e-mail on but empty") << true << "+1 (555) 123.4567" << "AT&T" << true << "" << true
                                             << QStringList{"15551234567@txt.att.net"} << 0;
        // This row and the next two each carry one address that must be refused whole: a second
        // address after a comma, a header slipped in after CRLF, or a name with the address in
        // angle brackets.
        QTest::newRow("second address smuggled in") << false << "" << "" << true << "me@example.com, you@evil.example"
                                                    << true << QStringList{} << 1;
        QTest::newRow("header smuggled in") << false << "" << "" << true << "me@example.com\r\nBcc: x@evil.example"
                                            << true << QStringList{} << 1;
        QTest::newRow("display name form") << false << "" << "" << true << "Me <me@example.com>" << true
                                           << QStringList{} << 1;
        // Letters in the number refuse the text gateway as one problem, but the e-mail address
        // still goes through on its own.
        QTest::newRow("letters in the number") << true << "555-CALL-NOW" << "Sprint" << true << "me@example.com"
                                               << true << QStringList{"me@example.com"} << 1;
    }

    void testRecipients()
    {
        QFETCH(bool, text);
        QFETCH(QString, number);
        QFETCH(QString, carrier);
        QFETCH(bool, email);
        QFETCH(QString, address);
        QFETCH(bool, wanted);
        QFETCH(QStringList, to);
        QFETCH(int, problems);
        const AlertMail::Settings s{text, number, carrier, email, address};
        // The second argument says whether a real carrier was chosen; here the placeholder "Select
        // Carrier" and an empty name both count as none.
        QCOMPARE(AlertMail::wanted(s, carrier != QLatin1String("Select Carrier") && !carrier.isEmpty()), wanted);
        const AlertMail::Recipients r = AlertMail::recipients(s);
        QCOMPARE(r.to, to);
        QCOMPARE(r.problems.size(), problems);
    }

    void testMessage()
    {
        const QByteArray m = AlertMail::message(QStringLiteral("alerts@example.com"),
                                                {QStringLiteral("5551234@vtext.com"), QStringLiteral("me@example.com")},
                                                QStringLiteral("a.example, b.example"),
                                                QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        // The header block ends at the first CRLF CRLF; splitting it on LF alone leaves a trailing
        // CR on each header, which the trimmed lookup below removes.
        const qsizetype split = m.indexOf("\r\n\r\n");
        QVERIFY(split > 0);
        const QList<QByteArray> headers = m.left(split).split('\n');
        const auto header = [&](const QByteArray& name) {
            for (const QByteArray& h : headers)
                if (h.startsWith(name + ": "))
                    return h.mid(name.size() + 2).trimmed();
            return QByteArray();
        };
        QCOMPARE(header("From"), QByteArray("Quillory <alerts@example.com>"));
        QCOMPARE(header("To"), QByteArray("5551234@vtext.com, me@example.com"));
        QCOMPARE(header("Subject"), QByteArray("Quillory Status Update"));
        QCOMPARE(header("X-Mailer"), QByteArray("QVRY Alert"));
        // The time is given in UTC, so the header reads +0000 whatever the machine's zone.
        QCOMPARE(header("Date"), QByteArray("Fri, 02 Jan 2026 03:04:05 +0000"));
        // Message-ID changes with each call, so only its ending is checked.
        QVERIFY(header("Message-ID").endsWith("@example.com>"));
        // split + 4 skips the four bytes of the blank line to reach the body.
        QCOMPARE(m.mid(split + 4), QByteArray("The following domains may be offline:\r\na.example, b.example\r\n"));
        // Once every CRLF is removed no bare LF may remain, which proves every line break in the
        // message is CRLF.
        QVERIFY(!QByteArray(m).replace("\r\n", "").contains('\n'));
    }

    void testButtonLook_data()
    {
        QTest::addColumn<bool>("autoScan");
        QTest::addColumn<bool>("logEmpty");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<QString>("fill");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QString>("label");
        // Rows change one input at a time; an empty border means the look carries an invalid
        // colour, as in the hover and pressed rows.
        QTest::newRow("on, light") << true << true << false << false << false << "#235ca2" << "#111416" << "Autoscan On";
        QTest::newRow("on, dark") << true << true << true << false << false << "#053492" << "#aad5ee" << "Autoscan On";
        QTest::newRow("outage logged") << true << false << false << false << false << "#5a0000" << "#111416"
                                       << "Autoscan On";
        QTest::newRow("off ignores the log") << false << false << false << false << false << "#52616d" << "#111416"
                                             << "Autoscan Off";
        QTest::newRow("off, dark") << false << true << true << false << false << "#06132f" << "#aad5ee"
                                   << "Autoscan Off";
        QTest::newRow("hover") << true << false << false << true << false << "#06275c" << "" << "Autoscan On";
        QTest::newRow("pressed") << false << true << false << false << true << "#434243" << "" << "Autoscan Off";
    }

    void testButtonLook()
    {
        QFETCH(bool, autoScan);
        QFETCH(bool, logEmpty);
        QFETCH(bool, dark);
        QFETCH(bool, hover);
        QFETCH(bool, pressed);
        QFETCH(QString, fill);
        QFETCH(QString, border);
        QFETCH(QString, label);
        const auto look = ScannerButtonModel::look({autoScan, logEmpty, dark, hover, pressed});
        QCOMPARE(look.fill.name(), fill);
        QCOMPARE(look.border.isValid() ? look.border.name() : QString(), border);
        QCOMPARE(look.label, label);
        // The label sits one pixel further right when autoscan is on than when it is off.
        QCOMPARE(look.labelX, autoScan ? 11 : 10);
    }

    void testMenu()
    {
        // Disabled items are wrapped in parentheses, so one string list checks both text and
        // state; the separator shows up as the disabled item "-".
        const auto texts = [](const QList<ScannerButtonModel::Item>& items) {
            QStringList t;
            for (const auto& i : items)
                t << (i.enabled ? i.text : "(" + i.text + ")");
            return t;
        };
        // With autoscan on, the first, disabled line names the group and the time to the next
        // scan; with it off, the line shows a fixed heading instead and the toggle offers On.
        QCOMPARE(texts(ScannerButtonModel::menuItems(true, QStringLiteral("Domain Library"), QStringLiteral("in 0:09:59"))),
                 (QStringList{"(Scanning Group Domain Library in 0:09:59)",
                              "Turn Autoscanner Off",
                              "(-)",
                              "Edit Autoscanner Settings",
                              "Scanner Log"}));
        QCOMPARE(texts(ScannerButtonModel::menuItems(false, QStringLiteral("Work"), QString())),
                 (QStringList{"(Monitor Domains for Uptime)",
                              "Turn Autoscanner On",
                              "(-)",
                              "Edit Autoscanner Settings",
                              "Scanner Log"}));
    }
};

// Runs under a core application: nothing in these tests opens a window.
QTEST_GUILESS_MAIN(TestAlertMail)
#include "TestAlertMail.moc"
