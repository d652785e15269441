#pragma once

#include <QObject>
#include <QStringList>

// A drag of a list's own rows (domains out of the domain list) carries, beside the list's own
// format, a text for other programs. Every text field of ours would take that text as typed: a
// password would grow by it, unseen behind its dots. A drag that carries a format kept here is
// therefore taken only by a list (ListBox), which decides by the kinds it registered; every other
// widget of the program refuses it, and its source keeps what it carried. Only widgets are asked:
// the window object a drag reaches first hands it on to the widget under the pointer.
class ListOnlyDrags : public QObject
{
public:
    // From now on, a drag carrying format goes to lists only; once per format.
    static void keep(const QString& format);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    QStringList m_formats;
};
