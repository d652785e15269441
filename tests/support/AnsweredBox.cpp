/*
 * Shows the box and spins its own event loop until a click inside it, sent from a zero-delay
 * timer, ends that loop.
 */
#include "support/AnsweredBox.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWindow>

AnsweredBox::AnsweredBox()
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(200, 100);
}

void AnsweredBox::runUntilAnswered()
{
    show();
    QEventLoop answered;
    // The timer fires only once the nested loop runs, so the click lands while the box is up.
    QTimer::singleShot(0, this, [this, &answered] {
        QTest::mouseClick(windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
        answered.quit();
    });
    answered.exec();
    hide();
}
