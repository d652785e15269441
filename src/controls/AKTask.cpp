/*
 * Gives each task a random identifier, a guarded item, a successor chain and a start time taken
 * from AKCore::now().
 */
#include "controls/AKTask.h"

#include "controls/AKCore.h"

#include <QRandomGenerator>

AKTask::AKTask()
{
    // A leading 1 and seven random digits give an id from 10000000 to 19999999.
    int value = 1;
    for (int i = 0; i < 7; ++i)
        value = value * 10 + Rand(0, 9);
    mIdentifier = value;
}

void AKTask::setItem(QObject* item)
{
    if (!item)
        throw AKUnsupportedOperation("AKTask must receive a non-nil item to animate.");
    mItem = item;
}

void AKTask::setNextTask(const AKTaskPtr& task)
{
    if (!mNextTask)
        mNextTask = task;
    else
        mNextTask->setNextTask(task);
}

int AKTask::Operator_Compare(const AKTask* other) const
{
    if (!other)
        return 1;
    return other == this ? 0 : -1;
}

void AKTask::Perform(bool finalFrame)
{
    if (mItem)
        PerformFrame(finalFrame);
}

double AKTask::RunTime() const
{
    return AKCore::now() - mStartTime;
}

void AKTask::Start()
{
    mStartTime = AKCore::now();
    Started();
}

int AKTask::Rand(int lowest, int highest)
{
    // bounded excludes its upper end, hence the +1 that makes highest reachable.
    return int(QRandomGenerator::global()->bounded(qint64(lowest), qint64(highest) + 1));
}
