/*
 * Checks the registry of document types. It must be empty until _InitFileTypes runs, and
 * afterwards hold exactly three types in a fixed order, each found by name and carrying its
 * fields. It also checks that the csv type matches paths by their extension.
 */
#include "platform/FileTypes.h"

#include <QTest>

// The three document types are made once, in a fixed order, and named by their names.
class TestFileTypes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Must stay first: nothing is there until start-up installs the types.
    void testNothingBeforeStartUp()
    {
        QVERIFY(!FileTypes::Text());
        QVERIFY(!FileTypes::qvrydata());
        QVERIFY(!FileTypes::csv());
        QVERIFY(FileTypes::all().isEmpty());
        // Before start-up a lookup by name gives null rather than an empty type.
        QVERIFY(!FileTypes::byName("csv"));
    }

    void testInstalledOnceInOrder()
    {
        _InitFileTypes();
        const QList<const FileType*> all = FileTypes::all();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0], FileTypes::Text());
        QCOMPARE(all[1], FileTypes::qvrydata());
        QCOMPARE(all[2], FileTypes::csv());
        // A second start-up must leave the very same pointers in the same order, so repeated
        // installing neither adds types nor replaces them.
        _InitFileTypes();
        QCOMPARE(FileTypes::all(), all);
    }

    void testFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extensions");
        QTest::addColumn<QString>("macType");
        QTest::addColumn<QString>("macCreator");
        // The text type has no extension, unlike the other two.
        QTest::newRow("text") << "text" << "" << "TEXT" << "R*ch";
        QTest::newRow("qvrydata") << "qvrydata" << ".db" << "qvlb" << "QvrY";
        QTest::newRow("csv") << "csv" << ".csv" << "TEXT" << "QvrY";
    }

    void testFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, extensions);
        QFETCH(QString, macType);
        QFETCH(QString, macCreator);
        // Each row installs the types itself, so it still holds when it is run without the slots
        // before it.
        _InitFileTypes();
        // The name is looked up in upper case, so byName must match regardless of case: "TEXT"
        // finds the type named "text".
        const FileType* type = FileTypes::byName(name.toUpper());
        QVERIFY(type);
        QCOMPARE(type->Name, name);
        QCOMPARE(type->Extensions, extensions);
        QCOMPARE(type->MacType, macType);
        QCOMPARE(type->MacCreator, macCreator);
        QVERIFY(type->MimeType.isEmpty());
        QVERIFY(type->Imported);
        QVERIFY(type->ConformsTo.isEmpty());
        QVERIFY(type->UTI.isEmpty());
    }

    void testCsvFilesAreRecognised_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isCsv");
        QTest::newRow("lower") << "/home/me/list.csv" << true;
        QTest::newRow("upper") << "/home/me/LIST.CSV" << true;
        QTest::newRow("text") << "/home/me/list.txt" << false;
        // A bare ".csv" has no name before its extension and does not count, and a name that is
        // "csv" with no dot does not count either.
        QTest::newRow("only extension") << ".csv" << false;
        QTest::newRow("csv in name") << "/home/me/csv" << false;
    }

    void testCsvFilesAreRecognised()
    {
        QFETCH(QString, path);
        QFETCH(bool, isCsv);
        _InitFileTypes();
        QCOMPARE(FileTypes::matches("csv", path), isCsv);
        // The filter does not depend on the path, but it is checked on every row.
        QCOMPARE(FileTypes::dialogFilter("csv"), QStringLiteral("CSV files (*.csv)"));
    }
};

QTEST_GUILESS_MAIN(TestFileTypes)
#include "TestFileTypes.moc"
