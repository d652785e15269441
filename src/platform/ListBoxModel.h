#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// One row of a ListBox. Cells beyond the stored lists read as empty; per-cell tags and check
// states are only stored once a row uses them, so 100,000 plain rows stay cheap.
struct ListBoxRow
{
    QStringList cells;
    QList<QVariant> cellTags;
    QList<quint8> checks; // Qt::CheckState per cell
    QVariant rowTag;
    QIcon picture;        // row picture, shown before the first cell

    ListBoxRow() = default;
    explicit ListBoxRow(QStringList texts) : cells(std::move(texts)) {}
};

// The list's rows as plain structs behind a light table model. Columns, heading texts and
// alignment live here too, so views and the state-file reader share one source.
class ListBoxModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ListBoxModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // Column set-up
    void setColumns(int count);
    int columns() const { return m_columns; }
    void setHeading(int column, const QString& text);
    QString heading(int column) const;
    void setColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const;
    void setColumnType(int column, int type);
    int columnType(int column) const;
    void setColumnEditable(int column, bool editable);
    bool columnEditable(int column) const;

    // Rows
    int count() const { return int(m_lent ? m_lentRows.size() : m_rows.size()); }
    const ListBoxRow& row(int index) const { return m_lent ? *m_lentRows[size_t(index)] : m_rows[size_t(index)]; }
    ListBoxRow& rowRef(int index)
    {
        ownRows();
        return m_rows[size_t(index)];
    }
    void appendRow(ListBoxRow row);
    void insertRow(int index, ListBoxRow row);
    void removeRow(int index);
    void clear();
    void setRows(std::vector<ListBoxRow>&& rows);
    // Shows rows that stay with their owner instead of copies: a refill of a long list then
    // touches no row. `owner` keeps the rows alive; the owner may replace a row's content before
    // lending again, but must never move or destroy a lent row while the model may read it. The
    // first change to any row copies them all.
    void lendRows(std::vector<const ListBoxRow*>&& rows, std::shared_ptr<const void> owner);
    void moveRow(int from, int to);
    void rowChanged(int index, int column = -1);

    // Between beginUpdate and endUpdate row calls send no per-row notifications; endUpdate
    // resets the views once. Nested calls are counted.
    void beginUpdate();
    void endUpdate();
    bool updating() const { return m_updateDepth > 0; }
    // True while a row is being taken out (its notifications are on their way).
    bool removingRows() const { return m_removing; }

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    QVariant cellTag(int row, int column) const;
    void setCellTag(int row, int column, const QVariant& tag);
    Qt::CheckState cellCheck(int row, int column) const;
    void setCellCheck(int row, int column, Qt::CheckState state);

    // Sorts rows with less(a, b), where a and b are row positions before the sort (so a compare
    // hook may read the list while it runs); stable, so equal rows keep their order.
    void sortRows(const std::function<bool(int a, int b)>& less);

    // Text that marks an internal row move, so drags between lists never mix with it.
    static QString internalMoveMime();

private:
    void ownRows(); // copies lent rows, so they can be changed
    void setRowsQuietly(std::vector<ListBoxRow>&& rows);

    std::vector<ListBoxRow> m_rows;
    std::vector<const ListBoxRow*> m_lentRows;
    std::shared_ptr<const void> m_rowOwner;
    bool m_lent = false;
    int m_columns = 1;
    QStringList m_headings;
    QList<Qt::Alignment> m_alignments;
    QList<int> m_types;
    QList<bool> m_editable;
    int m_updateDepth = 0;
    bool m_removing = false;
};
