#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <stdexcept>

class AKTask;
using AKTaskPtr = std::shared_ptr<AKTask>;

// Raised for misuse of a task (no item, missing override).
class AKUnsupportedOperation : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Base of animation tasks: the item (held weakly), start and frame times, an identifier and a
// queue of tasks waiting for the same item. Subclasses decide when they are done.
class AKTask
{
public:
    AKTask();
    virtual ~AKTask() = default;

    int ConflictResolutionAction = 0; // 0 queue, 1 replace, other: side by side
    double LastFrameTime = 0;
    std::function<void(AKTask&)> OnCompleteAction;

    virtual bool HasCompleted() = 0;
    bool HasStarted() const { return mStartTime != 0; }
    QObject* Item() const { return mItem.data(); }
    void setItem(QObject* item);
    AKTaskPtr NextTask() const { return mNextTask; }
    void setNextTask(const AKTaskPtr& task);
    // 1 against none, 0 for the same task, -1 otherwise. Tasks compare by identity: two tasks may
    // draw the same identifier, and that must not make them equal.
    int Operator_Compare(const AKTask* other) const;
    void Perform(bool finalFrame);
    double RunTime() const;
    void Start();
    double StartTime() const { return mStartTime; }
    int UniqueID() const { return mIdentifier; }

    static int Rand(int lowest, int highest);

protected:
    virtual void Started() {}
    virtual void PerformFrame(bool finalFrame) = 0;

private:
    int mIdentifier = 0;
    QPointer<QObject> mItem;
    AKTaskPtr mNextTask;
    double mStartTime = 0;
};
