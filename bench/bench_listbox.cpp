// Refilling the shared list box with 100,000 rows, as the domain list does after a search.
// Target: well under 150 ms per refill. Run by hand: QT_QPA_PLATFORM=offscreen ./bench_listbox
#include "platform/ListBox.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

// Each of three rounds times two ways to fill 100,000 rows. The first builds the rows outside the
// list and hands them over with setRows. The second clears the list and adds the rows one by one
// between beginUpdate and endUpdate.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ListBox list;
    list.resize(600, 800);
    list.setColumnCount(11);
    list.setHasHeading(true);
    list.setSelectionType(1);
    list.show();
    // Completes the first show's layout and paint, so that none of it is counted in round 0.
    app.processEvents();

    const int rows = 100000;
    for (int round = 0; round < 3; ++round)
    {
        QElapsedTimer timer;
        timer.start();
        std::vector<ListBoxRow> fresh(rows);
        for (int i = 0; i < rows; ++i)
        {
            ListBoxRow& row = fresh[size_t(i)];
            row.cells = QStringList{QStringLiteral("domain%1.example").arg(i), QStringLiteral("2027-03-14"),
                                    QStringLiteral("Registrar"), QString(), QString(), QString(),
                                    QStringLiteral("mail@example.com")};
            row.cellTags = QList<QVariant>{i, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                                           QVariant(), QVariant(), i};
        }
        // The host's building time; subtracting it from the later elapsed time leaves only
        // setRows, layout and paint.
        const qint64 built = timer.elapsed();
        list.setRows(std::move(fresh));
        // Selects the middle row, so the paint that follows is of rows far from the top.
        list.setListIndex(rows / 2);
        app.processEvents(); // layout and one paint
        std::printf("round %d: host builds rows %lld ms; setRows + layout + paint %lld ms\n", round, built,
                    timer.elapsed() - built);

        timer.restart();
        list.beginUpdate();
        list.DeleteAllRows();
        for (int i = 0; i < rows; ++i)
            list.AddRow(QStringList{QStringLiteral("d%1").arg(i)});
        list.endUpdate();
        app.processEvents();
        std::printf("round %d: AddRow between beginUpdate/endUpdate %lld ms\n", round, timer.elapsed());
    }
    return 0;
}
