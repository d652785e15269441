#include "mainwindow/DomainListController.h"

#include "csv/CSVParser.h"
#include "domain/DomainRow.h"
#include "platform/FileReader.h"
#include "platform/ListBox.h"
#include "platform/Pictures.h"
#include "platform/UserMessages.h"
#include "store/DomainLibrary.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QUuid>

// Domains dragged out of the list (to the groups sidebar), and CSV files dropped on it.

namespace {

const QString untitled = QStringLiteral("untitled.com");

// Tells our own domain drags apart from look-alikes other programs could send.
const QByteArray& processToken()
{
    static const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return token;
}

} // namespace

bool DomainListController::isOwnDomainDrag(const QMimeData* data)
{
    return data && data->hasFormat(dragFormat()) && data->data(dragFormat()).split('\n').value(0) == processToken();
}

QStringList DomainListController::draggedIds(const QMimeData* data)
{
    if (!isOwnDomainDrag(data))
        return {};
    QStringList ids;
    const QList<QByteArray> lines = data->data(dragFormat()).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) // after the process token
        ids.append(QString::fromUtf8(lines.at(i)));
    return ids;
}

bool DomainListController::dragRow(QMimeData* data, int)
{
    if (!m_library.showGroupSidebar)
        return false;
    // The domain IDs in our own format, and the marker as the text another program is given: never
    // a cell, so no password leaves the program. No field of ours takes the marker (ListOnlyDrags).
    data->setText(dragMarker());
    QByteArray ids = processToken();
    for (int row : selectedRows())
        ids += '\n' + DomainRow::id(*m_list, row).toUtf8();
    data->setData(dragFormat(), ids);
    return true;
}

QPixmap DomainListController::dragPicture(int row) const
{
    // 500 x 40: the row icon with the domain's name, or a blue badge counting the domains dragged.
    QPixmap picture(500, 40);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(0, 10, item());
    p.setFont(QApplication::font());
    const int count = m_list->SelCount();
    if (count == 1) {
        p.setPen(Qt::black);
        p.drawText(33, 24, m_list->Cell(row, DomainRow::Name));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x28, 0xA1, 0xE2));
        p.drawRoundedRect(QRectF(33, 12, 100, 15), 7.5, 7.5);
        p.setPen(Qt::white);
        p.drawText(count < 1000 ? 48 : 42, 24, QString::number(count) + QStringLiteral(" Domains"));
    }
    return picture;
}

namespace {
QString droppedCsv(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return QString();
    const QUrl first = data->urls().first();
    if (!first.isLocalFile())
        return QString();
    const QString path = first.toLocalFile();
    return QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0 ? path : QString();
}
} // namespace

void DomainListController::dropOnList(const QMimeData* data)
{
    const QString path = droppedCsv(data);
    if (path.isEmpty())
        return;
    // Looked at as the import reads it: a named pipe given a .csv name is no list of domains.
    QString why;
    const FileReader::Result found = FileReader::check(path, CSVParser::MaxFileSize, &why);
    if (found != FileReader::Result::Read) {
        const QString name = QFileInfo(path).fileName();
        UserMessages::show(m_list->window(),
                           QStringLiteral("The file could not be opened."),
                           found == FileReader::Result::Missing
                               ? QStringLiteral("Check that \"%1\" exists and that you may read it.").arg(name)
                               : QStringLiteral("\"%1\" could not be read: %2.").arg(name, why),
                           UserMessages::Kind::Warning);
        return;
    }
    emit csvFileDropped(path);
}
