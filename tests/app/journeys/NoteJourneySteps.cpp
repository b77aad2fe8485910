/*
 * Plays the taps and typing for making and opening a note, finding widgets by object name or by
 * the text they show. startAt() comes first, as it sets the clock and starts the app; makeNote()
 * then strings the other steps together, from an empty note to the saved one and back to the home
 * screen. Control moves on only when the window shows the expected result, so a step that hangs
 * fails with a message saying what was missing.
 */
#include "NoteJourneySteps.h"

#include "com/components/NoteItemList.h"
#include "com/views/NoteView.h"
#include "platform/clock/Clock.h"
#include "ui/Stage.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <cstdio>

namespace {

const QByteArray Zone = "Europe/Berlin";

// Input fields give their text and placeholder with " |" between them, so an empty title field
// reads " |Note title" and can be told from a filled one. Widgets of other kinds give an empty
// string.
QString shownText(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text() + QStringLiteral(" |") + e->placeholderText();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(w))
        return t->toPlainText() + QStringLiteral(" |") + t->placeholderText();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return t->toPlainText();
    return {};
}

} // namespace

QDateTime NoteSteps::startOfJourney()
{
    // This is a Tuesday, so the Wednesday, Thursday and Friday used in makeNote() lie ahead in the
    // same month.
    return { QDate(2025, 6, 10), QTime(9, 30), QTimeZone(Zone) };
}

void NoteSteps::setClock(const QDateTime &from)
{
    Clock::setZone(Zone);
    Clock::setRunningFrom(from);
}

void NoteSteps::startAt(const QDateTime &from)
{
    // The clock is set before the app starts, so that nothing in the app sees the real time first.
    setClock(from);
    startApp();
    closeHints();
}

void NoteSteps::enterScreen(const QString &name)
{
    ASSERT_TRUE(waitUntil([&] { return activeScreenName() == name; }))
        << "no " << name.toStdString() << "; the app shows " << activeScreenName().toStdString();
    // Hints are optional, so a screen without them costs the full wait in closeHints() but does
    // not fail.
    closeHints();
}

void NoteSteps::newNote()
{
    tapNamed(QStringLiteral("btnNewNote"));
    enterScreen(QStringLiteral("CreateNoteView"));
}

void NoteSteps::openTheNote()
{
    // The note is found by its title as shown, so the title must be on the current screen. New and
    // stored notes share one screen name.
    tapText(QString::fromLatin1(Title));
    enterScreen(QStringLiteral("CreateNoteView"));
}

QList<QWidget *> NoteSteps::allNamed(const QString &name)
{
    // A snapshot of this moment, without any waiting; an empty list means that nothing of that
    // name is visible now.
    return visible<QWidget>([&name](QWidget *w) { return w->objectName() == name; });
}

QWidget *NoteSteps::named(const QString &name, int timeoutMs)
{
    QWidget *found = nullptr;
    waitUntil(
        [&] {
            const QList<QWidget *> all = allNamed(name);
            // Only a single match counts. Two visible widgets of the same name are treated like
            // none, and the wait goes on until one is left or the time is up, when the result is
            // null.
            found = all.size() == 1 ? all.first() : nullptr;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

void NoteSteps::tapNamed(const QString &name)
{
    QWidget *target = named(name);
    ASSERT_NE(target, nullptr) << "no one \"" << name.toStdString()
                               << "\" on show; the window shows "
                               << visibleTexts().join(QStringLiteral(" | ")).toStdString();
    tap(target);
}

void NoteSteps::tapNumber(const QString &ring, const QString &number)
{
    QWidget *found = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The numbers of the dial are labels.
        for (QWidget *w : allNamed(ring))
            if (w->property("text").toString() == number)
                found = w;
        return found != nullptr;
    })) << "the clock shows no "
        << number.toStdString();
    tap(found);
}

QString NoteSteps::rings(const QString &title)
{
    return QStringLiteral("Reminder: ") + title;
}

void NoteSteps::closeHints()
{
    // The hints come up with the screen.
    QWidget *hints = named(QStringLiteral("coachOverlay"), 3000);
    if (!hints)
        return;
    doubleTap(hints);
    ASSERT_TRUE(waitUntil([this] { return allNamed(QStringLiteral("coachOverlay")).isEmpty(); }))
        << "a double tap did not close the hints";
}

void NoteSteps::saveItem(const QString &title)
{
    tapText(QStringLiteral("Save"));
    // The new item joins the note's list, which may put it below the fold.
    ASSERT_TRUE(waitUntil([&] {
        // The editors must be gone before the title is looked for, because the title stands in the
        // editor's own field as well and would be found there even if nothing had been saved.
        if (!allNamed(QStringLiteral("AddEventReminder")).isEmpty()
            || !allNamed(QStringLiteral("AddTodoList")).isEmpty())
            return false;
        NoteView *view = screen<NoteView>();
        return view ? scrollToSee(view->leftScroller(), title) : findText(title) != nullptr;
    })) << "the note shows no "
        << title.toStdString();
}

void NoteSteps::pickDay(int day)
{
    QWidget *cell = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (const QString &name :
            { QStringLiteral("Date%1").arg(day), QStringLiteral("CurrentDate%1").arg(day) }) {
            // A day's cell has one of two names, for instance "Date12" or "CurrentDate12", and a
            // name carried by two cells is passed over. Only the day number is given, so the
            // calendar must already show the right month.
            if (const QList<QWidget *> all = allNamed(name); all.size() == 1)
                cell = all.first();
        }
        return cell != nullptr;
    })) << "the calendar shows no day "
        << day;
    tap(cell);
}

QString NoteSteps::makePicture(const QString &name) const
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(0x3D, 0xC1, 0xFF));
    QPainter painter(&picture);
    painter.fillRect(100, 100, 300, 200, QColor(0xFF, 0xD2, 0x00));
    painter.fillRect(450, 250, 250, 250, QColor(0x6F, 0xAC, 0x62));
    painter.end();
    const QString file = QDir(home()).filePath(name);
    picture.save(file);
    return file;
}

void NoteSteps::makeNote(const QString &picture)
{
    // Starts from the home screen and ends there. The picture must already be on disk under the
    // given path.
    newNote();

    typeInto(waitForText(QStringLiteral("Note title")), QString::fromLatin1(Title));
    typeInto(waitForText(QStringLiteral("Add Quick Text")), QString::fromLatin1(QuickText));

    // Its colour.
    tapNamed(QStringLiteral("btnColor"));
    tapNamed(QStringLiteral("swatch%1").arg(ColourSwatch));
    tapText(QStringLiteral("Done"));
    // The first swatch stands for the whole palette: once it is gone, the colour choice is closed
    // and the tool bar can be tapped again.
    ASSERT_TRUE(waitUntil([this] { return allNamed(QStringLiteral("swatch1")).isEmpty(); }));

    // A picture from disk.
    willChooseFile(picture);
    tapNamed(QStringLiteral("btnAttach"));
    tapText(QStringLiteral("Attach Picture"));
    ASSERT_TRUE(waitToSee(QFileInfo(picture).fileName()))
        << "the picture did not come into the note";

    // A reminder on Friday and an event on Thursday, at the time offered,
    // and a to-do list due on Wednesday with two items.
    const auto titledOn = [this](const char *placeholder, const char *title, const QDate &day) {
        typeInto(waitForText(QString::fromLatin1(placeholder)), QString::fromLatin1(title));
        // Takes the first visible date control and changes only the day, so the time stays as the
        // editor offers it.
        tap(allNamed(QStringLiteral("DateTimeControl")).value(0));
        pickDay(day.day());
    };
    tapNamed(QStringLiteral("btnReminders"));
    titledOn("Reminder title", ReminderTitle, reminderDay());
    saveItem(QString::fromLatin1(ReminderTitle));

    tapNamed(QStringLiteral("btnMenu"));
    tapText(QStringLiteral("Add Event"));
    titledOn("Event title", EventTitle, eventDay());
    saveItem(QString::fromLatin1(EventTitle));

    tapNamed(QStringLiteral("btnMenu"));
    tapText(QStringLiteral("Add Todo List"));
    titledOn("List title", TodoTitle, todoDay());
    tapText(QStringLiteral("Add Items"));
    typeInto(named(QStringLiteral("txtOtherItem")), QString::fromLatin1(TodoItemOne));
    tapNamed(QStringLiteral("TodoCategory_Shopping"));
    // "Add" takes in the first item and keeps the picker open; "Done" takes in the second and
    // closes it.
    tapNamed(QStringLiteral("Add"));
    typeInto(named(QStringLiteral("txtOtherItem")), QString::fromLatin1(TodoItemTwo));
    tapNamed(QStringLiteral("TodoCategory_Grocery"));
    tapNamed(QStringLiteral("Done"));
    saveItem(QString::fromLatin1(TodoTitle));
    shot(QStringLiteral("note-made"));

    tapNamed(QStringLiteral("Done"));
    // The message is awaited before going back, so that the screen is left only after the save has
    // been reported.
    ASSERT_TRUE(waitToSee(QStringLiteral("Note Saved...")));
    pressBack();
    enterScreen(QStringLiteral("Homescreen"));
}

void NoteSteps::printWidgets(const char *tag)
{
    std::printf("==== %s (%s)\n", tag, qPrintable(activeScreenName()));
    for (QWidget *w : visible<QWidget>()) {
        // Positions are converted to the stage's coordinates, so they can be compared with the
        // screenshot taken at the end.
        const QRect r(w->mapTo(&stage(), QPoint()), w->size());
        std::printf("%s#%s [%d,%d %dx%d] %s\n", w->metaObject()->className(),
            qPrintable(w->objectName()), r.x(), r.y(), r.width(), r.height(),
            qPrintable(shownText(w).left(60)));
    }
    // Flushed at once, so the list is not lost in the buffer if the program stops soon after.
    std::fflush(stdout);
    shot(QString::fromLatin1(tag));
}
