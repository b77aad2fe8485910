#pragma once

#include "com/components/popups/DialogLook.h"
#include "ui/Popup.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QVariantMap>

class ColorSwatchRenderer;
class QGridLayout;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QWidget;

// The note colour picker: the twelve palette colours as swatches, "Done"
// and "Cancel". For the note being edited (noteID empty) Done answers the
// note screen on the bus with "COLOR_CHANGED"; for a stored note it writes
// the colour itself, and the store's refresh redraws the tile. Done sends
// or writes also when the colour did not change; every other way out sends
// nothing.
//
// The opener sets the fields just before or after opening; the picker reads
// them once its creation completes, on the next turn of the loop.
class ColorPopup : public Popup
{
    Q_OBJECT
public:
    static constexpr QLatin1StringView NAME { "ColorPopup" };
    static constexpr QLatin1StringView HEADING { "Select Note Color" };
    static constexpr QLatin1StringView DONE { "Done" };
    static constexpr QLatin1StringView CANCEL { "Cancel" };
    static constexpr QLatin1StringView NO_COLOR { "Please select any color..." };
    static constexpr QLatin1StringView COLOR_CHANGED { "COLOR_CHANGED" };
    static constexpr int COLUMNS = 4;
    static constexpr int FADE_MS = 250;

    // By density class: LOW 420, VERY_HIGH 540, VERY_VERY_HIGH 700, else 500.
    static int widthFor(const QString &deviceRes);

    explicit ColorPopup(QWidget *parent = nullptr);

    // "ColorPopup" by name; the data, a map, may carry "selColor" and
    // "noteID".
    static void registerWithUi();
    void applyFields(const QVariantMap &fields);

    // The chosen colour (24-bit RGB); 0: none chosen.
    int selColor = 0;
    // Empty: the note open in the note screen; else the stored note's UNoteID.
    QString noteID;

    QLabel *heading() const { return m_heading; }
    // In palette order, COLUMNS to a row.
    QList<ColorSwatchRenderer *> swatches() const { return m_swatches; }
    QWidget *buttonRow() const { return m_buttonRow; }
    QPushButton *btnDone() const { return m_btnDone; }
    QPushButton *btnCancel() const { return m_btnCancel; }
    bool isCreationComplete() const { return m_creationComplete; }
    // Runs from an outside tap until the picker closes; nullptr before.
    QPropertyAnimation *fadeOut() const { return m_fade; }

    void updateLayout(const QSize &stageSize) override;

protected:
    void onOpened() override;
    void onClosed() override;

private:
    void completeCreation();
    void choose(int color);
    void done();
    void startFadeOut();
    void applyDensity(const QString &deviceRes, int shorterSide);

    QLabel *m_heading = nullptr;
    QWidget *m_grid = nullptr;
    QGridLayout *m_gridLayout = nullptr;
    QList<ColorSwatchRenderer *> m_swatches;
    QWidget *m_buttonRow = nullptr;
    QPushButton *m_btnDone = nullptr;
    QWidget *m_divider = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    bool m_creationComplete = false;
    DialogLook::DensityGate m_densityGate;
};
