/*
 * Drives DomainListController through a fresh DomainFixture in each test. It checks the rows the
 * controller writes into the list box (cells and tags addressed by DomainRow columns), the library
 * it changes, and the signals and messages it emits. Globals are reset before each test. Where the
 * controller asks a question, answers are queued beforehand with UserMessages::queueAnswer, and
 * lastShown reads back what was asked. Several tests change records behind the controller's back
 * and call refilter, to show that reused rows still match their records after renames, edits of
 * the same length, a new day and removals.
 */
#include "TestDomainFixture.h"

#include <QImage>

#include "domain/DomainRow.h"
#include "platform/OpenUrl.h"
#include "platform/UserMessages.h"
#include "store/Globals.h"
#include "support/EndlessDevice.h"
#include "support/NamedPipe.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>

#include <memory>

// The domain list through its real list box: refill, sort, add, rename, duplicate, delete,
// status and the CSV drop.
class TestDomainListController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Resets settings such as autoGetWhoIs before every test, since some tests turn it on.
    void init() { Globals::resetToStartValues(); }

    void testRefillBuildsFullRowsInOrder()
    {
        DomainFixture f;
        // Inactive gamma hidden at start; name order ignoring case.
        QCOMPARE(f.names(), (QStringList{"alpha.com", "Beta.org", "delta.io", "eta.com", "zeta.com"}));
        // The five shown rows are counted; inactive gamma is the one hidden.
        QCOMPARE(f.dc->domainCountText(), QStringLiteral("5 Domains"));
        QCOMPARE(f.dc->inactiveCountText(), QStringLiteral("1 Inactive Domain"));
        const int alpha = f.rowOf("alpha.com");
        QCOMPARE(f.domains->Cell(alpha, DomainRow::Dns), QStringLiteral("ns1.a.net"));
        QCOMPARE(f.domains->Cell(alpha, DomainRow::GroupId), QStringLiteral("20"));
        // RecordIndex holds the record's index in myDomains, and DomainId holds its id.
        QCOMPARE(f.domains->CellTag(alpha, DomainRow::RecordIndex).toString(), QStringLiteral("1"));
        QCOMPARE(f.domains->CellTag(alpha, DomainRow::DomainId).toString(), QStringLiteral("101"));
        QCOMPARE(f.domains->CellTag(alpha, DomainRow::Status).toString(), QStringLiteral("Active"));
        // Expiring today counts as expired; a future date and "Not Found" do not.
        QVERIFY(DomainRow::isExpired(*f.domains, alpha));
        QVERIFY(!DomainRow::isExpired(*f.domains, f.rowOf("eta.com")));
        QVERIFY(!DomainRow::isExpired(*f.domains, f.rowOf("delta.io")));
        QVERIFY(DomainRow::isExpired(*f.domains, f.rowOf("zeta.com")));
        // Searching only refills; nothing is marked changed.
        f.dc->filterDomains("ETA");
        // "ETA" is found in Beta.org, eta.com and zeta.com; a search refills without touching the
        // library.
        QCOMPARE(f.names(), (QStringList{"Beta.org", "eta.com", "zeta.com"}));
        QCOMPARE(f.changedCount, 0);
    }

    void testDragPictureNamesOneDomainOrCountsSeveral()
    {
        DomainFixture f;
        // The badge colour that appears only when several rows are dragged.
        const QColor badgeBlue(0x28, 0xA1, 0xE2);
        const int alpha = f.rowOf("alpha.com");
        f.domains->selectRows({alpha});
        QImage one = f.dc->dragPicture(alpha).toImage();
        QCOMPARE(one.size(), QSize(500, 40));
        // With one row the picture shows the name, so there is no badge at this point.
        QVERIFY(one.pixelColor(40, 19) != badgeBlue); // a name, no badge
        QCOMPARE(one.pixelColor(499, 0).alpha(), 0);  // transparent where nothing is drawn

        f.domains->selectRows({alpha, f.rowOf("eta.com"), f.rowOf("zeta.com")});
        QImage several = f.dc->dragPicture(alpha).toImage();
        // With three rows a badge is drawn at this spot.
        QCOMPARE(several.pixelColor(40, 13), badgeBlue);
        QCOMPARE(several.pixelColor(200, 19).alpha(), 0);
    }

    void testRefillShowsEditsMadeElsewhere()
    {
        // Rows are reused between refills only while their record is unchanged.
        DomainFixture f;
        // The indices follow the fixture order: 6 is eta, 2 Beta, 4 delta and 5 zeta. After the
        // refill, delta is gone as inactive and aardvark sorts first.
        f.lib.myDomains[6].name = "aardvark.com";       // eta, renamed by another editor
        f.lib.myDomains[2].DNS = "ns7.changed.net";      // Beta
        f.lib.myDomains[4].active = false;               // delta
        f.lib.myDomains[5].expiration = "2030-01-01";    // zeta no longer expired
        f.dc->refilter();
        QCOMPARE(f.names(), (QStringList{"aardvark.com", "alpha.com", "Beta.org", "zeta.com"}));
        QCOMPARE(f.domains->Cell(f.rowOf("Beta.org"), DomainRow::Dns), QStringLiteral("ns7.changed.net"));
        QVERIFY(!DomainRow::isExpired(*f.domains, f.rowOf("zeta.com")));
        // Texts changed in place at the same length, in a cell and in a tag.
        f.lib.myDomains[2].ftpPass = QStringLiteral("secret1").toUpper();
        f.lib.myDomains[2].owner = QStringLiteral("Ann Lee").toUpper();
        f.dc->refilter();
        f.lib.myDomains[2].ftpPass[6] = QLatin1Char('2');
        f.lib.myDomains[2].owner[0] = QLatin1Char('D');
        f.dc->refilter();
        QCOMPARE(f.domains->Cell(f.rowOf("Beta.org"), DomainRow::FtpPassword), QStringLiteral("SECRET2"));
        QCOMPARE(f.domains->CellTag(f.rowOf("Beta.org"), DomainRow::Owner).toString(), QStringLiteral("DNN LEE"));
        // A new day renews the expired marks.
        f.clock.set(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
        f.dc->refilter();
        QVERIFY(DomainRow::isExpired(*f.domains, f.rowOf("zeta.com")));
        // Records removed elsewhere: every row still names its own record.
        f.lib.myDomains.removeAt(1);
        f.dc->refilter();
        QCOMPARE(f.names(), (QStringList{"aardvark.com", "Beta.org", "zeta.com"}));
        for (int row = 0; row < f.domains->ListCount(); ++row)
            QCOMPARE(f.lib.myDomains.at(DomainRow::recordIndex(*f.domains, row)).name, f.domains->Cell(row, 0));
    }

    void testListEditsNeverReachOtherRefills()
    {
        // The list shows the rows the refill keeps between keystrokes; what is written into the
        // list (an edit the record does not take) is gone at the next refill, and the list
        // outlives the controller that filled it.
        DomainFixture f;
        const int beta = f.rowOf("Beta.org");
        // Writes straight into the list, bypassing the record.
        f.domains->setCell(beta, DomainRow::Dns, QStringLiteral("typed.but.not.kept"));
        f.domains->setCellTag(beta, DomainRow::Owner, QStringLiteral("nobody"));
        QCOMPARE(f.domains->Cell(beta, DomainRow::Dns), QStringLiteral("typed.but.not.kept"));
        f.dc->refilter();
        QCOMPARE(f.domains->Cell(f.rowOf("Beta.org"), DomainRow::Dns), f.lib.myDomains.at(2).DNS);
        QCOMPARE(f.domains->CellTag(f.rowOf("Beta.org"), DomainRow::Owner).toString(), f.lib.myDomains.at(2).owner);

        const QStringList shown = f.names();
        // The paint callbacks call dc through the fixture, so they are cleared before dc is
        // deleted and nulled.
        f.domains->CellBackgroundPaint = nullptr;
        f.domains->CellTextPaint = nullptr;
        delete f.dc;
        f.dc = nullptr;
        QCOMPARE(f.names(), shown);
        // The list still paints with no controller behind it.
        f.domains->viewport()->repaint();
    }

    void testSortOrders_data()
    {
        QTest::addColumn<QString>("sortBy");
        QTest::addColumn<QStringList>("order");
        // Name order ignores case, so Beta.org falls between alpha and delta.
        QTest::newRow("Domain") << "Domain" << QStringList{"alpha.com", "Beta.org", "delta.io", "eta.com", "zeta.com"};
        // Dates by date (zeta 2025 first), "Not Found" after every date.
        QTest::newRow("Expiration") << "Expiration"
                                    << QStringList{"zeta.com", "alpha.com", "eta.com", "Beta.org", "delta.io"};
        // eta has no DNS and comes first; the rest follow ns0, ns1, ns2, ns9.
        QTest::newRow("DNS") << "DNS" << QStringList{"eta.com", "zeta.com", "alpha.com", "delta.io", "Beta.org"};
        // Ungrouped Beta and eta come first, then Clients (alpha, zeta), then Servers (delta).
        QTest::newRow("Group") << "Group" << QStringList{"Beta.org", "eta.com", "alpha.com", "zeta.com", "delta.io"};
        // Custom follows the sortOrder set in add: alpha 0, Beta 1, delta 3, zeta 4, eta 5.
        QTest::newRow("Custom") << "Custom" << QStringList{"alpha.com", "Beta.org", "delta.io", "zeta.com", "eta.com"};
    }

    void testSortOrders()
    {
        QFETCH(QString, sortBy);
        QFETCH(QStringList, order);
        DomainFixture f;
        f.dc->sortDomainsBy(sortBy);
        QCOMPARE(f.names(), order);
        QCOMPARE(f.lib.sortBy, sortBy);
        // Storing the new sortBy raises libraryChanged once.
        QCOMPARE(f.changedCount, 1);
        // A refill keeps the order; choosing it again still marks the library changed.
        f.dc->refilter();
        QCOMPARE(f.names(), order);
        f.dc->sortDomainsBy(sortBy);
        QCOMPARE(f.changedCount, 2);
    }

    void testSortKeepsSelection()
    {
        DomainFixture f;
        f.selectOnly({"delta.io"});
        f.dc->sortDomainsBy("Expiration");
        QCOMPARE(f.domains->SelCount(), 1);
        // The selection follows delta.io to its new row.
        QCOMPARE(f.domains->Cell(f.domains->ListIndex(), 0), QStringLiteral("delta.io"));
    }

    void testAddRenameFollowsServerAndStartsWhois()
    {
        DomainFixture f;
        Globals::autoGetWhoIs = true;
        QStringList looked;
        QObject::connect(f.dc, &DomainListController::whoisRequested, [&](const QString& host, int) { looked << host; });
        // Row 1 is Clients, group "20", which lists alpha and zeta.
        f.groups->setListIndex(1); // Clients
        QCOMPARE(f.names(), (QStringList{"alpha.com", "zeta.com"}));

        // The new record joins the selected group: Clients' count goes from 3 to 4, the library
        // holds 7, and the name starts selected in the editor.
        f.dc->makeNewDomain();
        const int row = f.domains->LastIndex();
        QCOMPARE(f.domains->Cell(row, 0), QStringLiteral("untitled.com"));
        QCOMPARE(f.domains->Cell(row, DomainRow::FtpServer), QStringLiteral("untitled.com"));
        QCOMPARE(f.domains->Cell(row, DomainRow::GroupId), QStringLiteral("20"));
        QCOMPARE(f.domains->ListIndex(), row);
        QCOMPARE(f.lib.domainGroupsCount.at(0), 4);
        QCOMPARE(f.lib.count(), 7);
        QCOMPARE(f.lib.myDomains.last().group, QStringLiteral("20"));
        QLineEdit* editor = f.domains->ActiveCell();
        QVERIFY(editor);
        QCOMPARE(editor->selectedText(), QStringLiteral("untitled.com"));

        QTest::keyClicks(editor, "WWW.B");
        // The umlaut goes in as a key event that carries only its text.
        QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ü"));
        QCoreApplication::sendEvent(editor, &umlaut);
        QTest::keyClicks(editor, "cher.de");
        // The FTP server follows the typed name, record included.
        QCOMPARE(f.lib.myDomains.last().ftpServer, QStringLiteral("WWW.Bücher.de"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!f.domains->isEditing());
        QCOMPARE(f.lib.myDomains.last().name, QStringLiteral("Bücher.de"));
        QCOMPARE(f.domains->Cell(f.rowOf("Bücher.de"), 0), QStringLiteral("Bücher.de"));
        // The lookup receives the name's IDNA ASCII form.
        QCOMPARE(looked, QStringList{"xn--bcher-kva.de"});
        QVERIFY(f.dc->needToSort()); // sorted by name when the lookup ends
        QVERIFY(f.changedCount > 0);
    }

    void testRenameToUnsafeNameRunsNoLookup()
    {
        DomainFixture f;
        Globals::autoGetWhoIs = true;
        QStringList looked;
        QObject::connect(f.dc, &DomainListController::whoisRequested, [&](const QString& host, int) { looked << host; });
        const int row = f.rowOf("eta.com");
        f.domains->setListIndex(row);
        f.domains->EditCell(row, 0);
        // A name containing shell characters is stored but gets no WhoIs lookup; a message says so
        // instead.
        f.domains->ActiveCell()->setText("x.com; rm -rf ~");
        QTest::keyClick(f.domains->ActiveCell(), Qt::Key_Return);
        QTRY_VERIFY(!f.domains->isEditing());
        QVERIFY(looked.isEmpty());
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("No WhoIs Lookup"));
        // The name itself is kept as typed (the list re-sorts by name at once).
        QCOMPARE(f.lib.myDomains.at(6).name, QStringLiteral("x.com; rm -rf ~"));
        QCOMPARE(f.names().last(), QStringLiteral("zeta.com"));
    }

    void testTypeAheadAndKeys()
    {
        DomainFixture f;
        f.domains->setFocus();
        // Type-ahead on "d" selects delta.io.
        QTest::keyClick(f.domains, 'd');
        QCOMPARE(f.domains->Cell(f.domains->ListIndex(), 0), QStringLiteral("delta.io"));
        // 500 ms later the typed text becomes "dz", which matches nothing.
        f.clock.advance(std::chrono::milliseconds(500));
        QTest::keyClick(f.domains, 'z'); // "dz" matches nothing: selection stays
        QCOMPARE(f.domains->Cell(f.domains->ListIndex(), 0), QStringLiteral("delta.io"));
        // After 1001 ms the typed text starts afresh, and "B" finds Beta.org ignoring case.
        f.clock.advance(std::chrono::milliseconds(1001));
        QTest::keyClick(f.domains, 'B');
        QCOMPARE(f.domains->Cell(f.domains->ListIndex(), 0), QStringLiteral("Beta.org"));
        // Return starts editing the selected name.
        QTest::keyClick(f.domains, Qt::Key_Return);
        QVERIFY(f.domains->isEditing());
    }

    void testDuplicate()
    {
        DomainFixture f;
        // zeta is selected before alpha, yet alpha is copied: the first selected row in list order
        // decides.
        f.selectOnly({"zeta.com", "alpha.com"});
        f.dc->duplicateDomain();
        const int copy = f.domains->LastIndex();
        QCOMPARE(f.domains->Cell(copy, 0), QStringLiteral("alpha.com"));
        QCOMPARE(f.domains->SelCount(), 1);
        QCOMPARE(f.domains->ListIndex(), copy);
        // The copy becomes record 7 with a new id and joins alpha's group, so Clients counts 4.
        QCOMPARE(f.domains->CellTag(copy, DomainRow::RecordIndex).toString(), QStringLiteral("7"));
        QVERIFY(f.domains->CellTag(copy, DomainRow::DomainId).toString() != QStringLiteral("101"));
        QCOMPARE(f.lib.myDomains.at(7).id, f.domains->CellTag(copy, DomainRow::DomainId).toString());
        QCOMPARE(f.lib.domainGroupsCount.at(0), 4);
    }

    void testDeleteAsksAndRenumbers()
    {
        DomainFixture f;
        // Inactive records are shown so that gamma can be selected.
        f.dc->setShowInactive(true);
        f.selectOnly({"Beta.org"});
        // Cancel leaves the library as it was and raises no change.
        UserMessages::queueAnswer("Cancel");
        f.dc->deleteDomain();
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("Are you sure you want to delete Beta.org?"));
        QCOMPARE(UserMessages::lastShown().buttons, (QStringList{"Delete", "Cancel"}));
        QCOMPARE(f.lib.count(), 6);
        QCOMPARE(f.changedCount, 0);

        f.selectOnly({"Beta.org", "gamma.net"});
        // With two selected, the question counts the domains instead of naming them. Removing Beta
        // and gamma leaves 4 records and drops Clients from 3 to 2.
        UserMessages::queueAnswer("Delete");
        f.dc->deleteDomain();
        QCOMPARE(UserMessages::lastShown().title,
                 QStringLiteral("Are you sure you want to delete the 2 selected domains?"));
        QCOMPARE(f.lib.count(), 4);
        QCOMPARE(f.lib.domainGroupsCount.at(0), 2);
        QCOMPARE(f.names(), (QStringList{"alpha.com", "delta.io", "eta.com", "zeta.com"}));
        QCOMPARE(f.domains->SelCount(), 0);
        // Every row still names its own record.
        for (int row = 0; row < f.domains->ListCount(); ++row)
            QCOMPARE(f.lib.myDomains.at(DomainRow::recordIndex(*f.domains, row)).name, f.domains->Cell(row, 0));
        // Beta's id, 102, is released with its record.
        QVERIFY(!f.lib.usedDomainIDs.contains("102"));
        QVERIFY(!f.dc->areDeleting());
        // Deleting two domains raises libraryChanged once.
        QCOMPARE(f.changedCount, 1);
    }

    void testRemoveFromGroup()
    {
        DomainFixture f;
        // With a group selected, the Delete key offers removal from the group, which keeps zeta
        // (record 5) in the library but clears its group.
        f.groups->setListIndex(1);
        f.selectOnly({"zeta.com"});
        UserMessages::queueAnswer("Remove from Group");
        f.domains->setFocus();
        QTest::keyClick(f.domains, Qt::Key_Delete);
        QCOMPARE(UserMessages::lastShown().buttons, (QStringList{"Remove from Group", "Cancel", "Delete"}));
        QCOMPARE(f.names(), QStringList{"alpha.com"});
        QCOMPARE(f.lib.count(), 6);
        QVERIFY(f.lib.myDomains.at(5).group.isEmpty());
        QCOMPARE(f.lib.domainGroupsCount.at(0), 2);
    }

    void testStatusAndShowInactive()
    {
        DomainFixture f;
        QCOMPARE(f.dc->showInactiveCaption(), QStringLiteral("Show Inactive Domains"));
        f.selectOnly({"delta.io", "eta.com"});
        // Both selected domains are active, so the caption offers to make them inactive.
        QCOMPARE(f.dc->statusCaption(), QStringLiteral("Make 2 Domains Inactive"));
        f.dc->setDomainStatus();
        QVERIFY(!f.lib.myDomains.at(4).active);
        QCOMPARE(f.names(), (QStringList{"alpha.com", "Beta.org", "zeta.com"}));
        // gamma, delta and eta are now inactive and hidden.
        QCOMPARE(f.dc->inactiveCountText(), QStringLiteral("3 Inactive Domains"));
        QCOMPARE(f.changedCount, 1);

        f.dc->toggleShowInactive();
        QCOMPARE(f.dc->showInactiveCaption(), QStringLiteral("Hide Inactive Domains"));
        QCOMPARE(f.domains->ListCount(), 6);
        // While inactive records are shown, none counts as left out.
        QCOMPARE(f.dc->inactiveDomains(), 0);
        f.selectOnly({"gamma.net", "alpha.com"});
        QCOMPARE(f.dc->statusCaption(), QStringLiteral("Make 2 Domains Inactive")); // first row decides
        f.selectOnly({"gamma.net"});
        // A lone inactive selection offers to make it active.
        QCOMPARE(f.dc->statusCaption(), QStringLiteral("Make Domain Active"));
        QCOMPARE(f.changedCount, 1); // showing and hiding store nothing
    }

    void testReselectAfterRefill()
    {
        // A re-read refills the list and selects the same record again, in one change.
        DomainFixture f;
        f.selectOnly({"zeta.com"});
        QSignalSpy changes(f.domains, &ListBox::Change);
        // Must be asked before the refill it applies to; the refill then selects zeta again with a
        // single Change.
        f.dc->selectAgainAfterRefill();
        f.dc->refilter();
        QCOMPARE(f.domains->ListIndex(), f.rowOf("zeta.com"));
        QCOMPARE(changes.count(), 1);
        f.dc->refilter(); // asked for once only
        // The second refill leaves nothing selected, which adds one more Change.
        QCOMPARE(f.domains->ListIndex(), -1);
        QCOMPARE(changes.count(), 2);
    }

    void testCsvDrop()
    {
        DomainFixture f;
        QStringList imported;
        QObject::connect(f.dc, &DomainListController::csvFileDropped, [&](const QString& path) { imported << path; });
        // The ".CSV" extension is accepted regardless of case.
        const QString csv = f.home.writeFile("list.CSV", "name\nx.com\n");
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(csv), QUrl::fromLocalFile(f.home.filePath("other.csv"))});
        DomainFixture::dropOn(f.domains, 0, data);
        // Of the two dropped URLs, only the file that exists reaches csvFileDropped.
        QCOMPARE(imported, QStringList{csv});
        delete data;

        auto* missing = new QMimeData;
        missing->setUrls({QUrl::fromLocalFile(f.home.filePath("gone.csv"))});
        // A missing file raises no signal and shows a message instead.
        DomainFixture::dropOn(f.domains, 0, missing);
        QCOMPARE(imported.size(), 1);
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("The file could not be opened."));
        delete missing;
    }

    void testCsvDropRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<bool>("device"); // a link to a device; otherwise a named pipe
        QTest::newRow("named pipe") << false;
        QTest::newRow("link to a device") << true;
    }

    void testCsvDropRefusesWhatIsNoFile()
    {
        // Only its name says CSV: the import would wait for a writer, or read without end.
        QFETCH(bool, device);
        DomainFixture f;
        QStringList imported;
        QObject::connect(f.dc, &DomainListController::csvFileDropped, [&](const QString& path) { imported << path; });
        const QString path = f.home.filePath("list.csv");
        std::unique_ptr<NamedPipe> pipe;
        std::unique_ptr<EndlessDevice> zero;
        if (device) {
            zero = std::make_unique<EndlessDevice>(f.home.filePath("zero"));
            // The test skips where the device link cannot be made.
            if (!zero->made())
                QSKIP(qPrintable(zero->error()));
            // The link carries a .csv name but leads to the device.
            QVERIFY(QFile::link(zero->path(), path));
        } else {
            pipe = std::make_unique<NamedPipe>(path, 2000);
        }
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        DomainFixture::dropOn(f.domains, 0, data);
        delete data;
        if (pipe)
            QVERIFY(!pipe->stuck());
        QVERIFY(imported.isEmpty());
        QCOMPARE(UserMessages::lastShown().title, QStringLiteral("The file could not be opened."));
        // The explanation names only the file's name, not its full path.
        QCOMPARE(UserMessages::lastShown().explanation, QStringLiteral("\"list.csv\" could not be read: it is not a regular file."));
    }

    void testLaunchRefusesNonHosts()
    {
        DomainFixture f;
        OpenUrl::clearOpened();
        f.selectOnly({"eta.com"});
        f.dc->launchDomain();
        QCOMPARE(OpenUrl::opened(), QList<QUrl>{QUrl("http://eta.com")});
        // Only the list cell changes; launch reads the name from it and opens nothing for a value
        // that is not a plain host.
        f.domains->setCell(f.rowOf("eta.com"), 0, "bank.example@evil.example");
        f.dc->launchDomain();
        QCOMPARE(OpenUrl::opened().size(), 1);
    }

    void testActionMenuDeleteAsksTwice()
    {
        DomainFixture f;
        f.selectOnly({"eta.com"});
        QList<DomainActionMenu::Item> offered;
        // Replaces the menu with a lambda that records the offered items and picks Delete.
        f.dc->chooseAction = [&](const QList<DomainActionMenu::Item>& items) {
            offered = items;
            return DomainActionMenu::Command::Delete;
        };
        // Answers are used in order: the first goes to the menu's own question and the second to
        // the delete confirmation.
        UserMessages::queueAnswer("&Delete");
        UserMessages::queueAnswer("Delete");
        f.dc->showActionMenu(QPoint());
        QCOMPARE(offered.last().caption, QStringLiteral("Delete eta.com"));
        QCOMPARE(UserMessages::shown().size(), 2);
        QCOMPARE(UserMessages::shown().first().title, QStringLiteral("Are you sure you want to remove the domain eta.com?"));
        // eta is removed, leaving 5 records.
        QCOMPARE(f.lib.count(), 5);
    }
};

QTEST_MAIN(TestDomainListController)
#include "TestDomainListController.moc"
