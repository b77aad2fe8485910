#pragma once

// A finger and a keyboard on real widgets, for the end-to-end runs: a tap
// lands only on a widget that is shown, enabled and what the finger meets
// at that point; typing replaces what an input holds.

#include "com/views/CoachOverlay.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace Touch {

inline constexpr int WAIT_MS = 20000;

// A tap at `at` (the centre when null) once the widget can be reached.
inline testing::AssertionResult tap(QWidget *w, QPoint at = {}, int timeoutMs = WAIT_MS)
{
    if (!w)
        return testing::AssertionFailure() << "nothing to tap";
    QPointer<QWidget> target = w;
    QWidget *under = nullptr;
    QPoint inWindow;
    // Rows and pop-ups settle their layout after they show.
    const bool reachable = QTest::qWaitFor(
        [&] {
            if (!target || !target->isVisible() || !target->isEnabled())
                return false;
            const QPoint point = at.isNull() ? target->rect().center() : at;
            inWindow = target->mapTo(target->window(), point);
            under = target->window()->childAt(inWindow);
            return under == target || target->isAncestorOf(under);
        },
        timeoutMs);
    if (!target)
        return testing::AssertionFailure() << "the widget went";
    if (!reachable) {
        QStringList chain;
        for (QWidget *p = under; p; p = p->parentWidget())
            chain << QString::fromLatin1(p->metaObject()->className()) + u':' + p->objectName();
        return testing::AssertionFailure()
            << w->metaObject()->className() << " " << w->objectName().toStdString()
            << (w->isVisible() && w->isEnabled() ? " is covered by "
                                                 : " is not shown and enabled; ")
            << chain.join(u" < ").toStdString() << " at " << inWindow.x() << "," << inWindow.y()
            << " geometry " << w->geometry().x() << "," << w->geometry().y() << " " << w->width()
            << "x" << w->height() << " parent "
            << (w->parentWidget() ? w->parentWidget()->width() : -1) << "x"
            << (w->parentWidget() ? w->parentWidget()->height() : -1);
    }
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(w->window(), inWindow));
    return testing::AssertionSuccess();
}

// Types into a text input (or the input inside a control), replacing its text.
inline testing::AssertionResult typeInto(QWidget *w, const QString &text)
{
    QWidget *field = w;
    if (w && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QPlainTextEdit *>(w)
        && !qobject_cast<QTextEdit *>(w)) {
        if (auto *line = w->findChild<QLineEdit *>())
            field = line;
        else if (auto *plain = w->findChild<QPlainTextEdit *>())
            field = plain;
        else if (auto *rich = w->findChild<QTextEdit *>())
            field = rich;
    }
    if (!field || !field->isVisible())
        return testing::AssertionFailure() << "no input shown";
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->selectAll();
        QTest::keyClick(plain, Qt::Key_Backspace);
    }
    field->setFocus();
    QTest::keyClicks(field, text);
    return testing::AssertionSuccess();
}

// Share Central's hints cover the screen on a first visit: a double tap
// takes them away.
inline void dismissCoach(QWidget *screen, int timeoutMs = WAIT_MS)
{
    for (CoachOverlay *coach : screen->findChildren<CoachOverlay *>()) {
        if (!coach->isVisible())
            continue;
        QPointer<CoachOverlay> hints = coach;
        QTest::mouseDClick(coach, Qt::LeftButton, {}, coach->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !hints || !hints->isVisible(); }, timeoutMs));
    }
}

} // namespace Touch
