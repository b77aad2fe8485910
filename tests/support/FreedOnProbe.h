#pragma once

#include <QMetaType>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <memory>

// A column value that marks the thread on which the last row holding it was
// freed: put one probe in every row of a list, and the mark is set where the
// list's last row goes.
struct FreedOnProbe
{
    struct Mark
    {
        explicit Mark(std::atomic<QThread *> *where)
            : freedOn(where)
        {
        }
        Mark(const Mark &) = delete;
        Mark &operator=(const Mark &) = delete;
        ~Mark() { freedOn->store(QThread::currentThread()); }
        std::atomic<QThread *> *freedOn;
    };
    std::shared_ptr<Mark> mark;

    static QVariant marking(std::atomic<QThread *> *freedOn)
    {
        return QVariant::fromValue(FreedOnProbe { std::make_shared<Mark>(freedOn) });
    }
};

Q_DECLARE_METATYPE(FreedOnProbe)
