/*
 * Escapes each ampersand so the shortened user text shows it literally rather than as a mnemonic.
 */
#include "platform/MenuLabel.h"

#include <QFont>
#include <QFontMetrics>

QString MenuLabel::forText(const QString& text, const QFont& font)
{
    QString label = QFontMetrics(font).elidedText(text, Qt::ElideRight, MaxWidth);
    label.replace(QLatin1Char('&'), QLatin1String("&&"));
    return label;
}
