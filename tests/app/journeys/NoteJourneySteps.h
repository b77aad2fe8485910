#pragma once

#include "JourneyApp.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// What the search, week, place and PDF journeys share: one note made as a
// person makes it, the fixed clock they all read, and the few ways of
// finding a control that shows a picture rather than a text.
class NoteSteps : public JourneyApp
{
public:
    // The note every one of these journeys makes.
    static constexpr const char *Title = "Zephyr picnic plans";
    static constexpr const char *TitleWord = "zephyr";
    static constexpr const char *QuickText = "Bring the blue blanket and lemonade";
    static constexpr const char *ReminderTitle = "Buy fresh lemons";
    static constexpr const char *EventTitle = "Picnic in the park";
    static constexpr const char *TodoTitle = "Picnic basket";
    static constexpr const char *TodoItemOne = "Charcoal";
    static constexpr const char *TodoItemTwo = "Napkins";
    // The sixth swatch of the note colours, #3DC1FF.
    static constexpr int ColourSwatch = 6;
    static constexpr int Colour = 4047359;

    // Tuesday 10 June 2025, 09:30 in Berlin; the week runs from Sunday the
    // 8th to Saturday the 14th.
    static QDateTime startOfJourney();
    static QDate todoDay() { return { 2025, 6, 11 }; }
    static QDate eventDay() { return { 2025, 6, 12 }; }
    static QDate reminderDay() { return { 2025, 6, 13 }; }

protected:
    // The journeys' zone and a clock running from `from`; before startApp().
    static void setClock(const QDateTime &from = startOfJourney());
    // The app started on that clock, its first-use hints closed.
    void startAt(const QDateTime &from = startOfJourney());
    // The screen of that name came up; its first-use hints are closed.
    void enterScreen(const QString &name);
    // From the home screen: a new note, or the note of this file.
    void newNote();
    void openTheNote();

    // The one visible widget of that object name, waited for.
    QWidget *named(const QString &name, int timeoutMs = kWaitMs);
    QList<QWidget *> allNamed(const QString &name);
    void tapNamed(const QString &name);
    // The first-use hints of the active screen, closed as they ask.
    void closeHints();
    // Saves the open event, reminder or to-do editor; the note then shows
    // the item of that title.
    void saveItem(const QString &title);
    // In the open month calendar: the day of the month shown.
    void pickDay(int day);
    // On the open clock dial: the number of that ring ("hh" or "mm").
    void tapNumber(const QString &ring, const QString &number);
    // The notice a reminder of that title rings with.
    static QString rings(const QString &title);
    // The whole note of this file, from the home screen back to it, with
    // the picture as the one the file dialog hands over.
    void makeNote(const QString &picture);
    // A picture file a person has on disk (PNG, 800 x 600).
    QString makePicture(const QString &name) const;

    // The visible widgets with their names and texts, for a look while a
    // step is written.
    void printWidgets(const char *tag);
};
